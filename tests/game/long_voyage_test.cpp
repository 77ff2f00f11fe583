// A long voyage: thousands of moves over the whole chart, with every hand-over the game makes on
// the way (encounters, port visits, running aground, promotions), and a call depth that does not
// grow with play.
#include <gtest/gtest.h>

#include "scripted_game.h"

namespace bm::test {
namespace {

// Direction keys in a fixed pseudo-random order, each followed by "f": the answer "flee" wherever
// a sighting asks, and a key that costs nothing on the chart.
std::string voyageKeys(int moves, uint32_t seed) {
    static constexpr char kKeys[] = "12346789";
    std::string keys;
    for (int i = 0; i < moves; ++i) {
        seed = seed * 1103515245u + 12345u;
        keys += kKeys[(seed >> 16) % 8];
        keys += 'f';
    }
    return keys;
}

TEST(LongVoyage, TheCallDepthStaysBounded) {
    constexpr int kChunks = 20;
    constexpr int kMovesPerChunk = 250;
    ScriptedGame g("");
    g.prepareWithoutStartup();
    GameState& s = g.game.s;
    s.playerName = "Tom";
    s.repairPoints = 30000;  // aground often on a random course
    size_t depthAfterFirstChunk = 0;
    int promotions = 0;
    for (int chunk = 0; chunk < kChunks && !g.ended && g.error.empty(); ++chunk) {
        s.grain = 700.0f;
        s.moveLimit = checked16(s.moveCount + 1000);
        if (chunk % 6 == 5 && s.rankLevel < 8) {  // a promotion on the next move
            s.points = static_cast<float>(s.goalPoints);
            ++promotions;
        }
        g.keys(voyageKeys(kMovesPerChunk, static_cast<uint32_t>(chunk)));
        // Each chunk starts afresh on the chart, wherever the previous one stopped.
        g.run(chunk == 0 ? Phase::ResumeSailing : Phase::EncounterReturn);
        if (chunk == 0) depthAfterFirstChunk = g.game.deepestStack;
    }
    EXPECT_EQ(g.error, "");
    EXPECT_FALSE(g.ended);
    EXPECT_EQ(promotions, 3);
    EXPECT_EQ(s.rankLevel, 8);
    EXPECT_GE(s.moveCount, 2000);
    ASSERT_GT(depthAfterFirstChunk, 0u);
    // Thousands of turns later the deepest call is no deeper than a short voyage's, give or take
    // the frames of a screen not met in the first chunk.
    EXPECT_LT(g.game.deepestStack, depthAfterFirstChunk + 16 * 1024);
    EXPECT_LT(g.game.deepestStack, 256u * 1024u);
}

}  // namespace
}  // namespace bm::test
