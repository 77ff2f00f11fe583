// Voyage logs of real windows: games typed into the window on a private X display (keys typed
// ahead, F1 and F2 in the middle of pauses and tunes, a harbour entry, a battle, the port), whose
// logs, played by brinemark-headless --voyage, end on the window's last screen and record; a
// window killed in the middle of a voyage, continued with --resume; a voyage watched with --replay.
//
// A key is typed when the game is ready for it: once the window shows the screen its log comes to
// so far (atRest), never after a guessed pause, however slowly a busy machine runs the window. Only
// keys meant to come in the middle of something (a tune, the harbour's steps, a shot) follow the
// keys before them after a fixed pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "game/data_files.h"
#include "voyage/voyage_log.h"
#include "x_session.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_x::Child;
using testing_x::differences;
using testing_x::gameArea;
using testing_x::Picture;
using testing_x::XSession;

const fs::path kBuild = BRINEMARK_BUILD_DIR;
const fs::path kFakeTime = BRINEMARK_FAKETIME;

// A file that is missing or cannot be read gives an empty vector and no error.
std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes through the binary read, so the text is compared byte for byte, line ends included.
std::string fileText(const fs::path& path) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Keys sent as one burst (xdotool names; "type:" and a text types it). The next burst waits until
// the game has come to rest on these, or, when a pause is given, follows them after it.
struct Burst {
    std::vector<std::string> keys;
    std::optional<std::chrono::milliseconds> pause = std::nullopt;
};

// The keys a burst hands the game, each one line of the log.
size_t keysIn(const Burst& burst) {
    size_t count = 0;
    for (const std::string& k : burst.keys) count += k.rfind("type:", 0) == 0 ? k.size() - 5 : 1;
    return count;
}

// The key lines of a log's text ("12 36 00": the step, then the character and scan code).
size_t keyLines(const std::string& text) {
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++count;
    return count;
}

class VoyageWindow : public testing::Test {
  protected:
    static void SetUpTestSuite() { session = XSession::start(reason); }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override {
        // On a developer's machine without Xvfb or libfaketime the voyage is not tested; in CI it must be.
        const bool ci = std::getenv("CI") != nullptr;
        // The CI check stands before the skip, because a skip would let a missing tool pass
        // unnoticed there. FAIL and GTEST_SKIP both return from SetUp and keep the test body from
        // running.
        if (!session && ci) FAIL() << "CI is set and Xvfb cannot start: " << reason;
        if (!session) GTEST_SKIP() << "no X display for the window: " << reason;
        if (!fs::exists(kFakeTime) && ci) FAIL() << "CI is set and libfaketime is missing: " << kFakeTime;
        if (!fs::exists(kFakeTime)) GTEST_SKIP() << "no libfaketime to start the game at a chosen time";
        scratch = kBuild / "tests" / "window-voyage" /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        // Logs left by an earlier run would otherwise be counted by logs(), and the tests expect
        // exact numbers of them.
        fs::remove_all(scratch);
        fs::create_directories(scratch / "player");
    }

    // May dereference without a check, since SetUp lets no test body run without a session.
    const XSession& x() const { return *session; }
    fs::path playerDir() const { return scratch / "player" / "brinemark"; }
    fs::path voyagesDir() const { return playerDir() / "voyages"; }

    // The window, started at this time of day (the random numbers follow its seconds).
    Child startWindow(const std::vector<std::string>& options, const std::string& clock,
                      const std::string& output = "game.log") const {
        std::vector<std::string> argv = {(kBuild / "brinemark").string(), "--data-dir",
                                         testing_x::dataFilesOnly(kBuild).string()};
        argv.insert(argv.end(), options.begin(), options.end());
        auto env = x().environment();
        env.push_back("XDG_DATA_HOME=" + (scratch / "player").string());
        env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
        env.push_back("BRINEMARK_DATA_DIR=");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("LD_PRELOAD=" + kFakeTime.string());
        env.push_back("FAKETIME=2026-12-24 " + clock);
        env.push_back("DONT_FAKE_MONOTONIC=1");
        // A sanitizer build lets the clock's library come first; the drivers' leaks are not ours.
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
        return Child(argv, env, scratch / output);
    }

    // Types the keys at once, in order.
    void type(const std::vector<std::string>& keys) const {
        std::vector<std::string> names;
        auto flush = [&] {
            if (names.empty()) return;
            std::vector<std::string> argv = {"xdotool", "key", "--delay", "25"};
            argv.insert(argv.end(), names.begin(), names.end());
            ASSERT_TRUE(testing_x::runTool(argv, x().environment()));
            names.clear();
        };
        for (const std::string& k : keys) {
            if (k.rfind("type:", 0) == 0) {
                flush();
                ASSERT_TRUE(x().type(k.substr(5)));
            } else {
                names.push_back(k);
            }
        }
        flush();
    }

