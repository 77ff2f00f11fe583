#include "platform/numbers.h"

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

// Seven significant digits in the exponent form the old machine falls back to: 1.5E+07.
std::string exponentForm(double magnitude) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6E", magnitude);
    std::string text = buffer;
    const size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    const std::string exponent = text.substr(e);
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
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
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6E", magnitude);
        const int exponent = std::atoi(std::strchr(buffer, 'E') + 1);
        std::string significant(1, buffer[0]);
        significant += std::string(buffer + 2, std::strchr(buffer, 'E'));
        while (significant.size() > 1 && significant.back() == '0') significant.pop_back();
        // The plain form holds values whose first digit stands within seven places of the point:
        // up to 9999999 above it, down to .0000001 below it (the zeros after the point are not
        // significant digits: .001, .00000015). Beyond either end comes the exponent form.
        if (exponent >= 7 || exponent < -7) {
            digits = exponentForm(magnitude);
        } else if (exponent < 0) {
            digits = "." + std::string(static_cast<size_t>(-exponent - 1), '0') + significant;  // " .5 "
        } else {
            const auto whole = static_cast<size_t>(exponent) + 1;
            if (significant.size() <= whole) {
                digits = significant + std::string(whole - significant.size(), '0');
            } else {
                digits = significant.substr(0, whole) + "." + significant.substr(whole);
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
