// The harbour entry, played on the headless runner. The random draws of an entry are worked out
// here from the generator's rule, apart from the game, and a random state is picked whose draws
// give the situation a test needs (the gust side, the entrance's column, the steps with a gust).
#include "ports/harbour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scripted_game.h"

namespace bm::test {
namespace {

// The generator: state = (state x 214013 + 1744579) mod 2^24, each draw state / 2^24.
struct Draws {
    uint32_t state;
    float next() {
        state = static_cast<uint32_t>((uint64_t{state} * 214013u + 1744579u) & 0xFFFFFFu);
        return static_cast<float>(state) / 16777216.0f;
    }
};

// What a harbour entry draws at a rank, in the order it draws it.
struct Plan {
    int gustSide = 0;
    std::vector<std::pair<int, int>> ships;  // a ship at (10a, 10b)
    int gapColumn = 0;
    std::array<bool, 19> gust{};  // by step 1..18
};

Plan planFrom(uint32_t state, int rank) {
    Draws d{state};
    Plan p;
    p.gustSide = d.next() * 2.0f < 1.0f ? 1 : 3;
    for (int i = 0; i < 5 * rank + 1; ++i) {
        const int a = static_cast<int>(std::floor(d.next() * 29.0f)) + 1;
        const int b = static_cast<int>(std::floor(d.next() * 14.0f)) + 1;
        p.ships.emplace_back(a, b);
    }
    p.gapColumn = 12 - rank + static_cast<int>(std::floor(d.next() * static_cast<float>(2 * rank + 6))) + 1;
    for (int step = 1; step <= 18; ++step)
        p.gust[static_cast<size_t>(step)] = d.next() <= static_cast<float>(rank) / 18.0f;
    return p;
}

uint32_t findState(int rank, const std::function<bool(const Plan&)>& wanted) {
    for (uint32_t state = 1; state < (1u << 24); ++state)
        if (wanted(planFrom(state, rank))) return state;
    ADD_FAILURE() << "no random state gives the wanted harbour entry";
    return 0;
}

int gustCount(const Plan& p) {
    return static_cast<int>(std::count(p.gust.begin() + 1, p.gust.end(), true));
}
int gapWidth(int rank) {
    return 7 - rank / 2;
}
bool gapHolds(const Plan& p, int rank, int x) {
    return 8 * (p.gapColumn - 1) <= x && x <= 8 * (p.gapColumn - 1 + gapWidth(rank)) - 1;
}

// Where the icon stands after each step (index 1..18) with one key per step ('4', '6' or none).
std::array<int, 19> iconPath(const Plan& p, char key) {
    std::array<int, 19> x{};
    x[0] = 150;
    for (size_t step = 1; step <= 18; ++step) {
        int target = x[step - 1];
        if (key == '4') target = std::max(target - 10, 30);
        if (key == '6') target = std::min(target + 10, 280);
        if (p.gust[step]) target = std::clamp(x[step - 1] + 10 * p.gustSide - 20, 10, 300);
        x[step] = target;
    }
    return x;
}

// An anchored ship that draws nothing, for the tests where only the wall and the gusts matter.
ImageArray blankShip(const ImageArray& real) {
    ImageArray ship = real;
    std::fill(ship.words.begin() + 2, ship.words.end(), int16_t{0});
    return ship;
}

// An 8x8 block of colour 1: a ship at (10a, 10b) covers x 10a..10a+7, y 10b..10b+7.
ImageArray blockShip() {
    ImageArray ship(10);
    ship.words[0] = 16;
    ship.words[1] = 8;
    std::fill(ship.words.begin() + 2, ship.words.end(), int16_t{0x5555});
    return ship;
}

// The page key, the key that starts the scene, then one token per step (the key typed during it).
std::string harbourKeys(const std::string& sceneKey, const std::string& stepKey, int steps) {
    std::string keys = "{Enter}" + sceneKey;
    for (int i = 0; i < steps; ++i) keys += stepKey;
    return keys;
}

struct HarbourGame : ScriptedGame {
    HarbourGame(int16_t rank, uint32_t state, const std::string& script, bool blank = true)
        : ScriptedGame("") {
        prepareWithoutStartup();
        game.s.rankLevel = rank;
        game.s.cellCode = 3;
        if (blank) game.s.figure3 = blankShip(game.s.figure3);
        m.random().setState(state);
        keys(script);
    }

