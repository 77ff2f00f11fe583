/*
 * Compares the generator with a separate calculation of its sequence, from the starting state 5,
 * and checks how seeding changes the state.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

namespace bm {
namespace {

uint32_t step(uint32_t state) {
    // The product needs up to 42 bits, so it is formed in 64 before the remainder.
    return static_cast<uint32_t>((uint64_t{state} * 214013 + 1744579) % 16777216);
}

TEST(Random, FollowsTheTwentyFourBitGenerator) {
    Random random;
    EXPECT_EQ(random.state(), 5u);
    uint32_t expected = 5;
    for (int i = 0; i < 1000; ++i) {
        expected = step(expected);
        ASSERT_EQ(random.rnd(), static_cast<float>(expected) / 16777216.0f) << i;
    }
}

TEST(Random, RandomizeReplacesTheUpperSixteenBits) {
    Random random;
    random.randomize(0);
    EXPECT_EQ(random.rnd(), static_cast<float>((5 * 214013 + 1744579) % 16777216) / 16777216.0f);

    Random seeded;
    seeded.randomize(37);  // a clock reading of 37 seconds
    EXPECT_EQ(seeded.state(), 37u * 256 + 5);

    random.setState(0xABCDEF);
    random.randomize(-1);
    // As sixteen bits -1 is FFFF; it replaces ABCD, and the low byte EF stays.
    EXPECT_EQ(random.state(), 0xFFFFEFu);
    random.randomize(-32768);
    EXPECT_EQ(random.state(), 0x8000EFu);
}

}  // namespace
}  // namespace bm
