#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bm {
namespace {

const KeyEvent kF1{0, scan::kF1};
const KeyEvent kF2{0, scan::kF2};
const KeyEvent kF9{0, scan::kF9};

KeyEvent key(char c) {
    return KeyEvent{static_cast<uint8_t>(c), 0};
}

std::string drain(Keyboard& keyboard) {
    std::string all;
    for (std::string k = keyboard.takeKey(); !k.empty(); k = keyboard.takeKey()) all += k;
    return all;
}

// The machine's steps: a feed that notes the count it is asked at and hands in keys due then.
struct NotingFeed : KeyFeed {
    std::vector<uint64_t> asked;
    std::vector<std::pair<uint64_t, KeyEvent>> due;
    void beforeStep(uint64_t step, KeySink& keys) override {
        asked.push_back(step);
        for (const auto& [at, k] : due)
            if (at == step) keys.press(k);
        std::erase_if(due, [step](const auto& d) { return d.first == step; });
    }
};

TEST(Keyboard, EveryLookIsAStepButAWaitsCheckCountsOnlyWhenItServes) {
    Keyboard keyboard;
    NotingFeed feed;
    keyboard.setFeed(&feed);
    (void)keyboard.takeKey();
    keyboard.flush();
    keyboard.serveTraps();
    EXPECT_EQ(keyboard.steps(), 3u);
    for (int i = 0; i < 3; ++i) keyboard.serveTrapsWhileWaiting();  // a wait woken three times
    EXPECT_EQ(keyboard.steps(), 3u);
    EXPECT_EQ(feed.asked, (std::vector<uint64_t>{0, 1, 2, 3, 3, 3}));

    // F1 in the wait: the check serves it (a step), the handler polls (a step), and the check
    // after the handler has returned is one more.
    keyboard.armTrap(TrapKey::F1, [&] { (void)keyboard.takeKey(); });
    keyboard.enableTrap(TrapKey::F1);
    feed.due = {{3, kF1}};
    keyboard.serveTrapsWhileWaiting();
    EXPECT_EQ(keyboard.steps(), 6u);
    EXPECT_FALSE(keyboard.trapPending(TrapKey::F1));
}

TEST(Keyboard, AKeyHandedInAtItsStepIsSeenByThatLookAndNoEarlier) {
    Keyboard keyboard;
    NotingFeed feed;
    feed.due = {{2, key('a')}, {2, key('b')}, {4, key('c')}};
    keyboard.setFeed(&feed);
    std::string seen;
    for (int i = 0; i < 6; ++i) seen += keyboard.takeKey() + ".";
    EXPECT_EQ(seen, "..a.b.c..");
}

TEST(Keyboard, BufferHoldsFifteenKeysAndGivesOneOrTwoCharacters) {
    Keyboard keyboard;
    EXPECT_EQ(keyboard.takeKey(), "");
    EXPECT_TRUE(keyboard.bufferEmpty());
    keyboard.press(key('a'));
    keyboard.press(KeyEvent{0, 0x3F});  // F5, no soft text: character 0 and the scan code
    keyboard.press(key(27));
    EXPECT_EQ(keyboard.takeKey(), "a");
    EXPECT_EQ(keyboard.takeKey(), std::string("\0\x3F", 2));
    EXPECT_EQ(keyboard.takeKey(), "\x1B");

    for (char c = 'a'; c <= 'q'; ++c) keyboard.press(key(c));  // 17 presses
    EXPECT_EQ(drain(keyboard), "abcdefghijklmno");
}

TEST(Keyboard, SoftKeyTextArrivesOneCharacterPerPollAndFlushDoesNotCutIt) {
    Keyboard keyboard;
    const std::string text = "\x1Bwidth 80\r";
    keyboard.setSoftKeyText(9, text);
    keyboard.press(kF9);
    keyboard.press(key('x'));
    EXPECT_EQ(keyboard.takeKey(), "\x1B");
    EXPECT_FALSE(keyboard.bufferEmpty());
    keyboard.flush();  // drops the "x", not the rest of the text
    EXPECT_EQ(drain(keyboard), "width 80\r");
    EXPECT_TRUE(keyboard.bufferEmpty());

    // An F9 press still waiting in the buffer is discarded like any key.
    keyboard.press(kF9);
    keyboard.flush();
    EXPECT_EQ(keyboard.takeKey(), "");

    keyboard.setSoftKeyText(1, "0123456789abcdefXYZ");  // cut to 15 characters
    keyboard.press(kF1);
    EXPECT_EQ(drain(keyboard), "0123456789abcde");
}

TEST(KeyTraps, OffDeliversTheKeyOnRemembersThePress) {
    Keyboard keyboard;
    int runs = 0;
    keyboard.armTrap(TrapKey::F2, [&] { ++runs; });
    keyboard.press(kF2);  // armed, not enabled: an ordinary key
    EXPECT_EQ(keyboard.takeKey(), std::string("\0\x3C", 2));

    keyboard.enableTrap(TrapKey::F2);
    keyboard.press(kF2);
    keyboard.press(kF2);  // two presses before the next step are served once
    EXPECT_TRUE(keyboard.bufferEmpty());
    EXPECT_TRUE(keyboard.trapPending(TrapKey::F2));
    keyboard.serveTraps();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(keyboard.trapPending(TrapKey::F2));
    keyboard.serveTraps();
    EXPECT_EQ(runs, 1);

    keyboard.disableTrap(TrapKey::F2);
    keyboard.press(kF2);
    keyboard.serveTraps();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(keyboard.takeKey(), std::string("\0\x3C", 2));
}

TEST(KeyTraps, PressDuringTheHandlerRunsItOnceMoreAfterwardsNeverNested) {
    Keyboard keyboard;
    int depth = 0, maxDepth = 0, runs = 0;
    keyboard.armTrap(TrapKey::F2, [&] {
        ++runs;
        maxDepth = std::max(maxDepth, ++depth);
        if (runs == 1) {
            keyboard.press(kF2);    // remembered while suspended
            keyboard.serveTraps();  // a step inside the handler does not re-enter it
            EXPECT_TRUE(keyboard.trapPending(TrapKey::F2));
        }
        --depth;
    });
    keyboard.enableTrap(TrapKey::F2);
    keyboard.press(kF2);
    keyboard.serveTraps();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_TRUE(keyboard.bufferEmpty());
}

TEST(KeyTraps, OtherTrapIsServedInsideAHandler) {
    Keyboard keyboard;
    std::vector<std::string> log;
    keyboard.armTrap(TrapKey::F1, [&] {
        log.push_back("help");
        keyboard.press(kF2);
        keyboard.serveTraps();
        log.push_back("help ends");
    });
    keyboard.armTrap(TrapKey::F2, [&] { log.push_back("sound"); });
    keyboard.enableTrap(TrapKey::F1);
    keyboard.enableTrap(TrapKey::F2);
    keyboard.press(kF1);
    keyboard.serveTraps();
    EXPECT_EQ(log, (std::vector<std::string>{"help", "sound", "help ends"}));
}

}  // namespace
}  // namespace bm