    int clicks() const {
        return static_cast<int>(
            std::count_if(host.soundEvents().begin(), host.soundEvents().end(),
                          [](const SoundEvent& e) { return e.kind == SoundKind::Click; }));
    }

    // The icon drawn at x: its pixels stand on the screen (left of the right-hand strip).
    bool iconAt(int x) const {
        const ImageArray& icon = game.s.figure8;
        const int bytesPerRow = (icon.widthPixels() * 2 + 7) / 8;
        for (int r = 0; r < icon.height(); ++r)
            for (int i = 0; i < icon.widthPixels() && x + i < 312; ++i) {
                const uint8_t byte = icon.byteAt(static_cast<size_t>(4 + r * bytesPerRow + i / 4));
                const int colour = (byte >> (6 - 2 * (i % 4))) & 3;
                if (m.display().pixelAt(x + i, 20 + r) != colour) return false;
            }
        return true;
    }
};

TEST(Harbour, InstructionPageNamesThePortAndTheGustSide) {
    struct Case {
        int gustSide;
        const char* side;
        uint8_t arrow;
    };
    for (const Case c : {Case{1, "right!!!", 27}, Case{3, "left!!!", 26}}) {
        const uint32_t state = findState(2, [&](const Plan& p) { return p.gustSide == c.gustSide; });
        HarbourGame g(2, state, "");  // stops at the page's key
        g.run(Phase::Harbour);
        const std::array<std::string, 17> rows = {"You are entering the port of Elsinore.",
                                                  "Steer clear of other ships anchored",
                                                  "outside the harbour,",
                                                  "Use 4 (\u2190) to move left",
                                                  "and 6 to move right.",
                                                  "",
                                                  "If you bump into one of",
                                                  "the other ships, your ship will",
                                                  "suffer damage, but if you",
                                                  "miss the harbour entrance,",
                                                  "you will not survive!",
                                                  "",
                                                  "Watch out for gusts of wind from the",
                                                  c.side,
                                                  "",
                                                  "",
                                                  "Press any key to continue!"};
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r == 14) continue;  // the arrow's row, below
            EXPECT_EQ(trimmed(g.row(static_cast<int>(r) + 1)), rows[r]) << "row " << r + 1;
        }
        EXPECT_EQ(g.row(13), "Watch out for gusts of wind from the    ");
        EXPECT_EQ(recogniseCell(g.m.display(), 15, 17), c.arrow);
        EXPECT_EQ(g.game.s.palette, 0);
        EXPECT_EQ(g.m.display().palette(), 0);
    }
}

