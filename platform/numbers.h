// The old machine's numbers: 16-bit signed integers that overflow loudly, single-precision reals,
// rounding to the nearest integer with halves away from zero, and the printed form of a number.
#pragma once

#include <cstdint>
#include <string>

namespace bm {

// Rounds half away from zero; "Overflow" outside -32768..32767.
int16_t toInteger(float x);

// The greatest whole number not above x, still single precision (floor of -0.5 is -1).
float floorOf(float x);

// 16-bit integer arithmetic: "Overflow" when the result leaves -32768..32767.
int16_t checked16(int32_t value);
inline int16_t add16(int32_t a, int32_t b) {
    return checked16(a + b);
}
inline int16_t sub16(int32_t a, int32_t b) {
    return checked16(a - b);
}
inline int16_t mul16(int32_t a, int32_t b) {
    return checked16(a * b);
}

// The printed form of a number: a minus sign or a space, the digits, one trailing space.
// Integers print all their digits; single-precision values print with up to seven significant
// digits, no trailing zeros, no point when whole and no zero before the point (0.5 -> " .5 ",
// 0.001 -> " .001 "); only a value whose first digit lies more than seven places from the point
// takes the exponent form (1E+07, 1E-08).
std::string formatNumber(int32_t value);
std::string formatNumber(float value);

// Parses a number as the old machine's line input reads one: optional spaces, optional sign,
// digits with an optional point, an optional exponent (E or D), optional spaces. Returns false
// for anything else ("12abc", "1,2"). An empty or all-blank text is the number 0.
bool parseNumber(const std::string& text, double& value);

}  // namespace bm