    // Types the bursts into the window, the first once the game has come to rest on the `logged`
    // keys its log holds already; `logged` counts on with every key typed.
    void send(const std::string& window, const std::vector<Burst>& bursts, size_t& logged) const {
        bool waitForRest = true;
        for (const Burst& burst : bursts) {
            if (waitForRest) {
                ASSERT_TRUE(atRest(window, logged));
            }
            type(burst.keys);
            if (HasFatalFailure()) return;
            logged += keysIn(burst);
            waitForRest = !burst.pause;
            if (burst.pause) std::this_thread::sleep_for(*burst.pause);
        }
    }

    // The window's picture once the game is at rest: its newest log holds at least `keys` keys,
    // and the window shows the screen that the headless runner comes to when it plays the log as
    // written so far, which is where the game next waits for a key after the last one. Then the
    // game waits for the player, and a log closed now ends on that screen. A window that never
    // gets there in the time fails the test, its picture and the replay's kept.
    std::optional<Picture> atRest(const std::string& window, size_t keys,
                                  std::chrono::seconds timeout = 60s) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string replayed;
        Replayed expected;
        std::optional<Picture> last;
        int differing = -1;
        size_t logged = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto found = logs();
            std::string text = found.empty() ? std::string() : fileText(found.back());
            text.erase(text.rfind('\n') + 1);  // a line still being written is not read
            logged = keyLines(text);
            if (!text.empty() && logged >= keys) {
                if (text != replayed) {
                    std::ofstream(scratch / "so-far.voyage", std::ios::binary) << text;
                    expected = headlessReplay(scratch / "so-far.voyage");
                    replayed = text;
                }
                if (const auto shot = x().capture(window, scratch))
                    if ((last = gameArea(*shot)) && (differing = differences(*last, expected.screen)) == 0)
                        return last;
            }
            std::this_thread::sleep_for(100ms);
        }
        if (last) testing_x::writePng(scratch / "window.png", *last);
        ADD_FAILURE() << "the window did not come to rest on " << keys << " keys (its log holds " << logged
                      << "): " << differing << " pixels differ from the replay of its log so far, in "
                      << scratch / "headless.png"
                      << " beside " << scratch / "window.png"
                      << "; the replay said " << expected.state;
        return std::nullopt;
    }

    // The headless runner's screen for a key script typed at the game's key waits, started at the
    // window's clock (for a game that keeps no log).
    Picture headlessScreen(const std::string& keys, const std::string& clock) const {
        const fs::path dir = scratch / "headless";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
        const fs::path png = scratch / "headless.png";
        fs::remove(png);
        // A few polls with nothing typed let the game come to rest where it waits for the next key.
        testing_x::runProgram(
            {(kBuild / "brinemark-headless").string(), "--dir", dir.string(), "--model", "FF", "--clock",
             clock, "--keys", keys + "{none}{none}{none}", "--png", png.string()},
            {});
        return testing_x::readPng(png).value_or(Picture{});
    }

    // Waits until the window shows the picture.
    ::testing::AssertionResult showsWithin(const std::string& window, const Picture& expected,
                                           std::chrono::seconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Stays at -1 if no game area was ever captured, which the failure message then shows in
        // place of a count.
        int differing = -1;
        std::optional<Picture> last;
        while (std::chrono::steady_clock::now() < deadline) {
            // The conditions assign as they test: last takes the newest game area, or becomes
            // empty, and differing is worked out only when there is one. The last picture is thus
            // at hand for the failure report.
            if (const auto shot = x().capture(window, scratch))
                if ((last = gameArea(*shot)) && (differing = differences(*last, expected)) == 0)
                    return testing::AssertionSuccess();
            std::this_thread::sleep_for(150ms);
        }
        if (last) testing_x::writePng(scratch / "window.png", *last);
        testing_x::writePng(scratch / "expected.png", expected);
        return testing::AssertionFailure() << differing << " pixels differ (pictures in " << scratch << ")";
    }

    std::vector<fs::path> logs() const {
        std::vector<fs::path> found;
        // With an error code the iterator over a missing directory is simply empty, where the
        // other form would throw; a player without voyages gives an empty list.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(voyagesDir(), error))
            if (entry.path().extension() == ".voyage") found.push_back(entry.path());
        // Directory order is not defined. The tests rely on the names sorting by the time of the
        // start, so that found[1] is the log of the game started later.
        std::sort(found.begin(), found.end());
        return found;
    }

    struct Replayed {
        Picture screen;
        std::vector<uint8_t> record;
        std::string state;
        // Keeps this value when the runner could not be run at all, so the caller's check for 0
        // fails.
        int status = -1;
    };
    // The log played by the headless runner in a directory of its own.
    Replayed headlessReplay(const fs::path& log) const {
        const fs::path dir = scratch / "headless";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
        const fs::path png = scratch / "headless.png";
        const fs::path record = scratch / "headless-rec.dat";
        fs::remove(record);
        const auto run = testing_x::runProgram(
            {(kBuild / "brinemark-headless").string(), "--dir", dir.string(), "--voyage", log.string(),
             "--state", "--png", png.string(), "--record-out", record.string()},
            {}, 60s, true);
        Replayed r;
        if (!run) return r;
        r.status = run->status;
        r.state = run->output;
        r.screen = testing_x::readPng(png).value_or(Picture{});
        r.record = fileBytes(record);
        EXPECT_FALSE(fs::exists(dir / "rec.dat")) << "a replay wrote into its --dir";
        return r;
    }

    static inline std::optional<XSession> session;
    static inline std::string reason;
    fs::path scratch;
};