TEST(Harbour, SceneHasShipsWallStripsAndTheEntrance) {
    const int rank = 4;
    const uint32_t state = 12345;
    const Plan plan = planFrom(state, rank);
    HarbourGame g(rank, state, "{Enter}", false);  // stops at the key that starts the scene
    g.game.s.figure3 = blockShip();
    g.run(Phase::Harbour);
    const Display& d = g.m.display();

    // The ships are drawn with XOR: a pixel shows colour 1 where an odd number of them overlap.
    for (const auto& ship : plan.ships) {
        const int a = ship.first, b = ship.second;
        const bool underIcon = a * 10 >= 150 && a * 10 < 150 + g.game.s.figure8.widthPixels() &&
                               b * 10 >= 20 && b * 10 < 20 + g.game.s.figure8.height();
        if (underIcon) continue;
        const int cover = static_cast<int>(std::count_if(plan.ships.begin(), plan.ships.end(), [&](auto s) {
            return s.first * 10 <= a * 10 && a * 10 <= s.first * 10 + 7 && s.second * 10 <= b * 10 &&
                   b * 10 <= s.second * 10 + 7;
        }));
        EXPECT_EQ(d.pixelAt(10 * a, 10 * b), cover % 2) << a << "," << b;
    }
    // The strips on every even row from 6 to 172, at both sides, written over the wall's ends.
    const std::array<int, 8> strip = {2, 3, 0, 2, 1, 0, 0, 1};
    for (const int y : {6, 100, 166, 172})
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(d.pixelAt(i, y), strip[static_cast<size_t>(i)]) << y;
            EXPECT_EQ(d.pixelAt(312 + i, y), strip[static_cast<size_t>(i)]) << y;
        }
    for (const int y : {4, 7, 174}) EXPECT_EQ(d.pixelAt(0, y), 0) << y;
    EXPECT_EQ(d.pixelAt(1, 167), 0);  // odd rows keep the wall's edge and what is left of it
    EXPECT_EQ(d.pixelAt(7, 167), 3);
    EXPECT_EQ(d.pixelAt(313, 169), 3);
    // The entrance is cut over gapWidth columns of rows 21 and 22; the wall stands beside it.
    const int left = 8 * (plan.gapColumn - 1);
    const int right = 8 * (plan.gapColumn - 1 + gapWidth(rank)) - 1;
    for (const int y : {166, 170}) {
        EXPECT_EQ(d.pixelAt(left - 1, y), 3);
        EXPECT_EQ(d.pixelAt(left, y), 0);
        EXPECT_EQ(d.pixelAt(right, y), 0);
        EXPECT_EQ(d.pixelAt(right + 1, y), 3);
    }
    EXPECT_TRUE(g.iconAt(150));
}

// With no key and no gust the icon stays at 150; the probe meets the wall at x = 155, so the
// entry succeeds exactly when the entrance spans x = 155.
TEST(Harbour, EntryWithoutAKeyPassesOnlyWhereTheEntranceSpansTheProbe) {
    for (const int gapColumn : {14, 15, 20}) {
        const uint32_t state =
            findState(2, [&](const Plan& p) { return p.gapColumn == gapColumn && gustCount(p) == 0; });
        const bool passes = gapHolds(planFrom(state, 2), 2, 155);
        HarbourGame g(2, state, harbourKeys("5", "{none}", 18));
        g.game.s.soundOn = -1;
        g.run(Phase::Harbour);
        EXPECT_EQ(g.game.s.repairPoints, 200) << gapColumn;
        if (passes) {
            EXPECT_EQ(trimmed(g.row(3)), "Welcome to Elsinore") << gapColumn;
        } else {
            EXPECT_EQ(trimmed(g.row(1)), "Your ship is done for") << gapColumn;
            EXPECT_EQ(trimmed(g.row(2)), "and so are you!") << gapColumn;
        }
        EXPECT_EQ(g.clicks(), 0);
    }
}

// The key of a step steers the next one, 10 pixels a step, up to the steering range; Esc and
// other keys leave the icon where it is and do not leave the harbour. The key that answers the
// instruction page does not steer; the key that starts the scene does.
TEST(Harbour, SteeringStopsAtTheRangeAndOtherKeysKeepTheIcon) {
    struct Case {
        const char* page;   // the key that answers the instruction page
        const char* scene;  // the key that starts the scene
        const char* step;   // the key typed during each step
        int after14Steps;
    };
    const Case cases[] = {{"{Enter}", "4", "4", 30},
                          {"{Enter}", "6", "6", 280},
                          {"{Enter}", "{Esc}", "{Esc}", 150},
                          {"{Enter}", "8", "8", 150},
                          {"6", "5", "{none}", 150}};
    for (const Case& c : cases) {
        const uint32_t state = findState(2, [](const Plan& p) { return gustCount(p) == 0; });
        std::string script = std::string(c.page) + c.scene;
        for (int i = 0; i < 13; ++i) script += c.step;  // stops at the key of step 14
        HarbourGame g(2, state, script);
        g.run(Phase::Harbour);
        EXPECT_TRUE(g.iconAt(c.after14Steps)) << c.page << c.scene << c.step;
        EXPECT_TRUE(g.error.empty()) << g.error;
    }
}

