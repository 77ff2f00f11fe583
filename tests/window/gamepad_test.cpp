// The pad's directions and its key panel, without a window: when a held direction types its digit,
// which digit a stick's position is, and that the panel's keys reach every key the game reads.
#include "host/window/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/window/key_panel.h"

namespace bm {
namespace {

constexpr Nanos kMs = 1'000'000;

TEST(PadDirections, AHeldDirectionTypesOnceSettledOrWhenLetGoAndRepeatsAsAHeldKey) {
    // Each step: at `ms` the pad holds `digit` (0: let go; -1: nothing changes), then the window
    // wakes. What is typed over the whole case.
    struct Step {
        int ms;
        int digit;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string typed;
    };
    const std::vector<Case> cases = {
        {"a tap types its direction when let go", {{0, '8'}, {20, 0}, {400, -1}}, "8"},
        {"two buttons pressed a moment apart type the diagonal alone",
         {{0, '8'}, {30, '9'}, {89, -1}, {90, -1}, {150, 0}},
         "9"},
        {"a tap of a diagonal's two buttons types the diagonal", {{0, '4'}, {15, '7'}, {30, 0}}, "7"},
        {"a diagonal let go one button first types nothing more",
         {{0, '9'}, {60, -1}, {200, '8'}, {220, 0}},
         "9"},
        {"held on, it repeats after a while, then often",
         {{0, '6'}, {60, -1}, {559, -1}, {560, -1}, {669, -1}, {670, -1}, {700, 0}},
         "666"},
        {"a stick rolled on to another direction types that one once it settles",
         {{0, '6'}, {60, -1}, {100, '3'}, {159, -1}, {160, -1}, {200, 0}},
         "63"},
        {"let go and pressed again, it types again", {{0, '2'}, {10, 0}, {20, '2'}, {30, 0}}, "22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldDirection held;
        std::string typed;
        for (const Step& step : c.steps) {
            const Nanos now = step.ms * kMs;
            if (step.digit >= 0)
                if (const auto key = held.hold(static_cast<char>(step.digit), now)) typed += *key;
            if (const auto key = held.tick(now)) typed += *key;
        }
        EXPECT_EQ(typed, c.typed);
    }
}

TEST(PadDirections, TheStickAndTheDpadGiveTheKeypadsDigits) {
    struct Case {
        int x, y;
        bool wasHeld;
        char digit;
    };
    const Case sticks[] = {
        {0, -32767, false, '8'},     {32767, 0, false, '6'},      {0, 32767, false, '2'},
        {-32768, 0, false, '4'},     {23170, -23170, false, '9'}, {-23170, -23170, false, '7'},
        {23170, 23170, false, '3'},  {-23170, 23170, false, '1'}, {32767, -12000, false, '6'},
        {32767, -15000, false, '9'}, {10000, 0, false, 0},        {15000, 0, false, 0},
        {15000, 0, true, '6'},       {12000, 0, true, 0},
    };
    for (const Case& c : sticks)
        EXPECT_EQ(stickDirection(c.x, c.y, c.wasHeld), c.digit)
            << c.x << "," << c.y << (c.wasHeld ? " held" : "");
    const char pad[3][3] = {{'7', '8', '9'}, {'4', 0, '6'}, {'1', '2', '3'}};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            EXPECT_EQ(directionDigit(dx, dy), pad[dy + 1][dx + 1]) << dx << "," << dy;
}

TEST(KeyPanel, ItsKeysReachEveryKeyTheGameReadsAndTheHighlightGoesRound) {
    // What the panel types from each key, with the capitals off and on.
    std::set<std::pair<int, int>> typed;
    KeyPanel panel;
    for (int caps = 0; caps < 2; ++caps) {
        for (size_t r = 0; r < panelRows().size(); ++r) {
            for (size_t k = 0; k < panelRows()[r].size(); ++k) {
                KeyPanel at;
                if (caps == 1) {
                    // Caps, the first key of the fourth row, switches the capitals and types nothing.
                    for (int i = 0; i < 3; ++i) at.move(0, 1);
                    ASSERT_STREQ(at.highlighted().label, "Caps");
                    EXPECT_FALSE(at.press().has_value());
                    EXPECT_TRUE(at.caps());
                    for (int i = 0; i < 2; ++i) at.move(0, 1);
                    while (at.column() != 0) at.move(-1, 0);
                    ASSERT_EQ(at.row(), 0);
                }
                for (size_t i = 0; i < r; ++i) at.move(0, 1);
                for (size_t i = 0; i < k; ++i) at.move(1, 0);
                ASSERT_EQ(at.row(), static_cast<int>(r));
                ASSERT_EQ(at.column(), static_cast<int>(k));
                if (const auto key = at.press()) typed.insert({key->character, key->scanCode});
            }
        }
    }
    // The keys the game reads (docs/keys.txt): digits, the answers' letters, F, Esc, Enter,
    // Backspace, Space, F1 and F2, and every letter of a name.
    std::vector<std::pair<int, int>> wanted = {{27, 0}, {13, 0}, {8, 0}, {' ', 0}, {0, 0x3B}, {0, 0x3C}};
    for (char c = '0'; c <= '9'; ++c) wanted.push_back({c, 0});
    for (char c = 'a'; c <= 'z'; ++c) wanted.push_back({c, 0});
    for (char c = 'A'; c <= 'Z'; ++c) wanted.push_back({c, 0});
    for (const auto& key : wanted)
        EXPECT_TRUE(typed.count(key)) << "the panel cannot type " << key.first << "/" << key.second;

    // Round the edges, and up and down to the key under the middle of the one left.
    struct Move {
        int dx, dy;
        const char* lands;
    };
    const Move walk[] = {{-1, 0, "Esc"}, {0, 1, "F1"},    {0, 1, "F2"}, {0, 1, "Back"},   {0, 1, "Enter"},
                         {0, 1, "0"},    {1, 0, "Esc"},   {1, 0, "1"},  {0, -1, "Space"}, {0, -1, "x"},
                         {-1, 0, "z"},   {-1, 0, "Caps"}, {0, -1, "a"}, {0, -1, "q"}};
    for (const Move& m : walk) {
        panel.move(m.dx, m.dy);
        EXPECT_STREQ(panel.highlighted().label, m.lands) << m.dx << "," << m.dy;
    }
}

TEST(KeyPanel, ItFitsTheWindowAtItsFootAndIsDrawnAtTheScaleOfItsPlace) {
    const KeyPanel panel;
    for (const auto& [w, h] :
         {std::pair{320, 240}, std::pair{640, 480}, std::pair{1920, 1080}, std::pair{300, 100}}) {
        int scale = 0;
        const ViewRect at = panel.placement(w, h, scale);
        EXPECT_GE(scale, 1);
        const PanelPicture picture = panel.draw(scale);
        EXPECT_EQ(picture.width, at.w);
        EXPECT_EQ(picture.height, at.h);
        EXPECT_EQ(picture.argb.size(), static_cast<size_t>(at.w) * static_cast<size_t>(at.h));
        if (scale > 1) {
            EXPECT_LE(at.w, w * 9 / 10);
            EXPECT_LE(at.h, h * 45 / 100);
        }
        EXPECT_EQ(at.x, (w - at.w) / 2);
        EXPECT_GE(at.y, 0);
    }
}

// A controller plugged in while the game waits for a key: the window is woken to find it.
TEST(DeviceWatch, ADeviceThatComesWakesTheWindowAndAFolderThatIsNotThereIsNoMatter) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    const std::filesystem::path folder =
        std::filesystem::path(BRINEMARK_BUILD_DIR) / "tests" / ("device-watch-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        const DeviceWatch missing(folder / "not-there");
        EXPECT_FALSE(missing.watching());
        DeviceWatch watch(folder);
        ASSERT_TRUE(watch.watching());
        std::ofstream(folder / "event7") << "";
        SDL_Event event{};
        bool woken = false;
        while (!woken && SDL_WaitEventTimeout(&event, 10000) == 1) woken = event.type == watch.eventType();
        EXPECT_TRUE(woken) << "no wake for the new device";
    }
    std::filesystem::remove_all(folder);
    SDL_Quit();
}

}  // namespace
}  // namespace bm
