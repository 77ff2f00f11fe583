// Ship encounters: the encounter roll, the sighting and its engaged ship, the two questions, and
// the flight.
#include <gtest/gtest.h>

#include "at_sea.h"
#include "wanted_draws.h"

namespace bm::test {
namespace {

struct Sighting {
    const char* name;
    int16_t type;
    const char* line;  // row 3
    int16_t cannon, men, taels;
    int grainMost;
};

class SightingTest : public ::testing::TestWithParam<Sighting> {};

TEST_P(SightingTest, AnnouncesTheShipAndSetsItUpFromTheDrawsInOrder) {
    const Sighting& want = GetParam();
    ScriptedGame g("");
    prepareAtSea(g);
    const uint32_t state = findState([&](const Draws& d) { return d.floorTimes(0, 10) + 1 == want.type; });
    g.m.random().setState(state);
    g.run(Phase::ShipEncounter);

    const char* rows[] = {
        "The lookout shouts:", "Ship ahoy!",      want.line, "",
        "Well seaman Tom,",    "time to choose:", "",        "Will you attack (a) or flee (f)?"};
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(windowRow(g, r), windowText(rows[r - 1])) << "row " << r;
    EXPECT_EQ(windowRow(g, 9), windowText(""));

    const Draws d(state);  // type, then distance, hull, grain
    const GameState& s = g.game.s;
    EXPECT_EQ(s.encounterCount, 3);
    EXPECT_EQ(s.enemyType, want.type);
    EXPECT_EQ(s.enemyDistance, d.floorTimes(1, 500) + 500);
    EXPECT_EQ(s.enemyRepair, d.floorTimes(2, 50) + 100);
    EXPECT_EQ(s.enemyGrain, d.floorTimes(3, want.grainMost) + 1);
    EXPECT_EQ(s.enemyCannon, want.cannon);
    EXPECT_EQ(s.enemyMen, want.men);
    EXPECT_EQ(s.enemyTaels, want.taels);
    EXPECT_EQ(g.m.random().state(), stateAfter(state, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Types, SightingTest,
    ::testing::Values(Sighting{"Merchant", 1, "English merchant ship in sight", 5, 80, 150, 30},
                      Sighting{"Schooner", 6, "English schooner in sight", 1, 10, 30, 1},
                      Sighting{"ManOWar", 7, "English man o'war in sight", 50, 140, 900, 20},
                      Sighting{"Pirate", kPirateShip, "pirate ship in sight", 70, 200, 1500, 12}),
    CaseName());

TEST(Encounter, TheAddressLineCarriesTheRankOfTheCaptain) {
    ScriptedGame g("");
    prepareAtSea(g);
    g.game.s.rankLevel = 6;
    g.game.sightType = 4;
    g.run(Phase::SightShip);
    EXPECT_EQ(windowRow(g, 3), windowText("English frigate in sight"));
    EXPECT_EQ(windowRow(g, 5), windowText("Well leftenantcommander Tom,"));
}

// A flight costs nothing but a raise of fleeCount; refused keys beep without a word.
TEST(Encounter, FleeingRaisesOnlyTheFleeCount) {
    ScriptedGame g("0{Esc}{Enter}xF");
    prepareAtSea(g);
    g.game.sightType = 3;
    const GameState before = g.game.s;
    g.run(Phase::SightShip);

    const GameState& s = g.game.s;
    EXPECT_EQ(s.fleeCount, before.fleeCount + 1);
    EXPECT_EQ(s.encounterCount, before.encounterCount + 1);
    EXPECT_EQ(s.men, before.men);
    EXPECT_EQ(s.repairPoints, before.repairPoints);
    EXPECT_EQ(s.cannon, before.cannon);
    EXPECT_EQ(s.taels, before.taels);
    EXPECT_EQ(s.grain, before.grain);
    EXPECT_EQ(s.moveCount, before.moveCount);
    EXPECT_EQ(beepCount(g), 4);
    EXPECT_EQ(g.host.soundEvents().size(), 4u);  // sound off: the flight is silent
    // Back on the chart in palette 0, waiting for the next move.
    EXPECT_EQ(s.palette, 0);
    EXPECT_EQ(g.m.display().palette(), 0);
    EXPECT_TRUE(chartShown(g));
}

TEST(Encounter, TheFlightSweepFallsFrom1600To200InPairsThenALowTone) {
    ScriptedGame g("f");
    prepareAtSea(g);
    g.game.s.soundOn = -1;
    g.game.sightType = 5;
    g.run(Phase::SightShip);

    const std::vector<SoundEvent>& events = g.host.soundEvents();
    ASSERT_EQ(events.size(), 2u * 1401u + 1u);
    // 1600 x 0.00002 ticks = 1.024 units: one unit each for the first pair.
    EXPECT_EQ(events[0].kind, SoundKind::Note);
    EXPECT_EQ(events[0].frequency, 1600);
    EXPECT_EQ(events[0].units, 1u);
    EXPECT_EQ(events[1].frequency, 2200);
    // From f = 781 down the duration rounds to 0 units: the tone only stops the sound.
    EXPECT_EQ(events[2 * (1600 - 782)].frequency, 782);
    EXPECT_EQ(events[2 * (1600 - 781)].kind, SoundKind::Stop);
    EXPECT_EQ(events.back().kind, SoundKind::Note);
    EXPECT_EQ(events.back().frequency, 50);
    EXPECT_EQ(events.back().units, 16u);
}

TEST(Encounter, AnAttackAsksWhetherToBoardOrShootOnTheClearedWindow) {
    ScriptedGame g("xA");
    prepareAtSea(g);
    g.game.sightType = 2;
    g.run(Phase::SightShip);
    EXPECT_EQ(windowRow(g, 1), windowText("Will you board her (b) or"));
    EXPECT_EQ(windowRow(g, 2), windowText("Will you shoot (s) it out?"));
    EXPECT_EQ(windowRow(g, 3), windowText(""));
    EXPECT_EQ(beepCount(g), 1);
}

TEST(Encounter, ShootingOpensTheCannonBattleAndBoardingDoesNot) {
    ScriptedGame shoot("aS");
    prepareAtSea(shoot);
    shoot.game.sightType = 1;
    shoot.run(Phase::SightShip);
    EXPECT_EQ(shoot.game.s.palette, 1);  // the battle screen
    EXPECT_EQ(shoot.game.s.targetImageSaved, 1);

    ScriptedGame board("aB");
    prepareAtSea(board);
    board.game.sightType = 1;
    board.game.s.boardingSceneDrawn = 1;  // left over from an earlier boarding
    board.run(Phase::SightShip);
    EXPECT_EQ(board.game.s.targetImageSaved, 0);
    EXPECT_EQ(board.game.s.boardingSceneDrawn, 0);
}

// A key pressed before the question is discarded and cannot answer it.
TEST(Encounter, AKeyTypedAheadDoesNotAnswerTheQuestion) {
    ScriptedGame g("a");
    prepareAtSea(g);
    g.game.sightType = 1;
    g.m.keyboard().press(KeyEvent{'f', 0x21});
    g.run(Phase::SightShip);
    EXPECT_EQ(g.game.s.fleeCount, 1);
    EXPECT_EQ(windowRow(g, 1), windowText("Will you board her (b) or"));
}

// A first roll of 9 or 10 is fog, never a ship.
TEST(Encounter, NineAndTenAreFog) {
    for (int roll : {9, 10}) {
        ScriptedGame g("");
        prepareAtSea(g);
        g.m.random().setState(findState([&](const Draws& d) { return d.floorTimes(0, 10) + 1 == roll; }));
        g.run(Phase::ShipEncounter);
        EXPECT_EQ(windowRow(g, 1), windowText("Lookout reports:")) << roll;
        EXPECT_EQ(g.game.s.enemyType, 0) << roll;
    }
}

// A long voyage of sightings, broadsides, withdrawals, flights and declined fogs: every hand-over
// goes through the loop over phases, so the call depth does not grow with the encounters.
TEST(Encounter, ManyEncountersKeepTheCallDepthBounded) {
    // At the chart only the digit moves; at a sighting: attack, shoot, one broadside, withdraw,
    // flee; at a fog everything but "n" is refused; a won fight is sunk.
    std::string keys;
    for (int i = 0; i < 400; ++i) keys += i % 2 == 0 ? "asF{Enter}0fn6" : "asF{Enter}0fn4";
    ScriptedGame g(keys);
    prepareAtSea(g);
    g.game.s.grain = 600;
    g.game.s.men = 450;
    g.game.s.repairPoints = 20000;  // a ship that outlasts the broadsides of a whole rank step
    g.run(Phase::ResumeSailing);
    EXPECT_EQ(g.error, "");
    EXPECT_GT(g.game.s.encounterCount, 40);
    EXPECT_GT(g.game.s.fleeCount, 20);
    EXPECT_LT(g.game.deepestStack, 64u * 1024u);
}

}  // namespace
}  // namespace bm::test