// Every step opens with the pause 4500 x speedFactor - 60 x rankLevel + 120; with the sound off
// nothing else in the entry takes time.
TEST(Harbour, StepPauseByRankAndMachineSpeed) {
    struct Case {
        int16_t rank, speedFactor;
        int64_t stepPause;
    };
    for (const Case c : {Case{2, 1, 4500}, Case{4, 1, 4380}, Case{6, 2, 8760}, Case{8, 2, 8640}}) {
        const uint32_t state =
            findState(c.rank, [&](const Plan& p) { return gapHolds(p, c.rank, iconPath(p, ' ')[18] + 5); });
        HarbourGame g(c.rank, state, harbourKeys("5", "{none}", 18));
        g.game.s.speedFactor = c.speedFactor;
        g.run(Phase::Harbour);
        EXPECT_EQ(trimmed(g.row(3)), "Welcome to Elsinore") << c.rank;
        EXPECT_EQ(g.host.now(), 18 * pauseNanos(c.stepPause)) << c.rank << " " << c.speedFactor;
    }
}

TEST(Harbour, SteeringTargetKeepsEachDirectionsOwnLimit) {
    struct Case {
        std::string key;
        int16_t from, to;
    };
    const Case cases[] = {
        {"4", 150, 140},    {"\x1d", 150, 140}, {"4", 30, 30},
        {"4", 20, 30},      {"4", 300, 290},    {"6", 150, 160},
        {"\x1c", 150, 160}, {"6", 280, 280},    {"6", 290, 280},
        {"6", 10, 20},      {"\x1b", 150, 150}, {"", 150, 150},
        {"5", 150, 150},    {"44", 150, 150},   {std::string("\0K", 2), 150, 150},
    };
    for (const Case& c : cases) EXPECT_EQ(steeringTarget(c.key, c.from), c.to) << c.key << " from " << c.from;
}

// A gust replaces the steering of its step: the key typed during the step before does not move the
// icon, the arrows stand where the steering would have taken it, and the whistle sounds.
TEST(Harbour, GustStepIgnoresThePreviousStepsKey) {
    const uint32_t state =
        findState(2, [](const Plan& p) { return p.gust[3] && gustCount(p) == 1 && p.gustSide == 1; });
    for (const int16_t soundOn : {int16_t{-1}, int16_t{0}}) {
        HarbourGame g(2, state, harbourKeys("6", "6", 2));  // stops at the key of step 3
        g.game.s.soundOn = soundOn;
        g.run(Phase::Harbour);
        EXPECT_TRUE(g.iconAt(160));  // 150, 160, 170, then the gust pushes back to 160
        for (int column = 22; column <= 24; ++column)
            EXPECT_EQ(recogniseCell(g.m.display(), 1, column), 27);  // 180 / 8
        std::vector<int32_t> whistle;
        for (const SoundEvent& e : g.host.soundEvents())
            if (e.kind == SoundKind::Note) whistle.push_back(e.frequency);
        if (soundOn == 0) {
            EXPECT_TRUE(whistle.empty());
            continue;
        }
        ASSERT_EQ(whistle.size(), 51u);
        EXPECT_EQ(whistle.front(), 2000);
        EXPECT_EQ(whistle[1], 2010);
        EXPECT_EQ(whistle.back(), 2500);
    }
}