// Waits until the window's title is one of `titles`; the title as last read.
std::string titleOnceItIs(const XSession& x, const std::string& window,
                          const std::vector<std::string>& titles) {
    std::string name;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
        name = x.windowName(window).value_or("");
        if (std::find(titles.begin(), titles.end(), name) != titles.end()) break;
    }
    return name;
}

struct WindowVoyage {
    const char* name;
    const char* clock;
    std::vector<Burst> bursts;
};

const Burst kToChart[] = {{{"space"}}, {{"0"}}, {{"space"}}, {{"type:Ida", "Return"}}, {{"space"}}};

std::vector<Burst> fromChart(std::vector<Burst> more, bool soundOn = false) {
    std::vector<Burst> bursts(std::begin(kToChart), std::end(kToChart));
    // Index 1 is the sound answer in kToChart, so a burst put in before it would need a new index
    // here.
    if (soundOn) bursts[1].keys = {"1"};
    bursts.insert(bursts.end(), more.begin(), more.end());
    return bursts;
}

const std::vector<WindowVoyage>& windowVoyages() {
    static const std::vector<WindowVoyage> voyages = {
        // With sound on the title picture plays its music: the name is typed ahead into it, F2 and F1
        // come in the middle of the tune. Each key but the first comes at its moment.
        {"KeysTypedAheadIntoTheTitleMusicF1AndF2InTunes",
         "10:00:07",
         {{{"space"}},
          {{"1"}, 100ms},
          {{"space", "F2", "F2"}, 300ms},
          {{"F1"}, 1500ms},
          {{"3"}, 800ms},
          {{"x"}, 800ms},
          {{"space"}, 1500ms},
          {{"type:Bo", "Return"}, 300ms},
          {{"space", "6", "6"}, 1500ms},
          {{"F2", "6", "F2", "6"}}}},
        // Into the harbour of Kalundborg, steered through its mouth (F2 during the steps), then the
        // port's menu: men hired, the help library opened from it.
        {"AHarbourEntryAndThePort", "10:00:02",
         fromChart({{{"1"}},
                    {{"2"}},
                    {{"3"}},
                    {{"6"}},
                    {{"space"}},
                    {{"4"}, 400ms},
                    {{"6"}, 2000ms},
                    {{"F2"}},
                    {{"1"}},
                    {{"type:10", "Return"}},
                    {{"F1"}},
                    {{"x"}}})},
        // A man o'war sighted at the first move: attacked, shot at, F2 and F1 in the battle.
        {"ABattle", "10:00:07",
         fromChart({{{"6"}},
                    {{"a"}},
                    {{"s"}},
                    {{"8", "8", "f"}, 2000ms},
                    {{"F2"}, 300ms},
                    {{"2", "f"}, 2000ms},
                    {{"F1"}},
                    {{"5"}},
                    {{"x"}},
                    {{"f"}}},
                   true)},
    };
    return voyages;
}

// A game is named by its name, in the test's name and in its messages.
void PrintTo(const WindowVoyage& voyage, std::ostream* out) {
    *out << voyage.name;
}

// One game of the table above each.
class VoyageWindowGame : public VoyageWindow, public testing::WithParamInterface<WindowVoyage> {};

