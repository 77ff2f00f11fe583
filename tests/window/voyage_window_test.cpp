// Voyage logs of real windows: games typed into the window on a private X display (keys typed
// ahead, F1 and F2 in the middle of pauses and tunes, a harbour entry, a battle, the port), whose
// logs, played by brinemark-headless --voyage, end on the window's last screen and record; a
// window killed in the middle of a voyage, continued with --resume; a voyage watched with --replay.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "game/data_files.h"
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

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fileText(const fs::path& path) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Keys sent as one burst (xdotool names; "type:" and a text types it), then a rest.
struct Burst {
    std::vector<std::string> keys;
    std::chrono::milliseconds rest = 600ms;
};

class VoyageWindow : public testing::Test {
  protected:
    static void SetUpTestSuite() { session = XSession::start(reason); }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override {
        // On a developer's machine without Xvfb or libfaketime the voyage is not tested; in CI it must be.
        const bool ci = std::getenv("CI") != nullptr;
        if (!session && ci) FAIL() << "CI is set and Xvfb cannot start: " << reason;
        if (!session) GTEST_SKIP() << "no X display for the window: " << reason;
        if (!fs::exists(kFakeTime) && ci) FAIL() << "CI is set and libfaketime is missing: " << kFakeTime;
        if (!fs::exists(kFakeTime)) GTEST_SKIP() << "no libfaketime to start the game at a chosen time";
        scratch = kBuild / "tests" / "window-voyage" /
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(scratch);
        fs::create_directories(scratch / "player");
    }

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
        env.push_back("BRINEMARK_DATA_DIR=");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("LD_PRELOAD=" + kFakeTime.string());
        env.push_back("FAKETIME=2026-12-24 " + clock);
        env.push_back("DONT_FAKE_MONOTONIC=1");
        // A sanitizer build lets the clock's library come first; the drivers' leaks are not ours.
        env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
        return Child(argv, env, scratch / output);
    }

    void send(const std::vector<Burst>& bursts) const {
        for (const Burst& burst : bursts) {
            std::vector<std::string> names;
            auto flush = [&] {
                if (names.empty()) return;
                std::vector<std::string> argv = {"xdotool", "key", "--delay", "25"};
                argv.insert(argv.end(), names.begin(), names.end());
                ASSERT_TRUE(testing_x::runTool(argv, x().environment()));
                names.clear();
            };
            for (const std::string& k : burst.keys) {
                if (k.rfind("type:", 0) == 0) {
                    flush();
                    ASSERT_TRUE(x().type(k.substr(5)));
                } else {
                    names.push_back(k);
                }
            }
            flush();
            std::this_thread::sleep_for(burst.rest);
        }
    }

    // The window's picture once it has stayed the same for a moment.
    std::optional<Picture> settledPicture(const std::string& window) const {
        std::optional<Picture> last;
        for (int tries = 0; tries < 40; ++tries) {
            std::this_thread::sleep_for(250ms);
            const auto shot = x().capture(window, scratch);
            auto area = shot ? gameArea(*shot) : std::nullopt;
            if (area && last && differences(*area, *last) == 0) return area;
            last = area;
        }
        return std::nullopt;
    }

    // Waits until the window shows the picture.
    ::testing::AssertionResult showsWithin(const std::string& window, const Picture& expected,
                                           std::chrono::seconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int differing = -1;
        std::optional<Picture> last;
        while (std::chrono::steady_clock::now() < deadline) {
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
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(voyagesDir(), error))
            if (entry.path().extension() == ".voyage") found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    struct Replayed {
        Picture screen;
        std::vector<uint8_t> record;
        std::string state;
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

struct WindowVoyage {
    const char* what;
    const char* clock;
    std::vector<Burst> bursts;
};

const Burst kToChart[] = {
    {{"space"}}, {{"0"}}, {{"space"}, 1500ms}, {{"type:Ida", "Return"}}, {{"space"}, 1500ms}};

std::vector<Burst> fromChart(std::vector<Burst> more, bool soundOn = false) {
    std::vector<Burst> bursts(std::begin(kToChart), std::end(kToChart));
    if (soundOn) bursts[1].keys = {"1"};
    bursts.insert(bursts.end(), more.begin(), more.end());
    return bursts;
}

const std::vector<WindowVoyage>& windowVoyages() {
    static const std::vector<WindowVoyage> voyages = {
        // With sound on the title picture plays its music: the name is typed ahead into it, F2 and
        // F1 come in the middle of the tune.
        {"keys typed ahead into the title music, F1 and F2 in tunes",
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
          {{"F2", "6", "F2", "6"}, 1500ms}}},
        // Into the harbour of Kalundborg, steered through its mouth (F2 during the steps), then the
        // port's menu: men hired, the help library opened from it.
        {"a harbour entry and the port", "10:00:02",
         fromChart({{{"1"}},
                    {{"2"}},
                    {{"3"}},
                    {{"6"}, 1500ms},
                    {{"space"}, 1500ms},
                    {{"4"}, 400ms},
                    {{"6"}, 2000ms},
                    {{"F2"}, 12000ms},
                    {{"1"}, 800ms},
                    {{"type:10", "Return"}, 1500ms},
                    {{"F1"}, 1500ms},
                    {{"x"}, 1500ms}})},
        // A man o'war sighted at the first move: attacked, shot at, F2 and F1 in the battle.
        {"a battle", "10:00:07",
         fromChart({{{"6"}, 1500ms},
                    {{"a"}, 1000ms},
                    {{"s"}, 2500ms},
                    {{"8", "8", "f"}, 2000ms},
                    {{"F2"}, 300ms},
                    {{"2", "f"}, 2000ms},
                    {{"F1"}, 1000ms},
                    {{"5"}, 600ms},
                    {{"x"}, 800ms},
                    {{"f"}, 2000ms}},
                   true)},
    };
    return voyages;
}

TEST_F(VoyageWindow, TheLogOfAWindowPlayedGameEndsOnTheWindowsLastScreenAndRecord) {
    for (const WindowVoyage& v : windowVoyages()) {
        SCOPED_TRACE(v.what);
        fs::remove_all(scratch / "player");
        Child game = startWindow({}, v.clock);
        const auto window = x().findWindow("Brinemark", 20s);
        ASSERT_TRUE(window) << "no window";
        ASSERT_TRUE(x().focus(*window));
        send(v.bursts);
        const auto last = settledPicture(*window);
        ASSERT_TRUE(last) << "the window never came to rest";
        ASSERT_TRUE(x().requestClose(*window));
        EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
        EXPECT_NE(fileText(scratch / "game.log").find("brinemark --resume"), std::string::npos);

        const auto found = logs();
        ASSERT_EQ(found.size(), 1u);
        const Replayed replayed = headlessReplay(found[0]);
        EXPECT_EQ(replayed.status, 0) << replayed.state;
        const int differing = differences(replayed.screen, *last);
        // Both pictures are kept beside the test's log, one pair for each game.
        const std::string name = std::to_string(&v - windowVoyages().data());
        testing_x::writePng(scratch / (name + "-window.png"), *last);
        fs::copy_file(scratch / "headless.png", scratch / (name + "-headless.png"),
                      fs::copy_options::overwrite_existing);
        EXPECT_EQ(differing, 0) << "the replay's screen differs (pictures in " << scratch << ")";
        EXPECT_EQ(replayed.record, fileBytes(playerDir() / "rec.dat"));
    }
}

TEST_F(VoyageWindow, AWindowKilledInTheMiddleOfAVoyageIsContinuedWhereItWas) {
    Child game = startWindow({}, "10:00:07");
    auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    send(fromChart({{{"6"}, 1500ms}, {{"f"}, 2000ms}, {{"9", "9"}, 1500ms}}));
    const auto before = settledPicture(*window);
    ASSERT_TRUE(before);
    kill(game.pid(), SIGKILL);
    game.waitForExit(10s);

    Child resumed = startWindow({"--resume"}, "17:45:00", "resumed.log");
    window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window for --resume: " << fileText(scratch / "resumed.log");
    ASSERT_TRUE(showsWithin(*window, *before, 20s));
    // The game goes on, and its new log holds the whole voyage.
    ASSERT_TRUE(x().focus(*window));
    send({{{"3"}, 1500ms}});
    const auto after = settledPicture(*window);
    ASSERT_TRUE(after);
    EXPECT_NE(differences(*after, *before), 0);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(resumed.waitForExit(10s), std::optional<int>(0));
    const auto found = logs();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(differences(headlessReplay(found[1]).screen, *after), 0);
}

TEST_F(VoyageWindow, WithoutRoomForItsLogTheGamePlaysOnAndSaysWhyOnce) {
    // The voyages directory cannot be made: a file stands where it would be.
    fs::create_directories(playerDir());
    std::ofstream(voyagesDir()) << "in the way";
    Child game = startWindow({}, "10:00:07");
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    send(fromChart({{{"6"}, 1500ms}}));
    ASSERT_TRUE(settledPicture(*window));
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
    send(fromChart({{{"6"}, 1500ms}, {{"f"}, 2000ms}}));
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
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(x().key(step.key));
        std::optional<std::string> title;
        // The fastest replay may reach the end of this short voyage at once.
        for (int tries = 0;
             tries < 40 && (title = x().windowName(*window)).value_or("").rfind(step.title, 0) != 0; ++tries)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(title.value_or("").rfind(step.title, 0), 0u) << *title;
    }
    // At its end the replay waits for the helm to be taken; then the game is the player's.
    for (int tries = 0;
         tries < 100 && x().windowName(*window).value_or("").find("ended") == std::string::npos; ++tries)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(x().windowName(*window).value_or(""),
              "Brinemark - replay fastest, ended (Enter takes the helm)");
    ASSERT_TRUE(x().key("Return"));
    for (int tries = 0; tries < 40 && x().windowName(*window) != "Brinemark"; ++tries)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(x().windowName(*window).value_or(""), "Brinemark");
    send({{{"9"}, 1500ms}});
    const auto played = settledPicture(*window);
    ASSERT_TRUE(played);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(watch.waitForExit(10s), std::optional<int>(0));
    const auto after = logs();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(differences(headlessReplay(after[1]).screen, *played), 0);
}

