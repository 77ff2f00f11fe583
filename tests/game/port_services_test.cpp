// The port's services on the headless runner: the prices of a visit, Copenhagen's prizes and the
// trade menu with its purchases, sales and refusals.
#include "ports/port_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "play/play_loop.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

// Keeps every frame shown: a refusal stands on the screen only through its beep and pause, and
// the menu is drawn again before the next key is read.
class FrameKeepingHost : public HeadlessHost {
  public:
    using HeadlessHost::HeadlessHost;
    void present(const FrameView& frame) override {
        HeadlessHost::present(frame);
        frames.emplace_back(frame.memory, frame.memory + Display::kMemorySize);
    }
    std::vector<std::vector<uint8_t>> frames;
};

// A visit to a port from the state the introduction leaves (prepared on the same files),
// with the prices 8, 6, 100, 5 and 50 unless a test rolls them.
struct PortVisit {
    ScriptedGame prepared{""};
    FrameKeepingHost host;
    Machine m;
    Game game;

    explicit PortVisit(const std::string& keys, int16_t port = 3)
        : host(HeadlessHost::Options{}, prepared.files), m(host), game(m) {
        prepared.prepareWithoutStartup();
        game.s = prepared.game.s;
        game.s.cellCode = port;
        game.s.portPrice = {0, 8, 6, 100, 5, 50};
        host.setScript(keys);
    }

    // Runs until the script is used up.
    void run(Phase first = Phase::PortMenu) {
        try {
            runGame(game, first);
        } catch (const HostStop&) {
        }
    }

    std::string row(int r) const { return trimmed(screenRowText(m.display(), r)); }
    // The text stood on row r in a frame shown on the way, or stands there now.
    bool shown(int r, std::string_view text) const {
        if (row(r) == text) return true;
        Display frame;
        for (const std::vector<uint8_t>& memory : host.frames) {
            frame.loadMemory(memory.data(), memory.size());
            if (trimmed(screenRowText(frame, r)) == text) return true;
        }
        return false;
    }
    int beeps() const {
        return static_cast<int>(
            std::count_if(host.soundEvents().begin(), host.soundEvents().end(), [](const SoundEvent& e) {
                return e.kind == SoundKind::Note && e.frequency == 800 && e.units == 128;
            }));
    }
};

// A refusal's beep: 800 Hz for 128 sound units, waited for.
constexpr Nanos kBeep = unitsToNanos(128);

// The generator's step backwards: the state whose next draw leaves `state`.
uint32_t stateBefore(uint32_t state) {
    uint32_t inverse = 214013u;  // Newton's iteration for the inverse of an odd number mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return ((state - 1744579u) * inverse) & 0xFFFFFFu;
}
float drawFrom(uint32_t& state) {
    state = static_cast<uint32_t>((uint64_t{state} * 214013u + 1744579u) & 0xFFFFFFu);
    return static_cast<float>(state) / 16777216.0f;
}

TEST(PortServices, PricesAreBasePricesTimesADrawnFactorInOrder) {
    struct Range {
        int16_t low, high;
    };
    constexpr std::array<Range, 6> ranges = {{{0, 0}, {8, 18}, {6, 14}, {80, 180}, {4, 9}, {40, 90}}};
    ScriptedGame g("");
    for (size_t i = 1; i <= 5; ++i) {
        // States whose i-th draw is the lowest (0) and the highest value the generator gives.
        for (const uint32_t extreme : {0u, 0xFFFFFFu}) {
            uint32_t start = extreme;
            for (size_t k = 0; k < i; ++k) start = stateBefore(start);
            g.m.random().setState(start);
            rollPrices(g.game);
            uint32_t state = start;
            for (size_t k = 1; k <= 5; ++k) {
                const float factor = drawFrom(state) + 0.8f;
                const auto expected =
                    static_cast<int16_t>(std::round(static_cast<float>(priceTable[k]) * factor));
                EXPECT_EQ(g.game.s.portPrice[k], expected) << "price " << k;
                EXPECT_GE(g.game.s.portPrice[k], ranges[k].low);
                EXPECT_LE(g.game.s.portPrice[k], ranges[k].high);
            }
            EXPECT_EQ(g.game.s.portPrice[i], extreme == 0 ? ranges[i].low : ranges[i].high) << "price " << i;
            EXPECT_EQ(g.m.random().state(), state);  // five draws, no more
        }
    }
}

