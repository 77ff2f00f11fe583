#include "host/headless/headless_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "host/key_script/key_script.h"
#include "platform/keyboard.h"

namespace bm {
namespace {

TEST(KeyScript, PlainCharactersAndNamedKeys) {
    const auto keys =
        parseKeyScript("a7 {Esc}{Enter}{Backspace}{F1}{F2}{F9}{Left}{Right}{Up}{Down}{none}{esc}");
    struct Expected {
        uint8_t character, scanCode;
    };
    const Expected expected[] = {{'a', 0},   {'7', 0},   {' ', 0},  {27, 0x01}, {13, 0x1C},
                                 {8, 0x0E},  {0, 0x3B},  {0, 0x3C}, {0, 0x43},  {29, 0x4B},
                                 {28, 0x4D}, {30, 0x48}, {31, 0x50}};
    // The 13 keys of the table, then {none} at index 13 and {esc} at index 14; the assertion stops
    // the test before those are indexed.
    ASSERT_EQ(keys.size(), std::size(expected) + 2);
    for (size_t i = 0; i < std::size(expected); ++i) {
        ASSERT_TRUE(keys[i]) << i;
        EXPECT_EQ(keys[i]->character, expected[i].character) << i;
        EXPECT_EQ(keys[i]->scanCode, expected[i].scanCode) << i;
    }
    EXPECT_FALSE(keys[13]);  // {none}
    EXPECT_EQ(keys[14]->character, 27);

    // An unknown name, an unclosed brace, an empty name and a function key outside the accepted
    // ones are refused, not typed as text.
    for (const char* bad : {"{Foo}", "{Esc", "ab{}", "{F3}"})
        EXPECT_THROW(parseKeyScript(bad), std::invalid_argument) << bad;
}

TEST(HeadlessHost, PressesOneTokenPerPollWithAnEmptyBufferThenStops) {
    HeadlessHost host({});
    Keyboard keyboard;
    host.attachKeys(&keyboard);
    host.setScript("ab{none}c");
    host.onPoll();
    host.onPoll();  // "a" still waiting: nothing more is pressed
    EXPECT_EQ(keyboard.takeKey(), "a");
    // Empty, because the second poll left "b" in the script.
    EXPECT_EQ(keyboard.takeKey(), "");
    host.onPoll();
    EXPECT_EQ(keyboard.takeKey(), "b");
    host.onPoll();  // {none}
    EXPECT_EQ(keyboard.takeKey(), "");
    // Added while "c" is still to come, so it must queue behind it.
    host.appendScript("d");
    host.onPoll();
    EXPECT_EQ(keyboard.takeKey(), "c");
    host.onPoll();
    // True as soon as "d" is pressed, though still untaken; the stop comes only at a later poll.
    EXPECT_TRUE(host.scriptExhausted());
    EXPECT_EQ(keyboard.takeKey(), "d");
    try {
        host.onPoll();
        ADD_FAILURE() << "the exhausted script did not stop the game";
    } catch (const HostStop& stop) {
        EXPECT_EQ(stop.exitStatus, 0);
    }
}

TEST(HeadlessHost, ClockFilesAndValues) {
    // A directory of this run's own: the same test of another build may run beside it.
    const auto dir =
        std::filesystem::temp_directory_path() / ("brinemark-headless-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    HeadlessHost host({dir, "12:34:56", 0xFC});
    EXPECT_EQ(host.now(), 0);
    host.waitUntil(500);
    host.waitUntil(200);  // a deadline already passed does not turn the clock back
    EXPECT_EQ(host.now(), 500);
    EXPECT_EQ(host.timeOfDay(), "12:34:56");
    EXPECT_EQ(host.machineModel(), 0xFC);

    // The files are those of the one directory, read and written there.
    std::filesystem::remove(dir / "x.dat");
    EXPECT_EQ(host.files().status("x.dat").kind, FileKind::Missing);
    host.files().replace("x.dat", std::vector<uint8_t>{'1'}, false);
    EXPECT_EQ(host.files().status("x.dat").place, (dir / "x.dat").string());
    EXPECT_EQ(std::filesystem::file_size(dir / "x.dat"), 1u);
    std::filesystem::remove_all(dir);

    // The last column is the start in units of 1/582.6 s from the start of the run.
    EXPECT_EQ(HeadlessHost::formatSoundEvent({SoundKind::Note, 440, 254, true, 99}), "note 440 254 bg 0.00");
    EXPECT_EQ(HeadlessHost::formatSoundEvent({SoundKind::Rest, 0, 87, false, unitsToNanos(291)}),
              "rest 0 87 fg 291.00");
    EXPECT_EQ(HeadlessHost::formatSoundEvent({SoundKind::Stop, 0, 0, false, 1000000000}),
              "stop 0 0 fg 582.61");
    EXPECT_EQ(HeadlessHost::formatSoundEvent({SoundKind::Click, 5376, 0, false, 3600 * 1000000000LL}),
              "click 5376 0 fg 2097390.23");
}

}  // namespace
}  // namespace bm
