// The start-up as the player sees it: the title with the record lines, the random seed, the sound
// menu and F2, the introduction with the name, the first chart and its panel.
#include "game/startup.h"

#include <gtest/gtest.h>

#include <array>

#include "scripted_game.h"

namespace bm::test {
namespace {

// The title's screen is the scenario title_without_a_record.
TEST(Title, AMissingRecordFileIsCreatedEmpty) {
    ScriptedGame g("");  // stops at the title's prompt
    g.run();
    // Opening the missing record file creates it empty; nothing is written at start.
    EXPECT_EQ(g.files.bytes("rec.dat"), std::vector<uint8_t>{});
}

TEST(Title, RecordLinesFromAStoredRecord) {
    ScriptedGame g("");
    g.writeFile("rec.dat", recordFileBytes(1234, "Anna"));
    g.run();
    EXPECT_EQ(trimmed(g.row(17)), "      1234 Anna");
    EXPECT_EQ(g.game.s.recordScore, 1234);
    EXPECT_EQ(g.game.s.recordHolder, "Anna" + std::string(21, ' '));
    EXPECT_EQ(g.fileBytes("rec.dat"), recordFileBytes(1234, "Anna"));  // read only
}

TEST(Title, TheClockSecondsSeedTheRandomNumbers) {
    for (const auto& [clock, seconds] : {std::pair{"00:00:00", 0u}, {"23:59:59", 59u}, {"12:34:05", 5u}}) {
        ScriptedGame g("{Enter}", clock);  // stops in the sound menu
        g.run();
        EXPECT_EQ(g.m.random().state(), seconds * 256 + 5) << clock;
        EXPECT_EQ(g.game.s.keyInput, clock);  // the time of day stays in keyInput
    }
}

// The menu's screen is the scenario sound_menu.
TEST(SoundMenu, SwitchesNumLockOnAndKeepsTheFlagsFound) {
    ScriptedGame g("{Enter}");
    g.run();
    // Num Lock is on for the keypad; the flags found at start are kept for the end.
    EXPECT_EQ(g.m.readKeyboardFlags() & 0x20, 0x20);
    EXPECT_EQ(g.game.s.savedKeyboardFlags & 0x20, 0);
}

TEST(SoundMenu, TheChoiceAndF2BeforeIt) {
    struct Case {
        const char* keys;
        const char* currentSetting;
        int16_t soundOn;
        const char* echo;
    };
    for (const Case& c : {Case{"{Enter}1", "Current setting:  0", -1, "New setting:1"},
                          Case{"{Enter}0", "Current setting:  0", 0, "New setting:0"},
                          Case{"{Enter}x", "Current setting:  0", 0, "New setting:x"},
                          Case{"{F2}{Enter}x", "Current setting:  1", -1, "New setting:x"},
                          Case{"{F2}{Enter}0", "Current setting:  1", 0, "New setting:0"},
                          Case{"{F2}{F2}{Enter}x", "Current setting:  0", 0, "New setting:x"}}) {
        ScriptedGame g(c.keys);
        // Without the title picture the game stops right after the menu, the menu still showing.
        g.files.remove("engel.pic");
        g.run();
        EXPECT_EQ(g.error, "File not found");
        EXPECT_EQ(trimmed(g.row(12)), c.currentSetting) << c.keys;
        EXPECT_EQ(trimmed(g.row(14)), c.echo) << c.keys;
        EXPECT_EQ(g.game.s.soundOn, c.soundOn) << c.keys;
        EXPECT_EQ(g.game.s.rankLevel, 2) << c.keys;
    }
}

TEST(SoundMenu, TheTitleMusicPlaysOnlyWithSound) {
    for (const char choice : {'0', '1'}) {
        ScriptedGame g("{Enter}" + std::string(1, choice));
        g.run();  // stops at the prompt on the title picture, the loading done
        const auto& events = g.host.soundEvents();
        const bool anyNote = std::any_of(events.begin(), events.end(),
                                         [](const SoundEvent& e) { return e.kind == SoundKind::Note; });
        EXPECT_EQ(anyNote, choice == '1');
        EXPECT_EQ(g.game.s.mapGrid[12][25], 2);
    }
}

TEST(Loading, TheChartGridItsLandAndPorts) {
    // The chart as loaded, row y = 0..15, column x = 0..30: '.' open sea, '#' land, a digit the
    // port of that number. Copenhagen (25, 12) and Ebeltoft (7, 4) are ports although they stand
    // among the land; columns 0 and 30 hold neither land nor port.
    static constexpr std::array<const char*, kMapRows> kChart = {
        "..........................##...", "........#5.................##..",
        "....##.##..................##..", "..##.###................8#..#..",
        "..#..#.6..................###..", "..#.#..#..................##...",
        "..#..................###...#...", "..#.................#####3.##..",
        "..#..##......##...4..####...#..", ".##...#....#...##..#.####.#.##.",
        "......#........##..#.####....#.", "......#.......##...#.####....#.",
        "...#......##########.####2.....", "...........7##..##########.....",
        "...........#.........#####.....", ".....................####......"};
    ScriptedGame g("{Enter}0");
    g.run();  // stops at the prompt on the title picture, the loading done
    for (int y = 0; y < kMapRows; ++y) {
        std::string row;
        for (const int16_t cell : g.game.s.mapGrid[static_cast<size_t>(y)])
            row += cell == 0 ? '.' : cell == 1 ? '#' : static_cast<char>('0' + cell);
        EXPECT_EQ(row, kChart[static_cast<size_t>(y)]) << "row " << y;
    }
}

TEST(Toggle, SwitchingOnSwallowsTheKeyJustReadAndTheKeysAhead) {
    ScriptedGame g("");
    g.game.s.keyInput = "6";
    toggleSound(g.game);
    EXPECT_EQ(g.game.s.soundOn, -1);
    EXPECT_EQ(g.game.s.keyInput, "");
    g.game.s.keyInput = "6";
    toggleSound(g.game);  // switching off keeps it
    EXPECT_EQ(g.game.s.soundOn, 0);
    EXPECT_EQ(g.game.s.keyInput, "6");
}

TEST(Goal, NextGoalRoundsInSinglePrecision) {
    struct Case {
        int16_t moveCount;
        float points;
        int16_t rankBefore;
        int16_t rank, moveLimit, goal;
    };
    for (const Case& c : {Case{0, 0.0f, 0, 2, 300, 1000}, Case{120, 1234.5f, 2, 4, 395, 2735},
                          Case{10, 999.5f, 2, 4, 285, 2500}, Case{200, 5000.25f, 6, 8, 425, 7500}}) {
        ScriptedGame g("");
        g.game.s.moveCount = c.moveCount;
        g.game.s.points = c.points;
        g.game.s.rankLevel = c.rankBefore;
        nextGoal(g.game);
        EXPECT_EQ(g.game.s.rankLevel, c.rank);
        EXPECT_EQ(g.game.s.moveLimit, c.moveLimit);
        EXPECT_EQ(g.game.s.goalPoints, c.goal);
    }
}

// The introduction's screen is the scenario introduction.
TEST(Introduction, ANameOfThirtyCharacters) {
    const std::string name = "Bartholomew Fitzwilliam Larsen";  // 30 characters
    ASSERT_EQ(name.size(), 30u);
    ScriptedGame g("{Enter}0{Enter}" + name + "{Enter}");
    g.run();
    EXPECT_EQ(g.game.s.playerName, name);
    EXPECT_EQ(trimmed(g.row(7)), "What is your name ?? " + name.substr(0, 19));
    EXPECT_EQ(trimmed(g.row(8)), name.substr(19));
    EXPECT_EQ(trimmed(g.row(12)), "OK," + name + ".");
    EXPECT_EQ(trimmed(g.row(13)), "I have to fetch some");
}

// The first chart's panel and state are the scenario first_chart; the display behind them:
TEST(FirstChart, ThePaletteZeroOnTheBlueAndTheShipOnOpenSea) {
    ScriptedGame g(toFirstChart("Tom"));
    g.run();  // stops at the first turn of the sailing loop
    EXPECT_EQ(g.m.display().palette(), 0);
    EXPECT_EQ(g.m.display().background(), 1);
    EXPECT_EQ(g.game.s.mapGrid[10][10], 0);
}

TEST(FirstChart, F1OpensTheHelpLibraryOnlyFromTheChart) {
    // At the title F1 is armed but off: it is an ordinary key that ends the prompt.
    ScriptedGame title("{F1}");
    title.run();
    EXPECT_EQ(trimmed(title.row(14)), "New setting:");
    EXPECT_FALSE(title.files.has("temp.pic"));
    // On the chart it opens the help library, which keeps the screen in "temp.pic".
    ScriptedGame chart(toFirstChart("Tom") + "{F1}");
    chart.run();
    EXPECT_TRUE(chart.files.has("temp.pic"));
}

TEST(FirstChart, TheMachineCheck) {
    for (const auto& [model, factor, text] : {std::tuple{uint8_t{0xFC}, 2, "FC"},
                                              {uint8_t{0xFF}, 1, "FF"},
                                              {uint8_t{0xFE}, 1, "FE"},
                                              {uint8_t{0x0B}, 1, "B"}}) {
        // Until the check, just before the first move, the factor is 0 like every field given no
        // value at the start.
        ScriptedGame before("{Enter}0{Enter}Tom{Enter}", "00:00:00", model);
        before.run();
        EXPECT_EQ(before.game.s.speedFactor, 0) << text;
        ScriptedGame g(toFirstChart("Tom"), "00:00:00", model);
        g.run();
        EXPECT_EQ(g.game.s.speedFactor, factor) << text;
        EXPECT_EQ(g.game.s.keyInput, text);
    }
}

}  // namespace
}  // namespace bm::test