TEST(PortServices, CopenhagenPaysThePrizesWaitingThere) {
    struct Case {
        int16_t port;
        int16_t crew, money;
        bool paid;
    };
    for (const Case c : {Case{2, 12, 305, true}, Case{2, 0, 0, false}, Case{3, 12, 305, false}}) {
        PortVisit v("", c.port);  // stops at the first key awaited
        v.game.s.prizeCrew = c.crew;
        v.game.s.prizeMoney = c.money;
        v.run(Phase::PortServices);
        const GameState& s = v.game.s;
        if (c.paid) {
            EXPECT_EQ(v.row(1), "Great!");
            EXPECT_EQ(v.row(2), "Here in Copenhagen your  12");
            EXPECT_EQ(v.row(3), "stout men await you.");
            EXPECT_EQ(v.row(4), "They have  305  taels");
            EXPECT_EQ(v.row(5), "in prizemoney for you!");
            EXPECT_EQ(v.row(6), "");
            EXPECT_EQ(v.row(7), "Press any key to continue!");
            EXPECT_EQ(s.points, 30.0f);
            EXPECT_EQ(s.men, 212);
            EXPECT_EQ(s.taels, 905);
            EXPECT_EQ(s.prizeCrew, 0);
            EXPECT_EQ(s.prizeMoney, 0);
        } else {
            EXPECT_EQ(v.row(3), std::string("Welcome to ") + portName[static_cast<size_t>(c.port)]);
            EXPECT_EQ(s.points, 0.0f);
            EXPECT_EQ(s.men, 200);
            EXPECT_EQ(s.taels, 600);
            EXPECT_EQ(s.prizeCrew, c.crew);
            EXPECT_EQ(s.prizeMoney, c.money);
        }
    }
}

TEST(PortServices, MenuShowsThePricesAndThePanel) {
    PortVisit v("");
    v.game.s.portPrice = {0, 12, 6, 150, 9, 75};
    v.run();
    EXPECT_EQ(v.row(3), "Welcome to Elsinore");
    EXPECT_EQ(v.row(5), "What do you want?");
    EXPECT_EQ(v.row(7), "1:Hire more men ( 12 taels each)");
    EXPECT_EQ(v.row(8), "2:Repair the ship ( 6 taels per point)");
    EXPECT_EQ(v.row(9), "3:Buy Cannon ( 150 taels each)");
    EXPECT_EQ(v.row(10), "4:Buy grain ( 9 taels each)");
    EXPECT_EQ(v.row(11), "5:Sell something");
    EXPECT_EQ(v.row(12), "6:Leave the port.");
    EXPECT_NE(v.row(22).find("Taels: 600"), std::string::npos) << v.row(22);
    EXPECT_EQ(v.m.display().palette(), 0);
}

TEST(PortServices, KeysThatAreNoChoiceOnlyBeep) {
    PortVisit v("079a{Esc}{Enter}");
    v.run();
    EXPECT_EQ(v.beeps(), 6);
    EXPECT_EQ(v.row(5), "What do you want?");
    EXPECT_EQ(v.game.s.taels, 600);
}

