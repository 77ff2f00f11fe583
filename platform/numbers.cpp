#include "platform/numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"

namespace bm {

int16_t toInteger(float x) {
    const double rounded = std::round(static_cast<double>(x));  // halves away from zero
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) fail(err::kOverflow);
    return static_cast<int16_t>(rounded);
}

float floorOf(float x) {
    return std::floor(x);
}

int16_t checked16(int32_t value) {
    if (value < -32768 || value > 32767) fail(err::kOverflow);
    return static_cast<int16_t>(value);
}

std::string formatNumber(int32_t value) {
    std::string text = value < 0 ? "-" : " ";
    text += std::to_string(value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    text += ' ';
    return text;
}

namespace {

// A single's magnitude rounded to the seven significant digits the old machine prints: the digits
// (trailing zeros dropped, at least one) and the decimal exponent of the first. The rounding is
// done on the exact value, half away from zero: 1234.5625, a tie at the eighth digit, is 1234.563.
struct Significant {
    std::string digits;
    int exponent = 0;
};

Significant sevenDigits(double magnitude) {
    // Printed with every digit of its exact decimal expansion, so that nothing is rounded here. A
    // single is m x 2^(e - 24) with m below 2^24: its expansion ends at most 24 - e places after
    // the point and begins no more than ceil(e log10 2) + 1 places before it: about 25 digits for
    // the game's numbers, 130 for the smallest subnormals.
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    const int firstPlace = static_cast<int>(std::ceil(binaryExponent * 0.30103)) + 1;
    const int precision = std::max(7, firstPlace + std::max(0, 24 - binaryExponent));
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.*E", precision, magnitude);
    const char* e = std::strchr(buffer, 'E');
    std::string digits(1, buffer[0]);
    digits.append(static_cast<const char*>(buffer + 2), e);
    int exponent = std::atoi(e + 1);
    const bool up = digits[7] >= '5';
    digits.resize(7);
    if (up) {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[i - 1];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent};
}

// The exponent form the old machine falls back to: 1.5E+07, 1.23456E-03.
std::string exponentForm(const Significant& s) {
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", s.exponent < 0 ? '-' : '+', std::abs(s.exponent));
    std::string mantissa = s.digits.substr(0, 1);
    if (s.digits.size() > 1) mantissa += "." + s.digits.substr(1);
    return mantissa + exponent;
}

}  // namespace

std::string formatNumber(float value) {
    const double v = static_cast<double>(value);
    const double magnitude = std::fabs(v);
    std::string digits;
    if (magnitude == 0.0) {
        digits = "0";
    } else {
        // Rounded to seven significant digits first: the decimal exponent after that rounding
        // decides the form, so that the single-precision 0.01 (a hair below it) prints as .01.
        const Significant s = sevenDigits(magnitude);
        const size_t places = s.exponent < 0 ? static_cast<size_t>(-s.exponent - 1) + s.digits.size() : 0;
        // The plain form holds values up to 9999999 above the point, and below 1 only those whose
        // every significant digit stands within seven places after the point (.0012345, .0000001);
        // .00123456 needs eight and prints as 1.23456E-03. Beyond either comes the exponent form.
        if (s.exponent >= 7 || places > 7) {
            digits = exponentForm(s);
        } else if (s.exponent < 0) {
            digits = "." + std::string(static_cast<size_t>(-s.exponent - 1), '0') + s.digits;  // " .5 "
        } else {
            const auto whole = static_cast<size_t>(s.exponent) + 1;
            if (s.digits.size() <= whole) {
                digits = s.digits + std::string(whole - s.digits.size(), '0');
            } else {
                digits = s.digits.substr(0, whole) + "." + s.digits.substr(whole);
            }
        }
    }
    return (v < 0.0 && digits != "0" ? "-" : " ") + digits + " ";
}

bool parseNumber(const std::string& text, double& value) {
    size_t i = 0;
    const size_t n = text.size();
    auto skipSpaces = [&] {
        while (i < n && text[i] == ' ') ++i;
    };
    skipSpaces();
    if (i == n) {
        value = 0.0;
        return true;
    }
    const size_t start = i;
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    std::string number = text.substr(start, i - start);
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j, ++expDigits;
        if (expDigits == 0) return false;
        number += 'E';
        number += text.substr(i + 1, j - i - 1);
        i = j;
    }
    skipSpaces();
    if (i != n) return false;
    value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value);
}

}  // namespace bm
