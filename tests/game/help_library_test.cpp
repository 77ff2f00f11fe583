// The F1 help library on the headless runner: opened wherever the game is, it leaves the screen,
// the cursor and the colours exactly as they were; its menu, pages, markers and battle picture;
// the help file missing or ending early; F1 pressed inside it.
#include "ports/help_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/waiting.h"
#include "play/play_loop.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

struct ScreenState {
    Display::Memory memory;
    int row;
    int column;
    bool cursorVisible;
    int background;
    int palette;
};

ScreenState screenState(const Machine& m) {
    const Display& d = m.display();
    return {d.memory(), d.cursorRow(), d.cursorColumn(), d.cursorVisible(), d.background(), d.palette()};
}

// Empty when both are the same; otherwise what differs.
std::string difference(const ScreenState& a, const ScreenState& b) {
    std::string what;
    for (size_t i = 0; i < a.memory.size(); ++i) {
        if (a.memory[i] != b.memory[i]) {
            what += "screen memory from byte " + std::to_string(i) + "; ";
            break;
        }
    }
    if (a.row != b.row || a.column != b.column)
        what += "cursor " + std::to_string(a.row) + "," + std::to_string(a.column) + " against " +
                std::to_string(b.row) + "," + std::to_string(b.column) + "; ";
    if (a.cursorVisible != b.cursorVisible) what += "cursor visibility; ";
    if (a.background != b.background || a.palette != b.palette) what += "colours; ";
    return what;
}

struct Visit {
    ScreenState before;
    ScreenState after;
    bool bufferEmpty;
    std::string keyInput;
};

// Arms F1 with the library between two looks at the screen.
void watchLibrary(ScriptedGame& g, std::vector<Visit>& visits) {
    g.m.armKeyTrap(TrapKey::F1, [&g, &visits] {
        const ScreenState before = screenState(g.m);
        helpLibrary(g.game);
        visits.push_back({before, screenState(g.m), g.m.keyboard().bufferEmpty(), g.game.s.keyInput});
    });
    g.m.enableKeyTrap(TrapKey::F1);
}

void engageMerchant(ScriptedGame& g) {
    GameState& s = g.game.s;
    s.enemyType = 1;
    s.enemyName = "merchant ship";
    s.enemyCannon = 5;
    s.enemyMen = 80;
    s.enemyRepair = 120;
    s.enemyDistance = 700;
    s.encounterCount = 3;
}

bool textOnRow(const ScriptedGame& g, int row, const std::string& text) {
    return g.row(row).substr(0, text.size()) == text;
}

struct Place {
    const char* name;
    Phase first;
    std::function<void(ScriptedGame&)> setup;
    std::string keys;  // F1 is left with "x"
    std::function<void(ScriptedGame&)> goesOn;
};

void PrintTo(const Place& p, std::ostream* os) {
    *os << p.name;
}

class HelpWherever : public testing::TestWithParam<Place> {};

// deviation: help-keeps-cursor
TEST_P(HelpWherever, LeavesScreenCursorAndColoursAsTheyWereAndTheGameGoesOn) {
    const Place& p = GetParam();
    ScriptedGame g(p.keys);
    g.prepareWithoutStartup();
    std::vector<Visit> visits;
    watchLibrary(g, visits);
    if (p.setup) p.setup(g);
    g.run(p.first);

    ASSERT_EQ(visits.size(), 1u) << g.error;
    EXPECT_EQ(difference(visits[0].before, visits[0].after), "");
    EXPECT_TRUE(visits[0].bufferEmpty);
    EXPECT_EQ(visits[0].keyInput, "x");
    EXPECT_EQ(g.error, "");
    p.goesOn(g);
}