// Purchases at the prices 8 a man, 6 a repair point, 100 a cannon and 5 a sack of grain. A refusal
// beeps and stands on the screen through a pause before the menu comes back.
TEST(PortServices, PurchasesAndTheirRefusals) {
    struct Case {
        const char* keys;
        int32_t taels;
        int16_t men, cannon;
        float grain;
        int32_t taelsAfter;
        int16_t menAfter, repairAfter, cannonAfter;
        float grainAfter;
        const char* refusal;
    };
    const char* const poor = "You can't afford that!";
    const char* const much = "That is too much!";
    const Case cases[] = {
        {"112{Enter}", 100, 200, 20, 30, 4, 212, 200, 20, 30, nullptr},  // 96 taels
        {"113{Enter}", 100, 200, 20, 30, 100, 200, 200, 20, 30, poor},   // 104 taels
        {"210{Enter}", 600, 200, 20, 30, 540, 200, 210, 20, 30, nullptr},
        {"39{Enter}", 1000, 200, 140, 30, 100, 200, 200, 149, 30, nullptr},
        {"310{Enter}", 1000, 200, 140, 30, 1000, 200, 200, 140, 30, much},
        {"310{Enter}", 100, 200, 140, 30, 100, 200, 200, 140, 30, poor},  // affordability comes first
        {"19{Enter}", 600, 490, 20, 30, 528, 499, 200, 20, 30, nullptr},
        {"110{Enter}", 600, 490, 20, 30, 600, 490, 200, 20, 30, much},
        {"49{Enter}", 600, 200, 20, 690, 555, 200, 200, 20, 699, nullptr},
        {"410{Enter}", 600, 200, 20, 690, 600, 200, 200, 20, 690, much},
        {"40{Enter}", 600, 200, 20, 30, 600, 200, 200, 20, 30, nullptr},
    };
    for (const Case& c : cases) {
        PortVisit v(c.keys);
        GameState& s = v.game.s;
        s.taels = c.taels;
        s.men = c.men;
        s.cannon = c.cannon;
        s.grain = c.grain;
        v.run();
        EXPECT_EQ(s.taels, c.taelsAfter) << c.keys;
        EXPECT_EQ(s.men, c.menAfter) << c.keys;
        EXPECT_EQ(s.repairPoints, c.repairAfter) << c.keys;
        EXPECT_EQ(s.cannon, c.cannonAfter) << c.keys;
        EXPECT_EQ(s.grain, c.grainAfter) << c.keys;
        EXPECT_EQ(v.shown(16, poor), c.refusal == poor) << c.keys;
        EXPECT_EQ(v.shown(16, much), c.refusal == much) << c.keys;
        EXPECT_EQ(v.beeps(), c.refusal != nullptr ? 1 : 0) << c.keys;
        EXPECT_EQ(v.host.now(), c.refusal != nullptr ? kBeep + pauseNanos(30000) : 0) << c.keys;
        EXPECT_EQ(v.row(5), "What do you want?") << c.keys;  // back at the menu
    }
}

// Sales at the prices 100 a cannon, 5 a sack of grain and 50 a jewel; the stock is 20 cannon,
// 30 sacks and 3 jewels.
TEST(PortServices, SalesAndTheirRefusals) {
    struct Case {
        const char* keys;
        int32_t taelsAfter;
        int16_t cannonAfter, jewelsAfter;
        float grainAfter;
        const char* refusal;
    };
    const char* const danish = "S\u00e5 mange har du ikke!";  // read back from character 134
    const char* const english = "You haven`t that many!";
    const Case cases[] = {
        {"5j3{Enter}", 750, 20, 0, 30, nullptr},
        {"5J4{Enter}", 600, 20, 3, 30, danish},
        {"5c20{Enter}", 2600, 0, 3, 30, nullptr},
        {"5C21{Enter}x", 600, 20, 3, 30, english},  // the refusal waits for a key
        {"5g30{Enter}", 750, 20, 3, 0, nullptr},
        {"5G31{Enter}", 600, 20, 3, 30, danish},
        {"5g0{Enter}", 600, 20, 3, 30, nullptr},
    };
    for (const Case& c : cases) {
        PortVisit v(c.keys);
        GameState& s = v.game.s;
        s.jewels = 3;
        v.run();
        EXPECT_EQ(s.taels, c.taelsAfter) << c.keys;
        EXPECT_EQ(s.cannon, c.cannonAfter) << c.keys;
        EXPECT_EQ(s.jewels, c.jewelsAfter) << c.keys;
        EXPECT_EQ(s.grain, c.grainAfter) << c.keys;
        if (c.refusal != nullptr) {
            EXPECT_TRUE(v.shown(11, c.refusal)) << c.keys;
        }
        EXPECT_EQ(v.beeps(), c.refusal != nullptr ? 1 : 0) << c.keys;
        // The cannon refusal waits for a key instead of pausing.
        const Nanos pause = c.refusal == danish ? pauseNanos(15300) : 0;
        EXPECT_EQ(v.host.now(), c.refusal != nullptr ? kBeep + pause : 0) << c.keys;
        EXPECT_EQ(v.row(5), "What do you want?") << c.keys;
    }
}

