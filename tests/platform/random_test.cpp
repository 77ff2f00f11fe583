// The generator's draws from known states, written out as numbers: the power-on sequence every
// game without a seed sees, and the states a seed leaves behind.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>

namespace bm {
namespace {

// A draw is the 24-bit state over 2^24.
float drawOf(uint32_t state) {
    return static_cast<float>(state) / 16777216.0f;
}

TEST(Random, GivesTheKnownSequenceFromPowerOn) {
    constexpr uint32_t kFirst[] = {2814644, 2987687,  9123534,  7451225,  3156920,
                                   5176219, 13883378, 13721325, 10778108, 7875791};
    Random random;
    EXPECT_EQ(random.state(), 5u);
    int draws = 0;
    for (const uint32_t state : kFirst) {
        ASSERT_EQ(random.rnd(), drawOf(state)) << "draw " << draws + 1;
        ASSERT_EQ(random.state(), state) << "draw " << draws + 1;
        ++draws;
    }
    // Further on, where a long game gets to.
    while (draws < 1000) {
        const float r = random.rnd();
        ASSERT_EQ(r, drawOf(random.state())) << "draw " << draws + 1;
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        if (++draws == 100) {
            EXPECT_EQ(random.state(), 613689u);
        }
    }
    EXPECT_EQ(random.state(), 5451085u);
}

// A seed replaces the upper sixteen bits of the state and keeps its low byte.
TEST(Random, RandomizeReplacesTheUpperSixteenBits) {
    struct Case {
        const char* name;
        uint32_t before;
        int16_t seed;
        uint32_t after;
        std::array<uint32_t, 3> next;
    };
    const Case cases[] = {
        {"seed 0 at power-on changes nothing", 5, 0, 5, {2814644, 2987687, 9123534}},
        {"a clock of 37 seconds", 5, 37, 9477, {16679860, 3597223, 14897102}},
        {"seed 12345", 5, 12345, 3160325, {12470196, 497575, 4273102}},
        {"the largest seed", 5, 32767, 8388357, {6747572, 4558247, 14635470}},
        {"seed -1 fills the upper bits", 5, -1, 16776965, {15136180, 12946855, 6246862}},
        {"the smallest seed", 5, -32768, 8388613, {11203252, 11376295, 734926}},
        {"after three draws the low byte is theirs", 9123534, 37, 9678, {9364825, 6591160, 902811}},
        {"seed -1 over 0xABCDEF", 0xABCDEF, -1, 0xFFFFEF, {14883574, 8168929, 5730592}},
        {"seed -32768 over 0xFFFFEF", 0xFFFFEF, -32768, 0x8000EF, {10950646, 6598369, 218656}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random random;
        random.setState(c.before);
        random.randomize(c.seed);
        EXPECT_EQ(random.state(), c.after);
        for (size_t i = 0; i < std::size(c.next); ++i) EXPECT_EQ(random.rnd(), drawOf(c.next[i])) << i;
    }
}

}  // namespace
}  // namespace bm