TEST_P(VoyageWindowGame, TheLogOfAWindowPlayedGameEndsOnTheWindowsLastScreenAndRecord) {
    const WindowVoyage& v = GetParam();
    Child game = startWindow({}, v.clock);
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    size_t logged = 0;
    ASSERT_NO_FATAL_FAILURE(send(*window, v.bursts, logged));
    const auto last = atRest(*window, logged);
    ASSERT_TRUE(last) << "the window never came to rest";
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    EXPECT_NE(fileText(scratch / "game.log").find("brinemark --resume"), std::string::npos);

    const auto found = logs();
    ASSERT_EQ(found.size(), 1u);
    const Replayed replayed = headlessReplay(found[0]);
    EXPECT_EQ(replayed.status, 0) << replayed.state;
    // Both pictures are kept beside the test's log.
    testing_x::writePng(scratch / "last-window.png", *last);
    fs::copy_file(scratch / "headless.png", scratch / "last-headless.png",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(differences(replayed.screen, *last), 0)
        << "the replay's screen differs (pictures in " << scratch << ")";
    EXPECT_EQ(replayed.record, fileBytes(playerDir() / "rec.dat"));
}

INSTANTIATE_TEST_SUITE_P(VoyageWindow, VoyageWindowGame, testing::ValuesIn(windowVoyages()),
                         [](const testing::TestParamInfo<WindowVoyage>& game) { return game.param.name; });

TEST_F(VoyageWindow, AWindowKilledInTheMiddleOfAVoyageIsContinuedWhereItWas) {
    Child game = startWindow({}, "10:00:07");
    auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    size_t logged = 0;
    ASSERT_NO_FATAL_FAILURE(send(*window, fromChart({{{"6"}}, {{"f"}}, {{"9", "9"}}}), logged));
    const auto before = atRest(*window, logged);
    ASSERT_TRUE(before);
    kill(game.pid(), SIGKILL);
    game.waitForExit(10s);

    Child resumed = startWindow({"--resume"}, "17:45:00", "resumed.log");
    window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window for --resume: " << fileText(scratch / "resumed.log");
    ASSERT_TRUE(showsWithin(*window, *before, 20s));
    // The game goes on, and its new log holds the whole voyage.
    ASSERT_TRUE(x().focus(*window));
    ASSERT_NO_FATAL_FAILURE(send(*window, {{{"3"}}}, logged));
    const auto after = atRest(*window, logged);
    ASSERT_TRUE(after);
    EXPECT_NE(differences(*after, *before), 0);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(resumed.waitForExit(10s), std::optional<int>(0));
    const auto found = logs();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(differences(headlessReplay(found[1]).screen, *after), 0);
}

TEST_F(VoyageWindow, APausedHarbourEntryStandsStillAndItsLogPlaysTheSameVoyage) {
    // Into the harbour of Kalundborg, steered through its mouth as AHarbourEntryAndThePort is; in
    // the middle of its steps the window is paused, twice, and goes on as if nothing had been.
    Child game = startWindow({}, "10:00:02");
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    size_t logged = 0;
    ASSERT_NO_FATAL_FAILURE(
        send(*window, fromChart({{{"1"}}, {{"2"}}, {{"3"}}, {{"6"}}, {{"space"}}, {{"4"}, 300ms}}), logged));
    for (const char* goOn : {"Pause", "space"}) {
        SCOPED_TRACE(goOn);
        ASSERT_TRUE(x().key("Pause"));
        EXPECT_EQ(titleOnceItIs(x(), *window, {"Brinemark - paused (any key goes on)"}),
                  "Brinemark - paused (any key goes on)");
        // The ship moves on every three quarters of a second; paused, nothing moves.
        const auto before = x().capture(*window, scratch);
        std::this_thread::sleep_for(2s);
        const auto after = x().capture(*window, scratch);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(differences(*gameArea(*before), *gameArea(*after)), 0) << "the harbour moved while paused";
        ASSERT_TRUE(x().key(goOn));
        EXPECT_EQ(titleOnceItIs(x(), *window, {"Brinemark"}), "Brinemark");
    }
    // On through the harbour's steps as if nothing had been: the next keys in the middle of them.
    ASSERT_NO_FATAL_FAILURE(type({"6"}));
    std::this_thread::sleep_for(2000ms);
    ASSERT_NO_FATAL_FAILURE(type({"F2"}));
    logged += 2;
    ASSERT_NO_FATAL_FAILURE(send(*window, {{{"1"}}}, logged));
    const auto last = atRest(*window, logged);
    ASSERT_TRUE(last);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    // The log holds the game's keys alone, and plays the voyage to the window's last screen.
    const auto found = logs();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(keyLines(fileText(found[0])), logged);
    const Replayed replayed = headlessReplay(found[0]);
    EXPECT_EQ(replayed.status, 0) << replayed.state;
    EXPECT_EQ(differences(replayed.screen, *last), 0)
        << "the replay's screen differs (pictures in " << scratch << ")";
}

// A window closed at the title holds no time of day: continued, the game reads the clock when it
// first asks for it, as a new game does, and the log that goes on keeps that time.
TEST_F(VoyageWindow, AVoyageLeftAtTheTitleIsContinuedWithTheClockOfItsFirstQuestion) {
    Child game = startWindow({}, "10:00:07");
    auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(atRest(*window, 0));
    ASSERT_TRUE(x().requestClose(*window));
    game.waitForExit(10s);
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_EQ(fileText(logs()[0]).find("clock"), std::string::npos);

    Child resumed = startWindow({"--resume", "1"}, "17:45:00", "resumed.log");
    window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window for --resume 1: " << fileText(scratch / "resumed.log");
    ASSERT_TRUE(x().focus(*window));
    size_t logged = 0;
    ASSERT_NO_FATAL_FAILURE(send(*window, fromChart({}), logged));
    ASSERT_TRUE(atRest(*window, logged));
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(resumed.waitForExit(10s), std::optional<int>(0));
    const auto found = logs();
    ASSERT_EQ(found.size(), 2u);
    const std::string text = fileText(found[1]);
    EXPECT_NE(text.find("\nclock 17:45:0"), std::string::npos) << text;
    EXPECT_NE(text.find("continues " + found[0].filename().string()), std::string::npos) << text;
}

TEST_F(VoyageWindow, WithoutRoomForItsLogTheGamePlaysOnAndSaysWhyOnce) {
    // The voyages directory cannot be made: a file stands where it would be.
    fs::create_directories(playerDir());
    std::ofstream(voyagesDir()) << "in the way";
    Child game = startWindow({}, "10:00:07");
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    // With no log to say where the game stands, each key waits for the headless runner's screen of
    // the keys so far: the game plays on to the chart and its first move.
    const struct {
        std::vector<std::string> keys;
        std::string script;
    } steps[] = {{{}, ""},
                 {{"space"}, " "},
                 {{"0"}, "0"},
                 {{"space"}, " "},
                 {{"type:Ida", "Return"}, "Ida{Enter}"},
                 {{"space"}, " "},
                 {{"6"}, "6"}};
    std::string script;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.script);
        ASSERT_NO_FATAL_FAILURE(type(step.keys));
        script += step.script;
        ASSERT_TRUE(showsWithin(*window, headlessScreen(script, "10:00:07"), 30s));
    }
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    const std::string said = fileText(scratch / "game.log");
    EXPECT_EQ(said.find("no voyage log is kept"), said.rfind("no voyage log is kept")) << said;
    EXPECT_NE(said.find("no voyage log is kept"), std::string::npos) << said;
    EXPECT_EQ(said.find("--resume"), std::string::npos) << said;
    EXPECT_EQ(fileText(voyagesDir()), "in the way");
    EXPECT_TRUE(fs::exists(playerDir() / "rec.dat"));
}

