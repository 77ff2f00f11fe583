/*
 * Checks the numeric rules of the platform layer with tables of worked values: rounding to 16
 * bits, checked arithmetic, printing and parsing. Results outside -32768 to 32767 must throw
 * PlatformError, while unreadable text is refused through a return value. The tests share no
 * state, and a failing table row prints its input.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/errors.h"

namespace bm {
namespace {

TEST(Numbers, ToIntegerRoundsHalvesAwayFromZeroWithinSixteenBits) {
    struct Case {
        float x;
        int16_t expected;
    };
    // 0.49999997 is the float just below a half; adding 0.5f to it and flooring would give 1, not
    // 0. The range applies after rounding, so 32767.4 still fits.
    for (const Case c :
         {Case{0.5f, 1}, Case{-0.5f, -1}, Case{1.5f, 2}, Case{2.5f, 3}, Case{-2.5f, -3}, Case{0.49999997f, 0},
          Case{2734.5f, 2735}, Case{-7.4f, -7}, Case{32767.4f, 32767}, Case{-32768.4f, -32768}})
        EXPECT_EQ(toInteger(c.x), c.expected) << c.x;
    // NaN compares false with both limits, so a check that only looks for values beyond them would
    // let it through.
    for (const float x : {32767.5f, -32768.5f, 1e9f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW(toInteger(x), PlatformError) << x;
}

TEST(Numbers, FloorAndCheckedArithmetic) {
    // Truncation would give 0 here; floor goes down to -1.
    EXPECT_EQ(floorOf(-0.5f), -1.0f);
    EXPECT_EQ(floorOf(-2.0f), -2.0f);
    EXPECT_EQ(floorOf(2.9f), 2.0f);
    EXPECT_EQ(add16(32766, 1), 32767);
    EXPECT_EQ(sub16(-32767, 1), -32768);
    // The product is exactly the lowest 16-bit value, so it must pass; 200 * 200 = 40000 must not.
    EXPECT_EQ(mul16(-128, 256), -32768);
    EXPECT_THROW(add16(32767, 1), PlatformError);
    EXPECT_THROW(sub16(-32768, 1), PlatformError);
    EXPECT_THROW(mul16(200, 200), PlatformError);
    try {
        // Caught by hand because EXPECT_THROW checks the type but not the message.
        checked16(40000);
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.message, err::kOverflow);
    }
}

TEST(Numbers, PrintedForm) {
    struct IntCase {
        int32_t value;
        const char* text;
    };
    for (const IntCase c :
         {IntCase{5, " 5 "}, IntCase{-5, "-5 "}, IntCase{0, " 0 "}, IntCase{-32768, "-32768 "}})
        EXPECT_EQ(formatNumber(c.value), c.text);
    struct FloatCase {
        float value;
        const char* text;
    };
    // Seven significant digits are kept. Below 1, plain form needs the digits to fit in seven
    // decimals: .0012345 fits, 0.00123456 needs eight and becomes 1.23456E-03. The literal
    // 9999999.5f is already 10000000 as a float, hence 1E+07.
    for (const FloatCase c :
         {FloatCase{0.5f, " .5 "}, FloatCase{-0.25f, "-.25 "}, FloatCase{1234.5f, " 1234.5 "},
          FloatCase{3.0f, " 3 "}, FloatCase{0.0f, " 0 "}, FloatCase{1.0f / 3.0f, " .3333333 "},
          FloatCase{123456.7f, " 123456.7 "}, FloatCase{9999999.0f, " 9999999 "}, FloatCase{0.01f, " .01 "},
          FloatCase{-2.5e7f, "-2.5E+07 "}, FloatCase{0.001f, " .001 "}, FloatCase{-0.0025f, "-.0025 "},
          FloatCase{1e-7f, " .0000001 "}, FloatCase{0.0012345f, " .0012345 "},
          FloatCase{1.5e-7f, " 1.5E-07 "}, FloatCase{0.00123456f, " 1.23456E-03 "},
          FloatCase{1.0f / 2048.0f, " 4.882813E-04 "}, FloatCase{0.07369805f, " 7.369805E-02 "},
          FloatCase{1e-8f, " 1E-08 "}, FloatCase{9.9999999e-8f, " .0000001 "},
          FloatCase{-3.25e-9f, "-3.25E-09 "}, FloatCase{9999999.4f, " 9999999 "},
          FloatCase{10000000.0f, " 1E+07 "}, FloatCase{100.0f, " 100 "}, FloatCase{0.1f, " .1 "},
          FloatCase{99.99999f, " 99.99999 "}, FloatCase{0.099999994f, " 9.999999E-02 "},
          // Ties at the eighth digit go away from zero; a hair below one does not.
          FloatCase{1234.5625f, " 1234.563 "}, FloatCase{-1234.5625f, "-1234.563 "},
          FloatCase{std::nextafter(1234.5625f, 0.0f), " 1234.562 "}, FloatCase{1.5703125f, " 1.570313 "},
          FloatCase{-1.5703125f, "-1.570313 "}, FloatCase{5.1015625f, " 5.101563 "},
          FloatCase{-5.1015625f, "-5.101563 "}, FloatCase{0.12890625f, " .1289063 "},
          FloatCase{-0.12890625f, "-.1289063 "}, FloatCase{9999999.5f, " 1E+07 "}})
        EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST(Numbers, ParseNumberAsLineInputReadsOne) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blank text counts as 0, but a lone sign, point or unfinished exponent is refused, as is
    // 1E999, which overflows a double.
    for (const Case c :
         {Case{"12", true, 12}, Case{"  -7  ", true, -7}, Case{"+3.5", true, 3.5}, Case{".5", true, 0.5},
          Case{"1E3", true, 1000}, Case{"2.5e-1", true, 0.25}, Case{"", true, 0}, Case{"   ", true, 0},
          Case{"12abc", false, 0}, Case{"1,2", false, 0}, Case{"1 2", false, 0}, Case{".", false, 0},
          Case{"-", false, 0}, Case{"1E", false, 0}, Case{"abc", false, 0}, Case{"1E999", false, 0}}) {
        // No row expects -99, so an accepted text that stores nothing is noticed, even where 0 is
        // due.
        double value = -99;
        EXPECT_EQ(parseNumber(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace bm