// deviation: gusts-held-on-screen
// Gusts are not held to the steering range, but they stop at x = 10 and 300 so that the icon, the
// probe and the arrows stay on the screen.
TEST(Harbour, GustsStopAtTheScreensEdges) {
    struct Case {
        int gustSide;
        char key;
        int edge;
    };
    for (const Case c : {Case{1, '4', 10}, Case{3, '6', 300}}) {
        int step = 0;
        const uint32_t state = findState(8, [&](const Plan& p) {
            if (p.gustSide != c.gustSide) return false;
            const std::array<int, 19> x = iconPath(p, c.key);
            for (step = 1; step <= 16; ++step)  // before the wall comes near the icon
                if (p.gust[static_cast<size_t>(step)] && x[static_cast<size_t>(step) - 1] == c.edge)
                    return true;
            return false;
        });
        EXPECT_EQ(gustTarget(static_cast<int16_t>(c.edge), static_cast<int16_t>(c.gustSide)), c.edge);
        HarbourGame g(8, state, harbourKeys(std::string(1, c.key), std::string(1, c.key), step - 1));
        g.run(Phase::Harbour);
        EXPECT_TRUE(g.error.empty()) << g.error;
        EXPECT_TRUE(g.iconAt(c.edge)) << c.edge;
    }
}

// A ship under the probe at step 5 (a block at a = 15, b = 6 covers x = 155, y = 26 + 8 x 5), at
// rank level 4 with no gust and the entrance at x = 155.
uint32_t oneBumpAtStep5() {
    return findState(4, [](const Plan& p) {
        if (gustCount(p) != 0 || !gapHolds(p, 4, 155)) return false;
        for (int step = 1; step <= 17; ++step) {
            const int y = 26 + 8 * step;
            const auto cover = std::count_if(p.ships.begin(), p.ships.end(), [&](auto s) {
                return s.first == 15 && s.second * 10 <= y && y <= s.second * 10 + 7;
            });
            if (cover % 2 != (step == 5 ? 1 : 0)) return false;
        }
        return true;
    });
}

TEST(Harbour, BumpCostsFifteenTimesTheRankThenTheCrashNoise) {
    for (const int16_t soundOn : {int16_t{-1}, int16_t{0}}) {
        HarbourGame g(4, oneBumpAtStep5(), harbourKeys("5", "{none}", 18), false);
        g.game.s.figure3 = blockShip();
        g.game.s.soundOn = soundOn;
        g.run(Phase::Harbour);
        EXPECT_EQ(g.game.s.repairPoints, 140);
        EXPECT_EQ(trimmed(g.row(3)), "Welcome to Elsinore");
        EXPECT_EQ(g.clicks(), soundOn != 0 ? 4500 : 0);
    }
}

TEST(Harbour, BumpThatSinksTheShipEndsTheGameBeforeTheCrashNoise) {
    HarbourGame g(4, oneBumpAtStep5(), harbourKeys("5", "{none}", 18), false);
    g.game.s.figure3 = blockShip();
    g.game.s.soundOn = -1;
    g.game.s.repairPoints = 75;
    g.run(Phase::Harbour);
    EXPECT_EQ(g.game.s.repairPoints, 15);
    EXPECT_EQ(trimmed(g.row(5)), "Sorry!");
    EXPECT_EQ(g.clicks(), 0);
}

// At the last step a colour-3 pixel is the wall beside the entrance; any other colour there is a
// ship in the way, a bump like those of the steps before.
TEST(Harbour, BumpAtTheLastStepIsALossOnlyOnTheWallsColour) {
    struct Case {
        int16_t step;
        int colour;
        bool lost;
    };
    for (const Case c : {Case{18, 1, false}, Case{18, 2, false}, Case{18, 3, true}, Case{17, 3, false}}) {
        ScriptedGame g("");
        g.prepareWithoutStartup();
        g.game.s.rankLevel = 2;
        HarbourEntry entry;
        entry.step = c.step;
        bool lost = false;
        try {
            harbourBump(g.game, entry, c.colour);
        } catch (const Handover& h) {
            lost = h.next == Phase::LostInHarbour;
        }
        EXPECT_EQ(lost, c.lost) << c.step << " " << c.colour;
        EXPECT_EQ(g.game.s.repairPoints, c.lost ? 200 : 170) << c.step << " " << c.colour;
    }
}

}  // namespace
}  // namespace bm::test