TEST(VoyageLogFile, ALogThatCannotBePlayedIsRefusedWithItsReasonAndStatus1AndKeptAsItIs) {
    const fs::path dir = kBuild / "tests" / "voyage-refused";
    fs::remove_all(dir);
    fs::create_directories(dir / "player" / "brinemark" / "voyages");
    for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
    const std::string head = "brinemark voyage 1\nedition 1-0000000000000000\nclock 10:00:00\nmodel FF\n";
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"torn in its head", "brinemark voyage 1\nedit", "head is incomplete"},
        {"an unknown version", "brinemark voyage 7\nedition x\n",
         "version 7, which this edition cannot read"},
        {"another edition", head + "12 36 00\n", "another edition of the game"},
        {"a broken line", head + "12 36 00\n1 2 3 4\n13 36 00\n", "line 6: not a key"},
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
            for (const std::vector<std::string>& options :
                 {std::vector<std::string>{"--replay", log.string()}, std::vector<std::string>{"--resume"}}) {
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
    fs::remove(dir / "player" / "brinemark" / "voyages" / "20261224-100000.voyage");
    const auto none = testing_x::runProgram({(kBuild / "brinemark").string(), "--resume"}, env, 20s, true);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 1);
    EXPECT_NE(none->output.find("no voyage to continue"), std::string::npos) << none->output;
}

}  // namespace
}  // namespace bm