TEST_F(VoyageWindow, AVoyageIsWatchedAtTheSpeedAskedForAndTheHelmTaken) {
    Child game = startWindow({}, "10:00:07");
    auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    size_t logged = 0;
    ASSERT_NO_FATAL_FAILURE(send(*window, fromChart({{{"6"}}, {{"f"}}}), logged));
    ASSERT_TRUE(atRest(*window, logged));
    ASSERT_TRUE(x().requestClose(*window));
    game.waitForExit(10s);
    const auto found = logs();
    ASSERT_EQ(found.size(), 1u);

    Child watch = startWindow({"--replay", found[0].string()}, "18:00:00", "watch.log");
    window = x().findWindow("Brinemark - replay 1x", 20s);
    ASSERT_TRUE(window) << "no replay window: " << fileText(scratch / "watch.log");
    ASSERT_TRUE(x().focus(*window));
    const struct {
        const char* key;
        const char* title;
    } steps[] = {
        {"plus", "Brinemark - replay 2x"},          {"plus", "Brinemark - replay 4x"},
        {"space", "Brinemark - replay 4x, paused"}, {"space", "Brinemark - replay 4x"},
        {"minus", "Brinemark - replay 2x"},         {"plus", "Brinemark - replay 4x"},
        {"plus", "Brinemark - replay 8x"},          {"plus", "Brinemark - replay fastest"},
    };
    // The replay may reach the end of this short voyage before the keys are all in.
    const std::string ended = "Brinemark - replay ended: Enter takes the helm, Esc closes";
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(x().key(step.key));
        const std::string title = titleOnceItIs(x(), *window, {step.title, ended});
        EXPECT_TRUE(title == step.title || title == ended) << title;
    }
    // At its end the replay shows the voyage's last screen, even at the fastest, and waits for
    // the player's choice: a key of the game changes nothing, Enter takes the helm.
    EXPECT_EQ(titleOnceItIs(x(), *window, {ended}), ended);
    EXPECT_TRUE(showsWithin(*window, headlessReplay(found[0]).screen, 20s));
    ASSERT_TRUE(x().key("6"));
    ASSERT_TRUE(x().key("plus"));
    EXPECT_EQ(titleOnceItIs(x(), *window, {ended}), ended);
    ASSERT_TRUE(x().key("Return"));
    EXPECT_EQ(titleOnceItIs(x(), *window, {"Brinemark"}), "Brinemark");
    ASSERT_NO_FATAL_FAILURE(send(*window, {{{"9"}}}, logged));
    const auto played = atRest(*window, logged);
    ASSERT_TRUE(played);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(watch.waitForExit(10s), std::optional<int>(0));
    const auto after = logs();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(differences(headlessReplay(after[1]).screen, *played), 0);
}

