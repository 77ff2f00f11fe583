// A long voyage: thousands of moves in the south-west of the chart, running aground, meeting ships
// and fog, and promoted on the way, with a call depth that does not grow with play.
#include <gtest/gtest.h>

#include "scripted_game.h"

namespace bm::test {
namespace {

// Direction keys in a fixed pseudo-random order, each followed by "f" and "n": the answers "flee"
// to a sighting and "no" to a fog, keys that cost nothing on the chart. The course leans hard towards the
// south-west corner, whose edges hold the ship, so that it stays clear of the ports (a harbour
// entry steered at random would end the voyage), even if a question takes a direction key.
std::string voyageKeys(int moves, uint32_t seed) {
    static constexpr char kKeys[] = "1111444222777739";  // mostly down and left
    std::string keys;
    for (int i = 0; i < moves; ++i) {
        seed = seed * 1103515245u + 12345u;
        keys += kKeys[(seed >> 16) % 16];
        keys += "fn";
    }
    return keys;
}

TEST(LongVoyage, TheCallDepthStaysBounded) {
    ScriptedGame g("");
    g.prepareWithoutStartup();
    GameState& s = g.game.s;
    s.playerName = "Tom";
    s.shipX = 50;
    s.shipY = 130;
    s.repairPoints = 30000;  // aground now and then
    s.men = 100;             // so that 700 sacks feed a stretch of 600 moves at every rank

    // A short first stretch, then long ones: the depth of the short one is the yardstick.
    s.grain = 700.0f;
    g.keys(voyageKeys(20, 1));
    g.run(Phase::ResumeSailing);
    const size_t shortVoyageDepth = g.game.deepestStack;
    int promotions = 0;
    for (int stretch = 1; stretch <= 7 && !g.ended && g.error.empty(); ++stretch) {
        s.grain = 700.0f;
        s.moveLimit = checked16(s.moveCount + 1000);
        if (stretch % 2 == 0) {  // the goal reached: a promotion on the next direction key
            s.points = static_cast<float>(s.goalPoints);
            ++promotions;
        }
        g.keys(voyageKeys(600, static_cast<uint32_t>(stretch) + 1));
        // Each stretch starts on a freshly drawn chart, wherever the last one stopped.
        g.run(Phase::EncounterReturn);
    }
    EXPECT_EQ(g.error, "");
    EXPECT_FALSE(g.ended) << g.screen();
    EXPECT_EQ(promotions, 3);
    EXPECT_EQ(s.rankLevel, 8);
    EXPECT_GE(s.moveCount, 3000) << g.screen();
    ASSERT_GT(shortVoyageDepth, 0u);
    // Hundreds of turns in one run later the deepest call is no deeper than in twenty turns, give or
    // take the frames of a screen not met in the short stretch.
    EXPECT_LT(g.game.deepestStack, shortVoyageDepth + 16 * 1024) << shortVoyageDepth;
}

}  // namespace
}  // namespace bm::test