// The choice is shown after "What do you want?"; a purchase asks on row 14, a sale below its
// question, each prompt followed by the "? " of the line input.
TEST(PortServices, QuantityPromptsStandBelowTheMenu) {
    struct Case {
        const char* keys;
        int row;
        const char* prompt;
    };
    const Case cases[] = {
        {"2", 14, "How many?"},
        {"5j", 15, "How many jewels will you sell??"},
        {"5C", 15, "How many cannon will you sell??"},
        {"5g", 15, "How many sacks of grain will you sell??"},
    };
    for (const Case& c : cases) {
        PortVisit v(c.keys);  // stops at the quantity
        v.run();
        EXPECT_EQ(v.row(5), std::string("What do you want? ") + c.keys[0]) << c.keys;
        EXPECT_EQ(v.row(c.row), c.prompt) << c.keys;
        if (c.row == 15) {
            EXPECT_EQ(v.row(14), "Grain(g), Cannon(c) or  Jewels (j) ?") << c.keys;
        }
    }
}

TEST(PortServices, OtherKeyAtTheSalePromptBeepsAndAsksAgain) {
    PortVisit v("5x");
    v.run();
    EXPECT_EQ(v.beeps(), 1);
    EXPECT_EQ(v.row(5), "What do you want? x");
    EXPECT_EQ(v.row(14), "Grain(g), Cannon(c) or  Jewels (j) ?");
}

// deviation: negative-quantity-refused
// deviation: large-quantity-refused
// A quantity that is no number, or a negative one, is asked for again; so is one that becomes -1
// only once it is held in single precision, and one too large for a 16-bit integer.
TEST(PortServices, QuantityThatIsNoNumberNegativeOrTooLargeIsAskedAgain) {
    for (const std::string typed : {"abc", "-3", "-0.49999999", "40000", "1E9"}) {
        PortVisit refused("1" + typed + "{Enter}");  // stops at the prompt asked again
        refused.run();
        // The complaint follows the typed text; the prompt comes again on the next row.
        EXPECT_EQ(refused.row(14), "How many? " + typed + "?Redo from start") << typed;
        EXPECT_EQ(refused.row(15), "How many?") << typed;
        EXPECT_EQ(refused.game.s.men, 200) << typed;

        PortVisit v("1" + typed + "{Enter}5{Enter}");
        v.run();
        EXPECT_EQ(v.game.s.men, 205) << typed;
        EXPECT_EQ(v.game.s.taels, 560) << typed;
    }
}

// deviation: wide-money
// A sale may carry the money past 32767: it is kept, and the next menu ends the game with the
// money overload.
TEST(PortServices, LargeSaleEndsInTheMoneyOverload) {
    PortVisit v("5j700{Enter}");
    v.game.s.jewels = 700;
    v.run();
    EXPECT_EQ(v.game.s.taels, 35600);
    EXPECT_EQ(v.game.s.jewels, 0);
    EXPECT_EQ(v.game.overloadKind, OverloadKind::Money);
    bool overload = false;
    for (int r = 1; r <= 25; ++r) overload = overload || v.row(r) == "The veight of all your money";
    EXPECT_TRUE(overload);
}

// deviation: wide-money
// Prize money gathered from many prizes may pass 32767 before the next visit to Copenhagen: it
// is paid out whole, and the menu that follows ends the game with the money overload.
TEST(PortServices, PrizeMoneyPast16BitsIsPaidAndEndsInTheMoneyOverload) {
    for (const std::string keys : {"", " "}) {  // stopped at the payment page, then past it
        PortVisit v(keys, 2);
        v.game.s.prizeCrew = 3;
        v.game.s.prizeMoney = 40000;
        v.run(Phase::PortServices);
        EXPECT_EQ(v.game.s.taels, 40600);
        EXPECT_EQ(v.game.s.prizeMoney, 0);
        if (keys.empty()) {
            EXPECT_EQ(v.row(4), "They have  40000  taels");
            EXPECT_EQ(v.game.s.points, 4000.0f);
        } else {
            EXPECT_EQ(v.game.overloadKind, OverloadKind::Money);
        }
    }
}

TEST(PortServices, LeavingThePortRedrawsTheChartAndSailsOn) {
    PortVisit v("6");
    v.run();
    EXPECT_EQ(v.game.s.palette, 0);
    EXPECT_EQ(v.m.display().palette(), 0);
    EXPECT_NE(v.row(20).find("F1:Help"), std::string::npos) << v.row(20);
    EXPECT_NE(v.row(22).find("Move:"), std::string::npos) << v.row(22);
}

}  // namespace
}  // namespace bm::test