// The times of a log's keys, in milliseconds (the fourth word of a key line).
std::vector<long> keyTimes(const std::string& text) {
    std::vector<long> times;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        std::istringstream words(line);
        std::string step, character, scan;
        long millis = -1;
        if (words >> step >> character >> scan >> millis) times.push_back(millis);
    }
    return times;
}

// A voyage played slowly, a long moment before each key, is watched left alone: it goes on by its
// own time (the window gets no events), as long as it was played at 1x and an eighth of that at
// 8x; at its end Esc closes the window.
TEST_F(VoyageWindow, AWatchedVoyageIsPacedByItsOwnTimeAtEverySpeed) {
    Child game = startWindow({}, "10:00:07");
    auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    size_t logged = 0;
    for (const Burst& burst : fromChart({{{"6"}}, {{"6"}}})) {
        ASSERT_TRUE(atRest(*window, logged));
        std::this_thread::sleep_for(1200ms);
        ASSERT_NO_FATAL_FAILURE(type(burst.keys));
        logged += keysIn(burst);
    }
    ASSERT_TRUE(atRest(*window, logged));
    ASSERT_TRUE(x().requestClose(*window));
    game.waitForExit(10s);
    const auto found = logs();
    ASSERT_EQ(found.size(), 1u);
    const std::vector<long> times = keyTimes(fileText(found[0]));
    ASSERT_EQ(times.size(), logged);
    ASSERT_GE(times.front(), 0);
    const auto span = std::chrono::milliseconds(times.back() - times.front());
    ASSERT_GE(span, 6 * 1200ms);  // seven bursts, a long moment before each

    const std::string ended = "Brinemark - replay ended: Enter takes the helm, Esc closes";
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "8x" : "1x");
        Child watch = startWindow({"--replay", found[0].string()}, "18:00:00", "watch.log");
        window = x().findWindow("Brinemark - replay 1x", 20s);
        ASSERT_TRUE(window) << "no replay window: " << fileText(scratch / "watch.log");
        const auto start = std::chrono::steady_clock::now();
        if (fast) {
            ASSERT_TRUE(x().focus(*window));
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(x().key("plus"));
            EXPECT_EQ(titleOnceItIs(x(), *window, {"Brinemark - replay 8x"}), "Brinemark - replay 8x");
        }
        std::string title;
        while (std::chrono::steady_clock::now() - start < 120s && title != ended) {
            title = x().windowName(*window).value_or("");
            std::this_thread::sleep_for(50ms);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(title, ended);
        if (fast) {
            EXPECT_LT(took, span) << "an eighth of the voyage's time took as long as all of it";
        } else {
            EXPECT_GE(took, span * 8 / 10) << "the replay ran ahead of the voyage's own time";
        }
        ASSERT_TRUE(x().focus(*window));
        ASSERT_TRUE(x().key("Escape"));
        EXPECT_EQ(watch.waitForExit(10s), std::optional<int>(0));
    }
}

