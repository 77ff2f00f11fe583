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
