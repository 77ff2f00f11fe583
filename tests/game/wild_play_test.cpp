// Wild play: games on a fixed table of clocks and machine models, each played by a pseudo-random but
// game-shaped stream of keys (steering and aiming digits, the answers of every question, port menu
// choices with quantities large, negative, fractional and not numbers at all, the help library,
// the sound key, Esc, Enter, Backspace and junk). However the keys fall, the game must never stop
// with an error of the old machine, and the captain's values must stay within the bounds the
// state's table gives them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/state_fields.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

class WildKeys {
  public:
    explicit WildKeys(uint32_t seed) : seed_(seed) {}

    std::string script(int pieces) {
        std::string keys;
        for (int i = 0; i < pieces; ++i) keys += piece();
        return keys;
    }

    // Through the harbour mouth, then a long haggle at the port's menu.
    std::string portVisit() {
        std::string keys;
        for (int i = 0; i < 10; ++i) {
            const char steer = pick("446-");  // mostly to port, a step without a key now and then
            keys += steer == '-' ? std::string("{none}") : std::string(1, steer);
        }
        for (int i = 0; i < 40; ++i) {
            keys += pick("12345jcg");
            if (draw(4) != 0) keys += quantity();
        }
        return keys;
    }

  private:
    uint32_t seed_;

    uint32_t draw(uint32_t n) {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % n;
    }
    char pick(std::string_view from) { return from[draw(static_cast<uint32_t>(from.size()))]; }

    std::string quantity() {
        static constexpr std::array<std::string_view, 24> kQuantities = {
            "0",   "1",   "5",          "99",  "250",    "9999", "32767", "32768", "-1",  "-32768",
            "1.5", "0.5", "-0.4",       "1E9", "&HFFFF", "abc",  "",      "1,2",   " 3 ", "123456789012345",
            ".",   "-",   "0.49999999", "1E39"};
        return std::string(kQuantities[draw(kQuantities.size())]) + "{Enter}";
    }

    std::string piece() {
        const uint32_t x = draw(100);
        if (x < 45) return std::string(draw(10) + 1, pick("12346789"));  // a run of steering
        if (x < 55) return std::string(1, pick("afbspynwAFBSPYNW"));     // the answers
        if (x < 62) return std::string(1, pick("123456jcg"));            // port menu and sales
        if (x < 70) return quantity();
        if (x < 73) return "{F1}" + std::string(1, pick("0123456789xq"));
        if (x < 75) return "{F2}";
        if (x < 76) return "{Esc}";
        if (x < 80) return "{Enter}";
        if (x < 82) return "{Backspace}";
        if (x < 86) return draw(2) == 0 ? "{Left}" : "{Right}";
        if (x < 92) return std::string(1, pick("F0F123456789"));  // the cannon battle
        return std::string(1, pick("!#$%*()-=+[]:;,.<>/?`~ zQ"));
    }
};

struct WildGame {
    const char* clock;
    uint8_t model;
    uint32_t seed;
    char portKey = 0;  // 0: from the title; else the ship starts at shipX, shipY and this key enters a port
    int16_t shipX = 0;
    int16_t shipY = 0;
};

constexpr std::array<WildGame, 24> kWildGames = {{
    {"00:00:00", 0xFF, 1},
    {"00:00:07", 0xFC, 2},
    {"03:14:15", 0xFF, 3},
    {"04:25:36", 0xFC, 4},
    {"06:30:29", 0xFF, 5},
    {"08:08:08", 0xFC, 6},
    {"10:41:37", 0xFF, 7},
    {"12:00:07", 0xFC, 8},
    {"13:33:34", 0xFF, 9},
    {"15:45:11", 0xFC, 10},
    // Beside each of the seven ports, on both machines.
    {"01:02:03", 0xFF, 3, '4', 260, 120},
    {"02:03:04", 0xFC, 10, '4', 260, 120},
    {"03:04:05", 0xFF, 1, '4', 260, 70},
    {"04:05:06", 0xFC, 44, '4', 260, 70},
    {"05:06:07", 0xFF, 3, '4', 190, 80},
    {"06:07:08", 0xFC, 1, '4', 190, 80},
    {"07:08:09", 0xFF, 14, '4', 100, 10},
    {"08:09:10", 0xFC, 2, '4', 100, 10},
    {"09:10:11", 0xFF, 1, '4', 80, 40},
    {"10:11:12", 0xFC, 46, '4', 80, 40},
    {"11:12:13", 0xFF, 2, '6', 100, 130},
    {"12:13:14", 0xFC, 13, '6', 100, 130},
    {"13:14:15", 0xFF, 46, '6', 230, 30},
    {"14:15:16", 0xFC, 3, '6', 230, 30},
}};

void checkGame(const ScriptedGame& g) {
    EXPECT_EQ(g.error, "");
    for (const std::string& outside : fieldsOutOfBounds(g.game.s))
        ADD_FAILURE() << "out of bounds: " << outside;
}

TEST(WildPlay, NoKeysStopTheGameWithAnErrorOrPushAValueOutOfBounds) {
    for (const WildGame& w : kWildGames) {
        SCOPED_TRACE(std::string(w.clock) + " model " + std::to_string(w.model) + " keys " +
                     std::to_string(w.seed));
        WildKeys keys(w.seed);
        const std::string wild = keys.script(1500);
        if (w.portKey == 0) {
            ScriptedGame g(toFirstChart("Wild") + wild, w.clock, w.model);
            g.run();
            checkGame(g);
        } else {
            // Beside a port, the next move enters it.
            ScriptedGame g(std::string(1, w.portKey) + keys.portVisit() + wild, w.clock, w.model);
            g.prepareWithoutStartup();
            g.game.s.shipX = w.shipX;
            g.game.s.shipY = w.shipY;
            g.run(Phase::ResumeSailing);
            checkGame(g);
            EXPECT_NE(g.game.s.portPrice[1], 0) << "the port's menu was never reached";
        }
    }
}

}  // namespace
}  // namespace bm::test