INSTANTIATE_TEST_SUITE_P(
    Places, HelpWherever,
    testing::Values(
        Place{"chart", Phase::ResumeSailing, nullptr, "{F1}x6",
              [](ScriptedGame& g) { EXPECT_EQ(g.game.s.moveCount, 1); }},
        // F1 at the first step's poll of the keys; the steps go on with no key.
        Place{"harbour", Phase::Harbour, [](ScriptedGame& g) { g.game.s.cellCode = 3; },
              "k5{F1}x{none}{none}", [](ScriptedGame& g) { EXPECT_TRUE(g.host.scriptExhausted()); }},
        Place{"portMenu", Phase::PortServices, [](ScriptedGame& g) { g.game.s.cellCode = 3; }, "{F1}x1",
              [](ScriptedGame& g) { EXPECT_TRUE(textOnRow(g, 14, "How many")) << g.row(14); }},
        Place{"attackOrFlee", Phase::AttackOrFlee, engageMerchant, "{F1}xf",
              [](ScriptedGame& g) { EXPECT_EQ(g.game.s.fleeCount, 2); }},
        Place{"cannonBattle", Phase::CannonBattle, engageMerchant, "6{F1}x6",
              [](ScriptedGame& g) { EXPECT_EQ(g.game.s.aimX, 2); }},
        Place{"boardingQuestion", Phase::BoardingRound, engageMerchant, "{F1}xw",
              [](ScriptedGame& g) { EXPECT_TRUE(textOnRow(g, 2, "Will you attack (a) or flee (f)?")); }},
        Place{"recordName", Phase::ClosingSequence, [](ScriptedGame& g) { g.game.s.points = 50; },
              "{Enter}Ab{F1}xc{Enter}",
              [](ScriptedGame& g) {
                  // The record file and the help file are kept apart: the name typed around the
                  // library is stored whole, and the help file is as it came.
                  const std::vector<uint8_t> rec = g.fileBytes("rec.dat");
                  ASSERT_EQ(rec.size(), 256u);
                  EXPECT_EQ(std::string(rec.begin() + 130, rec.begin() + 155), "Abc" + std::string(22, ' '));
                  EXPECT_EQ(rec[128], 50);
                  std::ifstream original(std::filesystem::path(BRINEMARK_BUILD_DIR) / "h.dat",
                                         std::ios::binary);
                  const std::vector<uint8_t> help{std::istreambuf_iterator<char>(original), {}};
                  EXPECT_EQ(g.fileBytes("h.dat"), help);
              }}),
    [](const testing::TestParamInfo<Place>& p) { return std::string(p.param.name); });

TEST(HelpLibrary, AnyKeyButADigitLeavesAtOnceAndIsKept) {
    struct Case {
        const char* key;
        const char* keyInput;
    };
    const Case cases[] = {{"x", "x"}, {"{Enter}", "\r"}, {"{Esc}", "\x1b"}, {"{Left}", nullptr}};
    for (const Case& c : cases) {
        ScriptedGame g(std::string("{F1}") + c.key + "6");
        g.prepareWithoutStartup();
        std::vector<Visit> visits;
        watchLibrary(g, visits);
        g.run(Phase::ResumeSailing);

        ASSERT_EQ(visits.size(), 1u) << c.key;
        EXPECT_EQ(difference(visits[0].before, visits[0].after), "") << c.key;
        if (c.keyInput != nullptr) {
            EXPECT_EQ(visits[0].keyInput, c.keyInput);
        }
        EXPECT_EQ(g.game.s.moveCount, 1) << c.key;  // the key went to the library, not to the chart
        // The screen as F1 found it went to "temp.pic" and stays there.
        const std::vector<uint8_t> saved = g.fileBytes("temp.pic");
        ASSERT_EQ(saved.size(), 7u + 16384u);
        EXPECT_TRUE(std::equal(saved.begin() + 7, saved.end(), visits[0].before.memory.begin()));
    }
}

// deviation: help-keeps-cursor
TEST(HelpLibrary, CursorShownOrHiddenComesBackWhereItWas) {
    ScriptedGame g("{F1}xq");
    g.prepareWithoutStartup();
    std::vector<Visit> visits;
    watchLibrary(g, visits);
    g.m.locate(7, 13, true);
    waitKey(g.game);

    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(difference(visits[0].before, visits[0].after), "");
    EXPECT_EQ(g.m.display().cursorRow(), 7);
    EXPECT_EQ(g.m.display().cursorColumn(), 13);
    EXPECT_TRUE(g.m.display().cursorVisible());
    EXPECT_EQ(g.game.s.keyInput, "q");
}

TEST(HelpLibrary, SignalSoundsWithSoundOff) {
    ScriptedGame g("{F1}x");
    g.prepareWithoutStartup();
    g.game.s.soundOn = 0;
    const size_t before = g.host.soundEvents().size();
    g.run(Phase::SailingTurn);

    std::vector<int32_t> notes;
    for (size_t i = before; i < g.host.soundEvents().size(); ++i) {
        const SoundEvent& e = g.host.soundEvents()[i];
        if (e.kind == SoundKind::Note) {
            notes.push_back(e.frequency);
            EXPECT_TRUE(e.background);
        }
    }
    const int32_t c = Sound::noteFrequency(3, 0);
    const int32_t f = Sound::noteFrequency(3, 5);
    EXPECT_EQ(notes, (std::vector<int32_t>{c, f, c, f}));
}