// The list of voyages (Alt+V) is drawn over the picture by the window: the game stands still
// under it, keys typed into it never reach the game or its log, and Esc brings back the game
// exactly as it was, to play on.
TEST_F(VoyageWindow, TheListOfVoyagesLeavesTheGameAsItWas) {
    Child game = startWindow({}, "10:00:07");
    auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    size_t logged = 0;
    ASSERT_NO_FATAL_FAILURE(send(*window, fromChart({{{"6"}}}), logged));
    const auto before = atRest(*window, logged);
    ASSERT_TRUE(before);
    const std::string logBefore = fileText(logs().back());
    ASSERT_TRUE(x().key("alt+v"));
    bool listed = false;
    for (const auto deadline = std::chrono::steady_clock::now() + 20s;
         !listed && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
        if (const auto shot = x().capture(*window, scratch))
            if (const auto area = gameArea(*shot)) listed = differences(*area, *before) > 1000;
    ASSERT_TRUE(listed) << "the list was not drawn";
    if (const auto shot = x().capture(*window, scratch)) testing_x::writePng(scratch / "list.png", *shot);
    ASSERT_TRUE(x().key("Down"));
    ASSERT_TRUE(x().key("6"));
    ASSERT_TRUE(x().key("Up"));
    ASSERT_TRUE(x().key("Escape"));
    EXPECT_TRUE(showsWithin(*window, *before, 20s));
    EXPECT_EQ(fileText(logs().back()), logBefore);
    // The game plays on from where it stood.
    ASSERT_NO_FATAL_FAILURE(send(*window, {{{"3"}}}, logged));
    const auto played = atRest(*window, logged);
    ASSERT_TRUE(played);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    const fs::path first = logs().back();

    // In a new game the list shows the game being played first, which it does not offer, then
    // the voyage left unfinished: Enter continues it in a new log, on the screen it was left at.
    Child again = startWindow({}, "11:00:00", "again.log");
    window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    ASSERT_TRUE(x().key("alt+v"));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(x().key("Return"));  // the game being played: nothing happens
    ASSERT_TRUE(x().key("Down"));
    ASSERT_TRUE(x().key("Return"));
    EXPECT_TRUE(showsWithin(*window, *played, 20s));
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(again.waitForExit(10s), std::optional<int>(0));
    const auto found = logs();
    ASSERT_EQ(found.size(), 3u);  // the first voyage, the new game's, the continuation
    size_t continuations = 0;
    for (const fs::path& log : found) {
        if (fileText(log).find("continues " + first.filename().string()) == std::string::npos) continue;
        ++continuations;
        EXPECT_EQ(differences(headlessReplay(log).screen, *played), 0);
    }
    EXPECT_EQ(continuations, 1u);
}

// A log that takes long to catch up with (every key as many steps after the one before as a log
// may ask for) says how far it is in the title, and Esc stops it without writing anything.
TEST_F(VoyageWindow, ALongCatchUpShowsHowFarItIsAndEscStopsIt) {
    Child game = startWindow({}, "10:00:07");
    auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(atRest(*window, 0));
    ASSERT_TRUE(x().requestClose(*window));
    game.waitForExit(10s);
    ASSERT_EQ(logs().size(), 1u);
    // Its head, with a time of day, and 8,000 keys at the step bound.
    std::string log = fileText(logs()[0]);
    log.erase(log.find("closed"));
    log.replace(log.find("number 1"), 8, "number 2");
    log += "clock 10:00:07\n";
    for (uint64_t i = 1; i <= 8000; ++i) log += std::to_string(i * kVoyageStepsBetweenKeys) + " 38 09\n";
    log += "closed " + std::to_string(8001 * kVoyageStepsBetweenKeys) + "\n";
    std::ofstream(voyagesDir() / "20261224-100100.voyage", std::ios::binary) << log;

    Child resumed = startWindow({"--resume", "1"}, "17:45:00", "resumed.log");
    window = x().findWindow("Brinemark - catching up.*", 20s);
    ASSERT_TRUE(window) << "no window for --resume 1: " << fileText(scratch / "resumed.log");
    std::string title;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         title.find("% (Esc stops)") == std::string::npos && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms))
        title = x().windowName(*window).value_or("");
    EXPECT_EQ(title.rfind("Brinemark - catching up ", 0), 0u) << title;
    EXPECT_NE(title.find("% (Esc stops)"), std::string::npos) << title;
    ASSERT_TRUE(x().focus(*window));
    ASSERT_TRUE(x().key("Escape"));
    EXPECT_EQ(resumed.waitForExit(20s), std::optional<int>(0));
    EXPECT_EQ(logs().size(), 2u);  // nothing was written
}

TEST(VoyageLogFile, ALogThatCannotBePlayedIsRefusedWithItsReasonAndStatus1AndKeptAsItIs) {
    const fs::path dir = kBuild / "tests" / "voyage-refused";
    fs::remove_all(dir);
    fs::create_directories(dir / "player" / "brinemark" / "voyages");
    for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
    const std::string head =
        "brinemark voyage 1\nedition 1-0000000000000000\nclock 10:00:00\nmodel FF\nrecord none\n";
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"torn in its head", "brinemark voyage 1\nedit", "head is incomplete"},
        {"an unknown version", "brinemark voyage 7\nedition x\n",
         "version \"7\", which this edition cannot read"},
        {"another edition", head + "12 36 00\n", "another edition of the game"},
        {"a broken line", head + "12 36 00\n1 2 3 4\n13 36 00\n", "line 7: not a key"},
    };
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir / "player").string(),
                                          "DISPLAY=", "WAYLAND_DISPLAY="};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path log = dir / "player" / "brinemark" / "voyages" / "20261224-100000.voyage";
        std::ofstream(log, std::ios::binary) << c.text;
        const auto headless = testing_x::runProgram({(kBuild / "brinemark-headless").string(), "--dir",
                                                     dir.string(), "--voyage", log.string(), "--screen"},
                                                    env, 20s, true);
        ASSERT_TRUE(headless);
        EXPECT_EQ(headless->status, 1);
        EXPECT_NE(headless->output.find(c.message), std::string::npos) << headless->output;
        if (c.message != "another edition of the game") {  // the window finds out only once it has opened
            // Named on the command line, the log is refused; --resume passes it over with the reason.
            for (const std::vector<std::string>& options :
                 {std::vector<std::string>{"--replay", log.string()},
                  std::vector<std::string>{"--resume", "1"}}) {
                std::vector<std::string> argv = {(kBuild / "brinemark").string()};
                argv.insert(argv.end(), options.begin(), options.end());
                const auto window = testing_x::runProgram(argv, env, 20s, true);
                ASSERT_TRUE(window);
                EXPECT_EQ(window->status, 1);
                EXPECT_NE(window->output.find(c.message), std::string::npos) << window->output;
            }
        }
        EXPECT_EQ(fileText(log), c.text);
    }
    // With nothing to continue, --resume begins a new voyage and says so (here without a display,
    // so the window does not open).
    std::ofstream(dir / "player" / "brinemark" / "voyages" / "20261224-100000.voyage", std::ios::binary)
        << "brinemark voyage 7\nedition x\n";
    const auto none = testing_x::runProgram({(kBuild / "brinemark").string(), "--resume"}, env, 20s, true);
    ASSERT_TRUE(none);
    EXPECT_NE(none->output.find("20261224-100000.voyage is passed over: a voyage log of version \"7\""),
              std::string::npos)
        << none->output;
    EXPECT_NE(none->output.find("No unfinished voyage to continue: a new voyage begins."), std::string::npos)
        << none->output;
}

