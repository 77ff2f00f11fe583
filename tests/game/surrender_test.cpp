// The end of a won fight: the surrender with its cargo and the sink-or-prize choice, the sinking,
// the sunk ending with the sharks, and the return to the chart with the battle site marked.
#include "combat/surrender.h"

#include <gtest/gtest.h>

#include "at_sea.h"
#include "play/play_loop.h"
#include "wanted_draws.h"

namespace bm::test {
namespace {

// A beaten merchant ship (150 taels) with this many survivors and sacks of grain.
void prepareBeaten(ScriptedGame& g, int16_t type = 1, int16_t survivors = 80, int16_t grain = 1) {
    prepareAtSea(g);
    engage(g.game.s, type, 30, 700);
    g.game.s.enemyMen = survivors;
    g.game.s.enemyGrain = grain;
}

struct Prize {
    const char* name;
    int16_t rankLevel;
    int draw;  // floor(r x 16)
    bool arrives;
};

class PrizeTest : public ::testing::TestWithParam<Prize> {};

// deviation: wide-money
// The taels, points and grain are taken; the prize crew leaves; the prize reaches Copenhagen only
// when the draw is above the rank level.
TEST_P(PrizeTest, TakesTheCargoAndSendsThePrizeToCopenhagen) {
    const Prize& c = GetParam();
    ScriptedGame g("xp");
    prepareBeaten(g);
    g.game.s.rankLevel = c.rankLevel;
    g.game.s.prizeMoney = 32700;  // prizes already waiting: the sum passes 16 bits without harm
    g.m.random().setState(findState([&](const Draws& d) { return d.floorTimes(0, 16) == c.draw; }));
    g.run(Phase::Surrender);

    const char* rows[] = {"They surrender!!",
                          "There is  150  taels aboard her.",
                          "There are  80  survivors.",
                          "There is  2  sacks of grain aboard.",
                          "You take them!",
                          "",
                          "This ship needs a prizecrew of 45  men!",
                          "You have 200 men.",
                          "Do you sink it, (s)",
                          "or do you take it as prize (p) ?",
                          "p",
                          "",
                          "OK, They are en route for Copenhagen.",
                          "",
                          "Press any key to continue!"};
    for (int r = 1; r <= 15; ++r) EXPECT_EQ(g.row(r), fullRow(rows[r - 1])) << "row " << r;
    const GameState& s = g.game.s;
    EXPECT_EQ(beepCount(g), 1);
    EXPECT_EQ(s.taels, 750);
    EXPECT_EQ(s.points, 15.0f);
    EXPECT_EQ(s.grain, 32.0f);  // a single sack is taken as two
    EXPECT_EQ(s.men, 155);
    EXPECT_EQ(s.prizeCrew, c.arrives ? 45 : 0);
    EXPECT_EQ(s.prizeMoney, c.arrives ? 32850 : 32700);
    EXPECT_EQ(s.mapGrid[10][10], kBattleSiteMarker);
}

INSTANTIATE_TEST_SUITE_P(Draws, PrizeTest,
                         ::testing::Values(Prize{"SeamanDrawsThree", 2, 3, true},
                                           Prize{"SeamanDrawsTwo", 2, 2, false},
                                           Prize{"SeamanDrawsFifteen", 2, 15, true},
                                           Prize{"CommanderDrawsNine", 8, 9, true},
                                           Prize{"CommanderDrawsEight", 8, 8, false}),
                         CaseName());

struct Survivors {
    const char* name;
    int16_t enemyMen;
    const char* line;
    const char* prizeLine;
};

class SurvivorsTest : public ::testing::TestWithParam<Survivors> {};

TEST_P(SurvivorsTest, NeedsAPrizeCrewOfHalfTheSurvivorsAndFive) {
    const Survivors& c = GetParam();
    ScriptedGame g("");
    prepareBeaten(g, 1, c.enemyMen, 7);
    g.run(Phase::Surrender);
    EXPECT_EQ(g.row(3), fullRow(c.line));
    EXPECT_EQ(g.row(4), fullRow("There is  7  sacks of grain aboard."));
    EXPECT_EQ(g.row(7), fullRow(c.prizeLine));
}

INSTANTIATE_TEST_SUITE_P(Crews, SurvivorsTest,
                         ::testing::Values(Survivors{"Eighty", 80, "There are  80  survivors.",
                                                     "This ship needs a prizecrew of 45  men!"},
                                           Survivors{"Two", 2, "There are  2  survivors.",
                                                     "This ship needs a prizecrew of 6  men!"},
                                           Survivors{"One", 1, "The deck is awash with bodies.",
                                                     "This ship needs a prizecrew of 5  men!"},
                                           Survivors{"Negative", -3, "The deck is awash with bodies.",
                                                     "This ship needs a prizecrew of 5  men!"}),
                         CaseName());

// A crew that the prize crew leaves at 10 or fewer ends the game before the prize is sent.
TEST(Surrender, APrizeCrewThatLeavesTooFewMenLosesTheShip) {
    ScriptedGame g("P");
    prepareBeaten(g);
    g.game.s.men = 50;
    g.run(Phase::Surrender);
    const GameState& s = g.game.s;
    EXPECT_EQ(s.men, 5);
    EXPECT_EQ(s.prizeCrew, 0);
    EXPECT_EQ(s.prizeMoney, 0);
    EXPECT_EQ(g.row(5), fullRow("Sorry!"));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(g.row(r).find("Copenhagen"), std::string::npos) << r;
}

// deviation: wide-money
// The taels of a surrendered ship may carry the money past 32767: they are kept, and the next
// redraw of the chart's panel ends the game with the money overload.
TEST(Surrender, TaelsPast16BitsEndInTheMoneyOverloadOnTheChart) {
    ScriptedGame g("s{Enter}");
    prepareBeaten(g, kPirateShip);
    g.game.s.taels = 32000;
    g.run(Phase::Surrender);
    EXPECT_EQ(g.error, "");
    EXPECT_EQ(g.game.s.taels, 33500);
    bool overload = false;
    for (int r = 1; r <= 25; ++r) overload = overload || trimmed(g.row(r)) == "The veight of all your money";
    EXPECT_TRUE(overload);
}

// A surrendered ship that is sunk scores its points twice; its taels are taken once, and its
// survivors join the crew, beyond 500 men to the sharks.
TEST(Surrender, SinkingASurrenderedShipScoresTwice) {
    struct Case {
        int16_t menBefore, survivors, menAfter;
        const char* sharksLine;
    };
    for (const Case& c : {Case{200, 80, 280, ""}, Case{490, 30, 500, "You throw 20 men to the sharks!"},
                          Case{420, 80, 500, ""}}) {
        ScriptedGame g("s");
        prepareBeaten(g, 1, c.survivors);
        g.game.s.men = c.menBefore;
        g.run(Phase::Surrender);
        const GameState& s = g.game.s;
        EXPECT_EQ(s.points, 30.0f);
        EXPECT_EQ(s.taels, 750);
        EXPECT_EQ(s.men, c.menAfter);
        EXPECT_EQ(s.prizeCrew, 0);
        EXPECT_EQ(g.row(1), fullRow("She disappeared without a trace!!"));
        EXPECT_EQ(g.row(2), fullRow(c.sharksLine));
        EXPECT_EQ(s.mapGrid[10][10], kBattleSiteMarker);
    }
}

// The flag comes down one pixel per step: the English flag with pauses of 1200, the pirate's of
// 200, and two long pauses of 17500 for every enemy.
TEST(Surrender, TheFlagIsLoweredSlowerForTheEnglish) {
    for (const int16_t type : {int16_t{4}, int16_t{8}}) {
        ScriptedGame g("");
        prepareBeaten(g, type);
        const Nanos start = g.host.now();
        g.run(Phase::Surrender);
        const Nanos flag = 21 * pauseNanos(type == kPirateShip ? 200 : 1200);
        EXPECT_EQ(g.host.now() - start, flag + 2 * pauseNanos(17500)) << type;
        EXPECT_EQ(g.row(2), fullRow(type == kPirateShip ? "There is  1500  taels aboard her."
                                                        : "There is  450  taels aboard her."));
    }
}

// The victory tune sounds in the background at a surrender and at a sinking, and only with sound
// on; with sound off both are silent.
TEST(Surrender, TheVictoryTuneSoundsOnlyWithSoundOn) {
    for (const Phase entry : {Phase::Surrender, Phase::SinkEnemy}) {
        for (const int16_t soundOn : {int16_t{-1}, int16_t{0}}) {
            ScriptedGame g("");
            prepareBeaten(g, 7);
            g.game.s.soundOn = soundOn;
            g.run(entry);
            const std::vector<SoundEvent>& events = g.host.soundEvents();
            if (soundOn == 0) {
                EXPECT_TRUE(events.empty()) << static_cast<int>(entry);
                continue;
            }
            ASSERT_FALSE(events.empty()) << static_cast<int>(entry);
            for (const SoundEvent& e : events) EXPECT_TRUE(e.background) << static_cast<int>(entry);
            EXPECT_EQ(events.front().frequency, 392) << static_cast<int>(entry);  // G of octave 2
        }
    }
}

// The ship flashes and goes down: the ship's rectangle of the battle picture is empty at the end.
TEST(SinkEnemy, TheShipSinksBelowTheWaterlineAndIsGone) {
    ScriptedGame g("");
    prepareBeaten(g, 7);
    Machine& m = g.m;
    m.clearScreen();
    m.putImage(0, 0, g.game.s.aimScreen, PutMode::Pset);
    bool shipDrawn = false;
    for (int y = 20; y <= 70; ++y)
        for (int x = 200; x <= 250; ++x) shipDrawn = shipDrawn || m.pixelAt(x, y) != 0;
    ASSERT_TRUE(shipDrawn);
    const Nanos start = g.host.now();
    EXPECT_EQ(runSinkEnemy(g.game), Phase::SunkEnding);
    for (int y = 20; y <= 70; ++y)
        for (int x = 200; x <= 250; ++x) ASSERT_EQ(m.pixelAt(x, y), 0) << x << "," << y;
    EXPECT_EQ(g.host.now() - start, 26 * pauseNanos(300));
}

// A ship shot to pieces earns its points once and yields neither taels nor grain.
TEST(SinkEnemy, EarnsThePointsOnlyAndReturnsToTheChart) {
    ScriptedGame g("{Enter}");
    prepareBeaten(g, 7);
    g.game.s.palette = 1;
    g.run(Phase::SinkEnemy);
    const GameState& s = g.game.s;
    EXPECT_EQ(s.points, 90.0f);
    EXPECT_EQ(s.taels, 600);
    EXPECT_EQ(s.grain, 30.0f);
    EXPECT_EQ(s.mapGrid[10][10], kBattleSiteMarker);
    EXPECT_EQ(s.palette, 0);
    EXPECT_TRUE(chartShown(g));
    EXPECT_EQ(g.row(1).substr(8, 4), " 90 ");
}

// After a win the ship's chart cell holds the battle-site marker, and no encounter starts there
// again even when the draw would bring one.
TEST(Surrender, NoEncounterStartsOnTheBattleSite) {
    ScriptedGame g("s{Enter}64");
    prepareBeaten(g);
    // The move east draws no encounter; the move back onto the site draws one.
    g.m.random().setState(findState([](const Draws& d) { return d[0] >= 0.25f && d[1] < 0.25f; }));
    g.run(Phase::Surrender);
    const GameState& s = g.game.s;
    EXPECT_EQ(s.shipX, 100);
    EXPECT_EQ(s.moveCount, 2);
    EXPECT_EQ(s.cellCode, kBattleSiteMarker);
    EXPECT_EQ(s.encounterCount, 2);
    EXPECT_TRUE(chartShown(g));
}

}  // namespace
}  // namespace bm::test