TEST(HelpLibrary, SubjectMenu) {
    ScriptedGame g("{F1}");
    g.prepareWithoutStartup();
    g.run(Phase::SailingTurn);

    const char* const rows[] = {"Which subject do you want to study?:",
                                " 1: General description",
                                " 2: Navigation",
                                " 3: Ports",
                                " 4: Fighting with cannon",
                                " 5: Fight by boarding",
                                " 6: Crew wellfare",
                                " 7: Prizes, prizemoney og prizecrew",
                                " 8: Trade",
                                " 9: Fog, plague, and treasures",
                                " 0: Programinformation",
                                "",
                                "  Choose 0-9",
                                " or press a letter,",
                                " if you want to return to the game!"};
    for (int r = 1; r <= 15; ++r) {
        std::string expected = rows[r - 1];
        expected.resize(40, ' ');
        EXPECT_EQ(g.row(r), expected) << "row " << r;
    }
    EXPECT_EQ(g.m.display().palette(), 1);
    EXPECT_EQ(g.game.s.palette, 0);  // the chart's palette value is kept for the way back
}

void appendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text of record n (helpText, bytes 2..41) as a screen row reads it back.
std::string helpLine(const std::vector<uint8_t>& file, int n) {
    std::string text;
    for (size_t i = 0; i < 40; ++i) {
        const uint8_t b = file.at(static_cast<size_t>(n - 1) * 128 + 2 + i);
        appendUtf8(text, b == 0 || b == 255 ? U' ' : cp437ToUnicode(b));
    }
    return text;
}

TEST(HelpLibrary, EachSubjectsFirstPageFromItsRecord) {
    const std::pair<char, int> subjects[] = {{'1', 1},   {'2', 45},  {'3', 57},  {'4', 78},  {'5', 141},
                                             {'6', 164}, {'7', 184}, {'8', 205}, {'9', 235}, {'0', 245}};
    for (const auto& [key, start] : subjects) {
        ScriptedGame g(std::string("{F1}") + key);
        g.prepareWithoutStartup();
        g.run(Phase::SailingTurn);

        const std::vector<uint8_t> file = g.fileBytes("h.dat");
        const auto isMarker = [&file](int n) {
            const char first = static_cast<char>(file.at(static_cast<size_t>(n - 1) * 128 + 2));
            return first == '@' || first == '%' || first == '#';
        };
        int row = 1;
        for (int n = start; !isMarker(n); ++n, ++row) {
            ASSERT_LE(row, 22) << "subject " << key << ": its first page fills the screen";
            EXPECT_EQ(g.row(row), helpLine(file, n)) << "subject " << key << ", record " << n;
        }
        EXPECT_TRUE(textOnRow(g, row + 1, "Press any key to continue!       ")) << "subject " << key;
    }
}

