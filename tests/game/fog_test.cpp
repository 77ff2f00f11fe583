// Fog events: the report and its question, and each of the outcomes with its texts, amounts and
// draws, including the plague that ends the game and the strange ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "at_sea.h"
#include "game/state_fields.h"
#include "wanted_draws.h"

namespace bm::test {
namespace {

// Draws of a fog event: the encounter roll (9 or 10), the outcome, then the outcome's own draw.
constexpr size_t kEncounterRoll = 0, kFogRoll = 1, kOwnDraw = 2;

bool isFog(const Draws& d) {
    return d.floorTimes(kEncounterRoll, 10) + 1 >= 9;
}

TEST(Fog, TheReportAsksWhetherToInvestigate) {
    ScriptedGame g("");
    prepareAtSea(g);
    g.m.random().setState(findState(isFog));
    g.run(Phase::ShipEncounter);
    const char* rows[] = {"Lookout reports:",
                          "Ahoy!",
                          "There's a strange mist about 2 miles",
                          "to starboard,",
                          "There seems to be",
                          "something inside it.",
                          "",
                          "Well seaman Tom,",
                          "time to choose:",
                          "",
                          "Will you investigate (y/n)?"};
    for (int r = 1; r <= 11; ++r) EXPECT_EQ(windowRow(g, r), windowText(rows[r - 1])) << "row " << r;
    EXPECT_EQ(g.game.s.encounterCount, 3);
}

// Declining changes nothing but encounterCount, already raised, and the key kept; wrong keys beep.
TEST(Fog, DecliningReturnsToTheChart) {
    ScriptedGame g("{Enter}5N");
    prepareAtSea(g);
    const uint32_t state = findState(isFog);
    g.m.random().setState(state);
    const GameState before = g.game.s;
    g.run(Phase::ShipEncounter);
    EXPECT_EQ(differingFields(before, g.game.s),
              (std::vector<std::string>{"encounterCount: 2 -> 3", "keyInput: \"FF\" -> \"N\""}));
    EXPECT_EQ(beepCount(g), 2);
    EXPECT_EQ(g.m.random().state(), stateAfter(state, 1));
    EXPECT_TRUE(chartShown(g));
}

// A key pressed before the question is discarded and cannot answer it.
TEST(Fog, AKeyTypedAheadDoesNotAnswerTheQuestion) {
    ScriptedGame g("n");
    prepareAtSea(g);
    const uint32_t state = findState(isFog);
    g.m.random().setState(state);
    g.m.keyboard().press(KeyEvent{'y', 0x15});
    g.run(Phase::ShipEncounter);
    EXPECT_EQ(g.m.random().state(), stateAfter(state, 1));  // no outcome drawn
    EXPECT_TRUE(chartShown(g));
}

struct Outcome {
    const char* name;
    int fogRoll;
    std::function<bool(const Draws&)> ownDraw;  // the outcome's own draw, where it has one
    std::vector<const char*> rows;              // from row 1, up to the key prompt
    std::function<void(const GameState&)> check;
};

bool any(const Draws&) {
    return true;
}

class OutcomeTest : public ::testing::TestWithParam<Outcome> {};

TEST_P(OutcomeTest, PrintsItsLinesAndChangesTheShip) {
    const Outcome& c = GetParam();
    const uint32_t state = findState(
        [&](const Draws& d) { return isFog(d) && d.floorTimes(kFogRoll, 10) == c.fogRoll && c.ownDraw(d); });
    ScriptedGame g("xy");  // stops at the key prompt
    prepareAtSea(g);
    g.m.random().setState(state);
    g.run(Phase::ShipEncounter);
    EXPECT_EQ(beepCount(g), 1);
    EXPECT_EQ(g.host.soundEvents().size(), 1u);  // sound off: the beep, and no fog music
    for (size_t r = 0; r < c.rows.size(); ++r)
        EXPECT_EQ(windowRow(g, static_cast<int>(r + 1)), windowText(c.rows[r])) << "row " << r + 1;
    EXPECT_EQ(windowRow(g, static_cast<int>(c.rows.size() + 1)), windowText("Press any key to continue!"));

    ScriptedGame after("y{Enter}");  // back on the chart
    prepareAtSea(after);
    after.m.random().setState(state);
    after.run(Phase::ShipEncounter);
    c.check(after.game.s);
    EXPECT_EQ(after.game.s.encounterCount, 3);
    EXPECT_TRUE(chartShown(after));
}

INSTANTIATE_TEST_SUITE_P(
    Rolls, OutcomeTest,
    ::testing::Values(
        Outcome{"Treasure",
                2,
                any,
                {"You find an island", "with a treasurechest,", "containing  600 taels!", "", ""},
                [](const GameState& s) { EXPECT_EQ(s.taels, 1200); }},
        Outcome{"Jewels",
                3,
                [](const Draws& d) { return d.floorTimes(kOwnDraw, 6) + 2 == 4; },
                {"You find an island", "with 4 jewels!", "", ""},
                [](const GameState& s) { EXPECT_EQ(s.jewels, 4); }},
        Outcome{
            "Cannon",
            4,
            any,
            {"You find an island", "with an abandoned cannon,", "which you take aboard your ship!", "", ""},
            [](const GameState& s) { EXPECT_EQ(s.cannon, 21); }},
        Outcome{"CrewOfNine",
                5,
                [](const Draws& d) { return d.floorTimes(kOwnDraw, 40) == 0; },
                {"You find an island", "with a shipwrecked crew.", "They agree to join your crew!", "", ""},
                [](const GameState& s) { EXPECT_EQ(s.men, 209); }},
        Outcome{"CrewOfFortyEight",
                5,
                [](const Draws& d) { return d.floorTimes(kOwnDraw, 40) == 39; },
                {"You find an island", "with a shipwrecked crew.", "They agree to join your crew!", "", ""},
                [](const GameState& s) { EXPECT_EQ(s.men, 248); }},
        Outcome{"NothingSix",
                6,
                any,
                {"Well blow me down!", "It was nought after all.", "", ""},
                [](const GameState& s) { EXPECT_EQ(s.men, 200); }},
        Outcome{"NothingSeven",
                7,
                any,
                {"Well blow me down!", "It was nought after all.", "", ""},
                [](const GameState& s) { EXPECT_EQ(s.taels, 600); }},
        Outcome{"Grain",
                8,
                [](const Draws& d) { return d.floorTimes(kOwnDraw, 6) + 2 == 7; },
                {"You find an island", "with 7 sacks of grain!", "", ""},
                [](const GameState& s) { EXPECT_EQ(s.grain, 37.0f); }},
        Outcome{"Plague",
                9,
                any,
                {"You find an island", "with a shipwrecked plague victim!", "Your crew get the plague and",
                 "one third of them perish!", "The rest are not impressed with", "your leadership!", ""},
                [](const GameState& s) { EXPECT_EQ(s.men, 134); }}),
    CaseName());

// With 12 men the plague leaves 8, and the game ends before the key prompt.
TEST(Fog, ThePlagueCanEndTheGame) {
    ScriptedGame g("y");
    prepareAtSea(g);
    g.game.s.men = 12;
    g.m.random().setState(
        findState([](const Draws& d) { return isFog(d) && d.floorTimes(kFogRoll, 10) == 9; }));
    g.run(Phase::ShipEncounter);
    EXPECT_EQ(g.game.s.men, 8);
    EXPECT_EQ(windowRow(g, 5), windowText("Sorry!"));
}

// Rolls 0 and 1: after the key a ship of type 1..8 is sighted as at any encounter, and
// encounterCount rises a second time.
TEST(Fog, AStrangeShipComesOutOfTheMist) {
    for (const int roll : {0, 1}) {
        for (const int type : {8, 3}) {
            ScriptedGame first("y");
            prepareAtSea(first);
            const uint32_t state = findState([&](const Draws& d) {
                return isFog(d) && d.floorTimes(kFogRoll, 10) == roll &&
                       d.floorTimes(kOwnDraw, 8) + 1 == type;
            });
            first.m.random().setState(state);
            first.run(Phase::ShipEncounter);
            EXPECT_EQ(windowRow(first, 1), windowText("Out of the prineval mist"));
            EXPECT_EQ(windowRow(first, 2), windowText("a terryfying ship appears!"));
            EXPECT_EQ(windowRow(first, 4), windowText("Press any key to continue!"));

            ScriptedGame g("y{Enter}");
            prepareAtSea(g);
            g.m.random().setState(state);
            g.run(Phase::ShipEncounter);
            const GameState& s = g.game.s;
            EXPECT_EQ(windowRow(g, 1), windowText("The lookout shouts:"));
            EXPECT_EQ(windowRow(g, 3),
                      windowText(type == kPirateShip ? "pirate ship in sight" : "English gunboat in sight"));
            EXPECT_EQ(windowRow(g, 6), windowText("time to choose:"));
            EXPECT_EQ(windowRow(g, 8), windowText("Will you attack (a) or flee (f)?"));
            EXPECT_EQ(s.encounterCount, 4);
            EXPECT_EQ(s.enemyType, type);
            EXPECT_EQ(s.enemyDistance, Draws(state).floorTimes(kOwnDraw + 1, 500) + 500);
        }
    }
}

// With sound on the fog music is queued in the background when the captain investigates.
TEST(Fog, InvestigatingPlaysTheFogMusicInTheBackground) {
    ScriptedGame g("y");
    prepareAtSea(g);
    g.game.s.soundOn = -1;
    g.m.random().setState(
        findState([](const Draws& d) { return isFog(d) && d.floorTimes(kFogRoll, 10) == 6; }));
    g.run(Phase::ShipEncounter);
    const std::vector<SoundEvent>& events = g.host.soundEvents();
    ASSERT_FALSE(events.empty());
    for (const SoundEvent& e : events) EXPECT_TRUE(e.background);
    EXPECT_EQ(events.front().frequency, 392);  // G of octave 2
}

// A wrong key at the question that follows, while the fog music still plays, beeps at once: the
// beep does not wait behind the tune, and the game goes on 128 units after the key.
TEST(Fog, AWrongKeyDuringTheFogMusicBeepsAtOnce) {
    ScriptedGame g("y x");
    prepareAtSea(g);
    g.game.s.soundOn = -1;
    g.m.random().setState(
        findState([](const Draws& d) { return isFog(d) && d.floorTimes(kFogRoll, 10) == 0; }));
    g.run(Phase::ShipEncounter);  // the strange ship: the wrong key at the attack question
    const std::vector<SoundEvent>& events = g.host.soundEvents();
    const auto beep =
        std::find_if(events.begin(), events.end(), [](const SoundEvent& e) { return !e.background; });
    ASSERT_NE(beep, events.end());
    EXPECT_EQ(beep->frequency, 800);
    const Nanos tuneEnd = unitsToNanos(3 * 87 + 523 + 87 + 3 * 87 + 523);
    EXPECT_LT(beep->start, tuneEnd);
    EXPECT_EQ(g.host.now(), beep->start + unitsToNanos(128));
}

}  // namespace
}  // namespace bm::test
