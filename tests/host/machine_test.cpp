#include "platform/machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

fs::path freshDirectory() {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("brinemark-machine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct MachineFixture : ::testing::Test {
    fs::path dir = freshDirectory();
    HeadlessHost host{HeadlessHost::Options{dir, "08:15:42", 0xFC}};
    Machine m{host};

    ~MachineFixture() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Polls like the game's waitKey until a key comes.
    std::string waitKey() {
        std::string key;
        while (key.empty()) key = m.pollKey();
        return key;
    }
    std::string row(int r) const {
        std::string text = screenRowText(m.display(), r);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    std::vector<std::string> soundLog() const {
        std::vector<std::string> lines;
        for (const SoundEvent& e : host.soundEvents()) lines.push_back(HeadlessHost::formatSoundEvent(e));
        return lines;
    }
};

TEST_F(MachineFixture, PendingTrapIsServedBeforeTheNextOperation) {
    std::vector<std::string> log;
    m.armKeyTrap(TrapKey::F2, [&] { log.push_back("F2"); });
    m.enableKeyTrap(TrapKey::F2);
    host.setScript("{F2}a");
    EXPECT_EQ(m.pollKey(), "");  // caught by the trap, not delivered
    EXPECT_TRUE(log.empty());
    m.printText("x");
    log.push_back("printed");
    EXPECT_EQ(log, (std::vector<std::string>{"F2", "printed"}));
    EXPECT_EQ(m.pollKey(), "a");
}

TEST_F(MachineFixture, PressDuringTheHandlerIsServedAfterItReturns) {
    int runs = 0, depth = 0, maxDepth = 0;
    m.armKeyTrap(TrapKey::F2, [&] {
        ++runs;
        maxDepth = std::max(maxDepth, ++depth);
        if (runs == 1) {
            EXPECT_EQ(m.pollKey(), "");  // the script's second F2 arrives while suspended
        }
        m.pause(10);
        --depth;
    });
    m.enableKeyTrap(TrapKey::F2);
    host.setScript("{F2}{F2}a");
    EXPECT_EQ(waitKey(), "a");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(MachineFixture, TwoPressesOfF2SwitchTheSoundBack) {
    bool soundOn = false;
    m.armKeyTrap(TrapKey::F2, [&] {
        soundOn = !soundOn;
        if (soundOn) m.flushKeys();
    });
    m.enableKeyTrap(TrapKey::F2);
    host.setScript("{F2}{none}{F2}1");
    EXPECT_EQ(waitKey(), "1");
    EXPECT_FALSE(soundOn);
    host.appendScript("{F2}");
    EXPECT_THROW(waitKey(), HostStop);  // the script ends, the press has been served
    EXPECT_TRUE(soundOn);
}

TEST_F(MachineFixture, FlushKeysKeepsTheSoftKeyTextBeingDelivered) {
    m.setSoftKeyText(9, "\x1Bwidth 80\r");
    host.setScript("{F9}");
    EXPECT_EQ(waitKey(), "\x1B");
    m.flushKeys();
    std::string rest;
    for (int i = 0; i < 9; ++i) rest += m.pollKey();
    EXPECT_EQ(rest, "width 80\r");
    EXPECT_THROW(m.pollKey(), HostStop);
}

TEST_F(MachineFixture, EmptyPollReturnsAtOnceAndAWaitingLoopPresentsTheFrame) {
    host.setScript("{none}{none}a");
    EXPECT_EQ(m.pollKey(), "");
    EXPECT_EQ(host.framesPresented(), 0u);  // a single poll, as the harbour makes, costs nothing
    EXPECT_EQ(m.pollKey(), "");
    EXPECT_EQ(host.framesPresented(), 1u);
    EXPECT_EQ(m.pollKey(), "a");
    EXPECT_EQ(host.now(), 0);

    // Polls with a pause between them, as the harbour makes, are single polls each time.
    host.appendScript("{none}{none}");
    m.printText("x");
    for (int i = 0; i < 2; ++i) {
        m.pause(10);
        EXPECT_EQ(m.pollKey(), "");
    }
    EXPECT_EQ(host.framesPresented(), 2u);  // the first pause's frame only
}

TEST_F(MachineFixture, InputLineEchoesEditsAndEndsTheLine) {
    host.setScript("Tox{Backspace}m{F1}{Enter}");
    m.locate(3, 1);
    EXPECT_EQ(m.inputLine("What is your name ?"), "Tom");
    EXPECT_EQ(row(3), "What is your name ?? Tom");
    EXPECT_EQ(m.display().cursorRow(), 4);
    EXPECT_EQ(m.display().cursorColumn(), 1);

    host.appendScript("ab{Esc}cd{Enter}");  // Esc takes back the whole line
    m.locate(10, 1);
    EXPECT_EQ(m.inputLine("", true), "cd");
    EXPECT_EQ(row(10), "? cd");
    EXPECT_EQ(m.display().cursorRow(), 10);
    EXPECT_EQ(m.display().cursorColumn(), 5);

    // Typing past the last column of row 24 scrolls; Backspace still finds the characters.
    host.appendScript("abc{Backspace}{Backspace}d{Enter}");
    m.locate(24, 1);
    const std::string prompt(36, 'p');
    EXPECT_EQ(m.inputLine(prompt, true), "ad");
    EXPECT_EQ(row(23), prompt + "? ad");  // the d stands where the b was
    EXPECT_EQ(row(24), "");
}

// Where Enter leaves the cursor after a typed line that ends in column 39, in the last column (40),
// or one past it (on the next row): the text's last letter in column 40 has already moved the
// cursor to the next row, and Enter does not move it again. On rows 24 and 25 each move down
// scrolls rows 1..24, which the prompt's row shows.
TEST_F(MachineFixture, EnterAfterTextInTheLastColumnMovesToTheNextRowOnce) {
    struct Case {
        int row;
        int endColumn;  // where the last typed letter stands (41: column 1 of the next row)
        bool stayOnLine;
        int cursorRow;
        int cursorColumn;
        int promptRow;  // where the prompt stands afterwards
    };
    const Case cases[] = {
        {5, 39, false, 6, 1, 5},    {5, 40, false, 6, 1, 5},    {5, 41, false, 7, 1, 5},
        {5, 39, true, 5, 40, 5},    {5, 40, true, 6, 1, 5},     {5, 41, true, 6, 2, 5},
        {23, 39, false, 24, 1, 23}, {23, 40, false, 24, 1, 23}, {23, 41, false, 24, 1, 22},
        {23, 39, true, 23, 40, 23}, {23, 40, true, 24, 1, 23},  {23, 41, true, 24, 2, 23},
        {24, 39, false, 24, 1, 23}, {24, 40, false, 24, 1, 23}, {24, 41, false, 24, 1, 22},
        {24, 39, true, 24, 40, 24}, {24, 40, true, 24, 1, 23},  {24, 41, true, 24, 2, 23},
        {25, 39, false, 24, 1, 25}, {25, 40, false, 24, 1, 25}, {25, 41, false, 24, 1, 25},
        {25, 39, true, 25, 40, 25}, {25, 40, true, 24, 1, 25},  {25, 41, true, 24, 2, 25},
    };
    const std::string prompt = "Name";  // "Name? ": the typed text begins in column 7
    for (const Case& c : cases) {
        m.clearScreen();
        const std::string typed(static_cast<size_t>(c.endColumn - 6), 'x');
        host.appendScript(typed + "{Enter}");
        m.locate(c.row, 1);
        EXPECT_EQ(m.inputLine(prompt, c.stayOnLine), typed);
        const std::string where = "row " + std::to_string(c.row) + ", text to column " +
                                  std::to_string(c.endColumn) + (c.stayOnLine ? ", staying on line" : "");
        EXPECT_EQ(m.display().cursorRow(), c.cursorRow) << where;
        EXPECT_EQ(m.display().cursorColumn(), c.cursorColumn) << where;
        EXPECT_EQ(row(c.promptRow).substr(0, 6), "Name? ") << where;
    }

    // After a refused number that ended in column 40 the complaint takes the next row, and the
    // prompt the one after it.
    m.clearScreen();
    host.appendScript(std::string(34, 'x') + "{Enter}7{Enter}");
    m.locate(5, 1);
    EXPECT_EQ(m.inputInteger(prompt), 7);
    EXPECT_EQ(row(5), "Name? " + std::string(34, 'x'));
    EXPECT_EQ(row(6), "?Redo from start");
    EXPECT_EQ(row(7), "Name? 7");
    EXPECT_EQ(m.display().cursorRow(), 8);
}

// A host that notes when it is told that a line is being read.
struct LineWatchingHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    void lineInput(bool reading) override { calls.push_back(reading); }
    std::vector<bool> calls;
};

TEST(MachineLineInput, TheHostKnowsWhileALineIsReadButNotWhileTheHelpRunsInsideIt) {
    const fs::path dir = freshDirectory();
    LineWatchingHost host{HeadlessHost::Options{dir, "08:15:42", 0xFC}};
    Machine m{host};
    std::vector<bool> duringHelp;
    m.armKeyTrap(TrapKey::F1, [&] { duringHelp.push_back(host.calls.back()); });
    m.enableKeyTrap(TrapKey::F1);
    host.setScript("Zo{F1}e{Enter}7");
    EXPECT_EQ(m.inputLine("What is your name ?"), "Zoe");
    EXPECT_EQ(duringHelp, std::vector<bool>{false});
    EXPECT_EQ(host.calls, (std::vector<bool>{true, false, true, false}));
    // A single key afterwards is read with the line over.
    while (m.pollKey().empty()) {
    }
    EXPECT_EQ(host.calls.size(), 4u);
    fs::remove_all(dir);
}

// deviation: large-quantity-refused
TEST_F(MachineFixture, InputIntegerAsksAgainUntilItGetsAFittingNumber) {
    host.setScript("12abc{Enter}40000{Enter}-3{Enter}2.5{Enter}");
    m.locate(1, 1);
    const int16_t n = m.inputInteger("How many", true, [](double v) { return v >= 0; });
    EXPECT_EQ(n, 3);
    // The complaint follows the typed text on its row; the prompt comes again on the next.
    const std::vector<std::string> expected = {"How many? 12abc?Redo from start",
                                               "How many? 40000?Redo from start",
                                               "How many? -3?Redo from start", "How many? 2.5"};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row(static_cast<int>(i) + 1), expected[i]);

    // Without the option Enter has ended the row, so the complaint stands on a row of its own.
    host.appendScript("x{Enter}{Enter}");  // Enter alone is 0
    m.locate(20, 1);
    EXPECT_EQ(m.inputInteger("How many"), 0);
    EXPECT_EQ(row(20), "How many? x");
    EXPECT_EQ(row(21), "?Redo from start");
    EXPECT_EQ(row(22), "How many?");
    EXPECT_EQ(m.display().cursorRow(), 23);

    // A complaint that does not fit after a long typed text moves to the next row first.
    host.appendScript(std::string(30, 'z') + "{Enter}7{Enter}");
    m.locate(10, 1);
    EXPECT_EQ(m.inputInteger("How many", true), 7);
    EXPECT_EQ(row(10), "How many? " + std::string(30, 'z'));
    EXPECT_EQ(row(11), "?Redo from start");
    EXPECT_EQ(row(12), "How many? 7");
}

TEST_F(MachineFixture, InputLineRefusesKeysBeyondTheLongestLine) {
    host.setScript(std::string(Machine::kMaxInputLength + 1, 'a') + "{Enter}");
    m.locate(1, 1);
    EXPECT_EQ(m.inputLine(""), std::string(Machine::kMaxInputLength, 'a'));
    EXPECT_EQ(soundLog(), std::vector<std::string>{"note 800 128 fg 0.00"});
}

TEST_F(MachineFixture, PauseWaitsOnTheClockAndATrapsTimeDoesNotCount) {
    m.pause(6000);
    EXPECT_EQ(host.now(), 1000000000);
    m.pause(4500);
    EXPECT_EQ(host.now(), 1750000000);

    m.armKeyTrap(TrapKey::F1, [&] { m.pause(3000); });  // a handler that takes half a second
    m.enableKeyTrap(TrapKey::F1);
    host.setScript("{F1}");
    m.pollKey();
    const Nanos start = host.now();
    m.pause(6000);
    EXPECT_EQ(host.now() - start, 1500000000);
}

// A host whose every wait wakes `lateness` after its deadline, as a real one does.
class LateHost : public HeadlessHost {
  public:
    LateHost(const fs::path& dir, Nanos lateness) : HeadlessHost({dir}), lateness_(lateness) {}
    void waitUntil(Nanos deadline) override {
        HeadlessHost::waitUntil(std::max(now(), deadline) + lateness_);
    }

  private:
    Nanos lateness_;
};

// A host whose every frame takes `cost` on its clock, as a window's present does.
class SlowFrameHost : public HeadlessHost {
  public:
    SlowFrameHost(const fs::path& dir, Nanos cost) : HeadlessHost({dir}), cost_(cost) {}
    void present(const FrameView& frame) override {
        HeadlessHost::present(frame);
        HeadlessHost::waitUntil(now() + cost_);
    }

  private:
    Nanos cost_;
};

TEST(Timeline, ConsecutiveWaitsEndOnTheSumOfTheirLengthsWhateverTheWakeUpLateness) {
    const fs::path dir = freshDirectory();
    constexpr Nanos kLate = 200000;  // 0.2 ms every wake-up
    struct Case {
        const char* name;
        std::function<void(Machine&)> play;
        Nanos length;
    };
    const Case cases[] = {
        {"the sinking tones",
         [](Machine& m) {
             for (int32_t f = 5000; f >= 200; f -= 100) m.tone(f, 0.05f);
         },
         unitsToNanos(49 * 2)},
        {"the harbour's steps",
         [](Machine& m) {
             for (int i = 0; i < 18; ++i) m.pause(4500);
         },
         18 * pauseNanos(4500)},
        {"tones and pauses",
         [](Machine& m) {
             for (int i = 0; i < 20; ++i) m.tone(440, 1.0f), m.pause(290);
         },
         20 * (unitsToNanos(32) + pauseNanos(290))},
        {"a foreground tune", [](Machine& m) { m.playMusic("T200L16" + std::string(60, 'C')); },
         unitsToNanos(60 * (139776 / 3200))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateHost host(dir, kLate);
        Machine m(host);
        m.pause(1);
        const Nanos begin = host.now() - kLate;  // where the first wait's deadline was
        c.play(m);
        EXPECT_EQ(host.now() - begin, c.length + kLate);  // only the last wake-up is late
    }
    // A frame shown at each waiting point, taking its time, does not push the waits either.
    {
        SlowFrameHost host(dir, 5000000);
        Machine m(host);
        m.present();
        m.pause(1);
        const Nanos begin = host.now();
        for (int i = 0; i < 10; ++i) {
            m.printText("x");  // the screen changed: a frame at the next wait
            m.pause(600);
        }
        EXPECT_EQ(host.now() - begin, 10 * pauseNanos(600));
    }
    // Where the game falls more than a frame behind, or waits on the player, the clock counts.
    LateHost slow(dir, Timeline::kFrame + 1);
    Machine m(slow);
    m.pause(1);
    Nanos begin = slow.now();
    for (int i = 0; i < 3; ++i) m.pause(600);
    EXPECT_EQ(slow.now() - begin, 3 * (pauseNanos(600) + Timeline::kFrame + 1));
    LateHost host(dir, kLate);
    Machine waiting(host);
    host.setScript("{none}{none}a");
    waiting.pause(600);
    const std::string key = waiting.pollKey() + waiting.pollKey() + waiting.pollKey();
    EXPECT_EQ(key, "a");
    begin = host.now();
    waiting.pause(600);
    EXPECT_EQ(host.now() - begin, pauseNanos(600) + kLate);
    fs::remove_all(dir);
}

TEST_F(MachineFixture, ForegroundMusicWaitsAfterPresentingBackgroundDoesNot) {
    m.printText("x");
    m.playMusic("T120L4C");
    EXPECT_EQ(host.framesPresented(), 1u);
    EXPECT_EQ(host.now(), unitsToNanos(291));
    m.playMusic("MBCDE");
    EXPECT_EQ(host.now(), unitsToNanos(291));
    m.shutdown();
    EXPECT_EQ(soundLog().back(), "stop 0 0 bg 291.00");
    EXPECT_EQ(m.sound().queued(), 0u);
}

TEST_F(MachineFixture, PicturesGoThroughTheHostsDirectory) {
    m.pokeScreen(0, 0xAB);
    m.pokeScreen(16383, 0xCD);
    m.savePicture("temp.pic");
    EXPECT_EQ(fs::file_size(dir / "temp.pic"), 16391u);
    m.clearScreen();
    EXPECT_EQ(m.display().memory()[0], 0);
    m.loadPicture("temp.pic");
    EXPECT_EQ(m.display().memory()[0], 0xAB);
    EXPECT_EQ(m.display().memory()[16383], 0xCD);
    try {
        m.loadPicture("map.pic");
        ADD_FAILURE() << "a missing picture loaded";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.message, "File not found");
    }
}

TEST_F(MachineFixture, MachineValues) {
    EXPECT_EQ(m.readMachineModel(), 0xFC);
    EXPECT_EQ(m.timeOfDay(), "08:15:42");
    EXPECT_EQ(m.equipmentByte(), 0x20);
    m.markDisplayForReset();
    EXPECT_EQ(m.equipmentByte(), 0x10);
    m.writeKeyboardFlags(0x20);
    EXPECT_EQ(m.readKeyboardFlags(), 0x20);
    m.randomize(0);
    EXPECT_EQ(m.rnd(), static_cast<float>((5 * 214013 + 1744579) % 16777216) / 16777216.0f);
}

}  // namespace
}  // namespace bm