// A help file of our own: the given records, spaces in every other record up to the last.
std::vector<uint8_t> helpFile(const std::map<int, std::string>& records) {
    const int last = records.rbegin()->first;
    std::vector<uint8_t> bytes(static_cast<size_t>(last) * 128, ' ');
    for (const auto& [n, text] : records)
        for (size_t i = 0; i < text.size(); ++i)
            bytes[static_cast<size_t>(n - 1) * 128 + 2 + i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

struct PageCase {
    const char* name;
    std::map<int, std::string> records;
    std::string keys;
    std::map<int, std::string> rows;  // row: the text it starts with ("" for an empty row)
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpPages : public testing::TestWithParam<PageCase> {};

TEST_P(HelpPages, ShowsTheRecordsAndMarkers) {
    const PageCase& c = GetParam();
    ScriptedGame g(c.keys);
    g.prepareWithoutStartup();
    g.writeFile("h.dat", helpFile(c.records));
    g.run(Phase::SailingTurn);

    EXPECT_EQ(g.error, "");
    for (const auto& [row, text] : c.rows) {
        if (text.empty())
            EXPECT_EQ(g.row(row), std::string(40, ' ')) << "row " << row;
        else
            EXPECT_TRUE(textOnRow(g, row, text)) << "row " << row << ": " << g.row(row);
    }
}

const std::string kPressAnyKey = "Press any key to continue!       ";
const std::string kMenuTop = "Which subject do you want to study?:";

INSTANTIATE_TEST_SUITE_P(
    Pages, HelpPages,
    testing::Values(
        PageCase{"linesFillTheirRows",
                 {{45, "Line one"}, {46, "Line two"}, {47, "@"}},
                 "{F1}2",
                 {{1, "Line one"}, {2, "Line two"}, {3, ""}, {4, kPressAnyKey}}},
        PageCase{"endBackToTheMenu", {{45, "Line one"}, {46, "@"}}, "{F1}2k", {{1, kMenuTop}}},
        PageCase{
            "pageBreakFirst", {{1, "%"}, {2, "Page two"}, {3, "@"}}, "{F1}1", {{1, ""}, {2, kPressAnyKey}}},
        PageCase{"pageBreakClears",
                 {{1, "%"}, {2, "Page two"}, {3, "@"}},
                 "{F1}1k",
                 {{1, "Page two"}, {2, ""}, {3, kPressAnyKey}}},
        PageCase{"afterTheDemonstration",
                 {{1, "Before"}, {2, "#"}, {3, "After"}, {4, "@"}},
                 "{F1}1kk",
                 {{1, "After"}, {2, ""}, {3, kPressAnyKey}}},
        PageCase{"markerRestNotShown", {{1, "@ not shown"}}, "{F1}1", {{1, ""}, {2, kPressAnyKey}}},
        PageCase{"zeroOpensTheLast",
                 {{245, "Program information"}, {246, "@"}},
                 "{F1}0",
                 {{1, "Program information"}, {3, kPressAnyKey}}},
        PageCase{"fiveOpensBoarding",
                 {{141, "Boarding"}, {142, "@"}},
                 "{F1}5",
                 {{1, "Boarding"}, {3, kPressAnyKey}}},
        // The file ends before the subject's "@": back to the menu at once, no key asked.
        PageCase{"runsOffTheEnd", {{1, "Only line"}}, "{F1}1", {{1, kMenuTop}, {17, ""}}}),
    [](const testing::TestParamInfo<PageCase>& p) { return std::string(p.param.name); });

// The file ends where its length ends: a record of zero bytes inside it is a line like any other,
// a short last record is still read, and only a record wholly beyond the end goes back to the
// menu, asking no key (the "x" after it leaves the library at the menu).
TEST(HelpLibrary, SubjectRunsToTheEndOfTheFileByItsLength) {
    std::vector<uint8_t> zeroRecordInside = helpFile({{1, "First"}, {3, "Third"}, {4, "@"}});
    std::fill(zeroRecordInside.begin() + 128, zeroRecordInside.begin() + 256, 0);
    std::vector<uint8_t> shortWithoutEnd = helpFile({{1, "Only line"}, {2, "%"}});
    shortWithoutEnd.resize(128 + 3);  // the last record holds its spare bytes and the "%" only
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::map<int, std::string> rows;  // the page waiting at its first key
    };
    const Case cases[] = {
        {"zeroRecordInside",
         zeroRecordInside,
         {{1, "First"}, {2, ""}, {3, "Third"}, {4, ""}, {5, kPressAnyKey}}},
        {"shortWithoutEnd", shortWithoutEnd, {{1, "Only line"}, {2, ""}, {3, kPressAnyKey}}},
    };
    for (const Case& c : cases) {
        ScriptedGame page("{F1}1");
        page.prepareWithoutStartup();
        page.writeFile("h.dat", c.file);
        page.run(Phase::SailingTurn);
        for (const auto& [row, text] : c.rows) {
            if (text.empty())
                EXPECT_EQ(page.row(row), std::string(40, ' ')) << c.name << ", row " << row;
            else
                EXPECT_TRUE(textOnRow(page, row, text)) << c.name << ", row " << row << ": " << page.row(row);
        }

        ScriptedGame g("{F1}1kx");
        g.prepareWithoutStartup();
        g.writeFile("h.dat", c.file);
        std::vector<Visit> visits;
        watchLibrary(g, visits);
        g.run(Phase::SailingTurn);
        EXPECT_EQ(g.error, "") << c.name;
        ASSERT_EQ(visits.size(), 1u) << c.name;
        EXPECT_EQ(visits[0].keyInput, "x") << c.name;
        EXPECT_EQ(difference(visits[0].before, visits[0].after), "") << c.name;
    }
}

// A help file found nowhere reads as empty and is not made (it would hide the installed one
// from then on); the library still opens and every subject returns at once.
TEST(HelpLibrary, MissingHelpFileReadsAsEmptyAndIsNotMade) {
    ScriptedGame g("{F1}39x");
    g.prepareWithoutStartup();
    g.files.remove("h.dat");
    std::vector<Visit> visits;
    watchLibrary(g, visits);
    g.run(Phase::SailingTurn);

    EXPECT_EQ(g.error, "");
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(difference(visits[0].before, visits[0].after), "");
    EXPECT_FALSE(g.files.has("h.dat"));
    EXPECT_EQ(g.host.reports(),
              std::vector<std::string>{"h.dat: not found in memory (the game plays on without it)"});
}

// The help never ends a game: a screen that cannot be saved (a full disk, a directory that may not
// be written) is kept in memory and given back on leaving.
TEST(HelpLibrary, AScreenThatCannotBeSavedIsKeptInMemory) {
    for (const FileFault fault : {FileFault::Full, FileFault::Denied, FileFault::Failed}) {
        ScriptedGame g("{F1}x6");
        g.prepareWithoutStartup();
        g.files.failWrites(fault);
        std::vector<Visit> visits;
        watchLibrary(g, visits);
        g.run(Phase::ResumeSailing);
        EXPECT_EQ(g.error, "");
        ASSERT_EQ(visits.size(), 1u);
        EXPECT_EQ(difference(visits[0].before, visits[0].after), "");
        EXPECT_FALSE(g.files.has("temp.pic"));
        EXPECT_EQ(g.game.s.moveCount, 1);  // and the voyage goes on
        EXPECT_EQ(g.host.reports().size(), 1u);
    }
}

TEST(HelpLibrary, BattleDemonstration) {
    ScriptedGame g("{F1}1k");
    g.prepareWithoutStartup();
    g.writeFile("h.dat", helpFile({{1, "#"}, {2, "@"}}));
    GameState& s = g.game.s;
    s.aimX = 5;  // where the last battle left the aim
    s.aimY = -3;
    const Nanos start = g.host.now();
    g.run(Phase::SailingTurn);

    // Waiting for a key over the battle picture: the splashes have come and gone.
    Display expected;
    expected.putImage(0, 0, s.aimScreen, PutMode::Xor);
    expected.drawCircle(35, 190, 1, 2);
    expected.setPixel(35, 190, 2);
    const std::pair<std::pair<int, int>, const char*> texts[] = {{{20, 28}, "12"},
                                                                 {{22, 28}, "36"},
                                                                 {{24, 28}, "72"},
                                                                 {{18, 7}, "520"},
                                                                 {{16, 17}, "F=fire 0=withdarw"},
                                                                 {{20, 16}, "17"},
                                                                 {{22, 16}, "97"},
                                                                 {{24, 16}, "142"},
                                                                 {{21, 3}, "4"}};
    for (const auto& [at, text] : texts) {
        expected.locate(at.first, at.second, false);
        expected.printText(text);
    }
    expected.putImage(225, 37, s.figure2, PutMode::Xor);
    expected.locate(1, 1, false);
    expected.printText(kPressAnyKey);
    EXPECT_TRUE(expected.memory() == g.m.display().memory());
    EXPECT_EQ(s.cursorX, 225);
    EXPECT_EQ(s.cursorY, 37);
    EXPECT_GE(g.host.now() - start, pauseNanos(4 * 5000) - 1000);
}

TEST(HelpLibrary, FOnePressedInsideOpensItOnceMoreAfterwards) {
    ScriptedGame g(
        "{F1}{F1}1{F1}kx"
        "y6");
    g.prepareWithoutStartup();
    g.writeFile("h.dat", helpFile({{1, "@"}}));
    std::vector<Visit> visits;
    watchLibrary(g, visits);
    g.run(Phase::SailingTurn);

    // The first visit shows subject 1 (F1 at the menu and at its key) and is left with "x"; the
    // presses inside it make one more visit, left with "y"; then the chart takes "6".
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].keyInput, "x");
    EXPECT_EQ(visits[1].keyInput, "y");
    for (const Visit& v : visits) EXPECT_EQ(difference(v.before, v.after), "");
    EXPECT_EQ(g.game.s.moveCount, 1);
}

}  // namespace
}  // namespace bm::test