// The voyages of a directory, listed and named by number: newest first by what their logs say,
// whatever their names, and --replay N and --resume N take the voyage of that number.
TEST(VoyageLogFile, TheVoyagesAreListedNewestFirstAndTakenByTheirNumbers) {
    const fs::path dir = kBuild / "tests" / "voyage-list";
    fs::remove_all(dir);
    const fs::path voyages = dir / "player" / "brinemark" / "voyages";
    fs::create_directories(voyages);
    for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
    // Ann's voyage was played after Tom's, though the clock had gone back: its number is higher.
    const struct {
        const char* name;
        const char* captain;
        int number;
        const char* end;  // the keys that end it
    } played[] = {{"20261224-100000.voyage", "Tom", 4, "6"},
                  {"20261224-090000.voyage", "Ann", 5, "{Esc}xAnn{Enter}x"}};
    for (const auto& p : played) {
        const fs::path log = dir / "written.voyage";
        ASSERT_TRUE(testing_x::runProgram(
            {(kBuild / "brinemark-headless").string(), "--dir", dir.string(), "--clock", "10:00:07", "--keys",
             std::string("{Enter}0{Enter}") + p.captain + "{Enter}{Enter}" + p.end, "--write-voyage",
             log.string()},
            {}, 60s, true));
        std::string text = fileText(log);
        text.insert(text.find("model"), "number " + std::to_string(p.number) + "\n");
        std::ofstream(voyages / p.name, std::ios::binary) << text;
        fs::remove(dir / "rec.dat");
    }
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir / "player").string(),
                                          "DISPLAY=", "WAYLAND_DISPLAY="};
    const auto listed = testing_x::runProgram(
        {(kBuild / "brinemark").string(), "--data-dir", dir.string(), "--voyages"}, env, 60s, true);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 0);
    const std::string& table = listed->output;
    const size_t ann = table.find("\n  1  2026-12-24 09:00");
    const size_t tom = table.find("\n  2  2026-12-24 10:00");
    ASSERT_NE(ann, std::string::npos) << table;
    ASSERT_NE(tom, std::string::npos) << table;
    EXPECT_NE(table.find("Ann                   seaman", ann), std::string::npos) << table;
    EXPECT_NE(table.find("finished: ", ann), std::string::npos) << table;
    EXPECT_NE(table.find("unfinished", tom), std::string::npos) << table;
    // The numbers name the voyages (the window cannot open here, after saying which it plays).
    const struct {
        std::vector<std::string> options;
        std::string said;
    } named[] = {
        {{"--replay", "1"}, "watching the voyage of " + (voyages / "20261224-090000.voyage").string()},
        {{"--resume", "2"}, "continuing the voyage of " + (voyages / "20261224-100000.voyage").string()},
        {{"--resume"}, "Continuing the voyage of " + (voyages / "20261224-100000.voyage").string()},
        {{"--resume", "1"}, "finished and cannot be continued"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.said);
        std::vector<std::string> argv = {(kBuild / "brinemark").string(), "--data-dir", dir.string()};
        argv.insert(argv.end(), n.options.begin(), n.options.end());
        const auto run = testing_x::runProgram(argv, env, 60s, true);
        ASSERT_TRUE(run);
        EXPECT_NE(run->output.find(n.said), std::string::npos) << run->output;
    }
}

}  // namespace
}  // namespace bm
