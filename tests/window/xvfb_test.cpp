// The real program in a real window on a private X display: keys typed as a keyboard types them,
// the window's picture scaled back to 320x200 and compared with the headless runner's screen of
// the same keys.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

class RealWindow : public testing::Test {
  protected:
    static void SetUpTestSuite() { session = XSession::start(reason); }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override {
        // On a developer's machine without Xvfb the window is not tested; in CI it must be.
        if (!session && std::getenv("CI") != nullptr) FAIL() << "CI is set and Xvfb cannot start: " << reason;
        if (!session) GTEST_SKIP() << "no X display for the window: " << reason;
        scratch =
            kBuild / "tests" / "window-xvfb" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(scratch);
        fs::create_directories(scratch / "player");
        fs::create_directories(scratch / "empty");
    }

    const XSession& x() const { return *session; }

    Child startGame(const fs::path& dataDir) const {
        return startProgram({(kBuild / "brinemark").string(), "--data-dir", dataDir.string()});
    }

    // The settings in `more` come last and win.
    Child startProgram(const std::vector<std::string>& argv,
                       const std::vector<std::string>& more = {}) const {
        auto env = x().environment();
        env.push_back("XDG_DATA_HOME=" + (scratch / "player").string());
        env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
        env.push_back("BRINEMARK_DATA_DIR=");
        env.push_back("SDL_AUDIODRIVER=dummy");  // the sound card's callback runs, silently
        env.insert(env.end(), more.begin(), more.end());
        return Child(argv, env, scratch / "game.log");
    }

    // The headless runner's screen after the keys, on a copy of the data in a directory of its own.
    Picture headlessScreen(const std::string& keys, bool withData, int& status) const {
        const fs::path dir = scratch / "headless";
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (withData)
            for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
        const fs::path png = scratch / "headless.png";
        fs::remove(png);
        // A few polls with nothing typed let the game come to rest where it waits for the next key.
        const auto run =
            testing_x::runProgram({(kBuild / "brinemark-headless").string(), "--dir", dir.string(), "--model",
                                   "FF", "--keys", keys + "{none}{none}{none}", "--png", png.string()},
                                  {});
        status = run ? run->status : -1;
        const auto picture = testing_x::readPng(png);
        return picture.value_or(Picture{});
    }

    // The headless runner's screen text after the keys, as the window copies it: each row without
    // its trailing spaces, the blank rows at the end left out.
    std::string headlessText(const std::string& keys) const {
        const fs::path dir = scratch / "headless-text";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
        const auto run =
            testing_x::runProgram({(kBuild / "brinemark-headless").string(), "--dir", dir.string(), "--model",
                                   "FF", "--keys", keys + "{none}{none}{none}", "--screen"},
                                  {});
        if (!run) return "no headless run";
        std::string text;
        std::string blankRows;
        std::istringstream rows(run->output);
        for (std::string row; std::getline(rows, row);) {
            row.erase(row.find_last_not_of(' ') + 1);
            if (row.empty()) {
                blankRows += "\n";
                continue;
            }
            text += blankRows + row + "\n";
            blankRows.clear();
        }
        return text;
    }

    // The pictures in the folder (F12's own: a Brinemark folder of the pictures folder in HOME).
    std::vector<fs::path> screenshots(const fs::path& folder) const {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".png") found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Waits until the window shows the picture; on failure both are kept beside the test's log.
    ::testing::AssertionResult showsWithin(const std::string& window, const Picture& expected,
                                           std::chrono::seconds timeout) const {
        if (expected.pixels.size() != 320 * 200) return testing::AssertionFailure() << "no headless screen";
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::optional<Picture> last;
        int differing = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto shot = x().capture(window, scratch)) {
                last = gameArea(*shot);
                if (last) {
                    differing = differences(*last, expected);
                    if (differing == 0) return testing::AssertionSuccess();
                }
            }
            std::this_thread::sleep_for(150ms);
        }
        if (last) testing_x::writePng(scratch / "window.png", *last);
        testing_x::writePng(scratch / "expected.png", expected);
        return testing::AssertionFailure()
               << differing << " pixels differ from the headless screen (pictures in " << scratch << ")";
    }

    bool titleBecomes(const std::string& window, const std::string& title,
                      std::chrono::seconds timeout) const {
        std::optional<std::string> name;
        for (auto deadline = std::chrono::steady_clock::now() + timeout;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            name = x().windowName(window);
            if (name == title) return true;
        }
        ADD_FAILURE() << "the title is \"" << name.value_or("(none)") << "\", not \"" << title << "\"";
        return false;
    }

    struct Step {
        const char* what;
        std::vector<std::string> keys;  // xdotool key names, or "type:" and a text
        std::string script;             // the same keys for the headless runner
    };

    void typeKeys(const std::vector<std::string>& keys) const {
        for (const std::string& k : keys) {
            if (k.rfind("type:", 0) == 0)
                ASSERT_TRUE(x().type(k.substr(5)));
            else
                ASSERT_TRUE(x().key(k));
        }
    }

    // Plays the steps in the window, each compared with the headless screen of the keys so far.
    void playSteps(const std::string& window, const std::vector<Step>& steps, bool withData) const {
        std::string script;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            typeKeys(step.keys);
            script += step.script;
            int status = 0;
            const Picture expected = headlessScreen(script, withData, status);
            ASSERT_TRUE(showsWithin(window, expected, 30s));
        }
    }

    static inline std::optional<XSession> session;
    static inline std::string reason;
    fs::path scratch;
};

TEST_F(RealWindow, KeysTypedInTheWindowShowWhatTheHeadlessRunnerShowsAndClosingEndsTheGame) {
    for (const std::string name : bm::kDataFiles)
        ASSERT_TRUE(fs::exists(kBuild / name)) << name << " not built";
    Child game = startGame(testing_x::dataFilesOnly(kBuild));
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    playSteps(*window,
              {
                  {"the title", {}, ""},
                  {"the sound menu", {"space"}, " "},
                  // The keypad's 0 with the host's Num Lock off: silence.
                  {"the title picture", {"KP_0"}, "0"},
                  {"the captain's name asked", {"space"}, " "},
                  {"the name typed on the keyboard's layout", {"type:Ida", "Return"}, "Ida{Enter}"},
                  {"the chart", {"space"}, " "},
              },
              true);
    // The window's close button: the game ends at once and cleanly.
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    // The record file was made in the player's directory, not beside the data.
    EXPECT_TRUE(fs::exists(scratch / "player" / "brinemark" / "rec.dat"));
}

TEST_F(RealWindow, OnAFrenchLayoutNamesTakeItsLettersAndSingleKeysTheDigitsByPosition) {
    ASSERT_TRUE(testing_x::runTool({"setxkbmap", "fr"}, x().environment())) << "setxkbmap failed";
    // The layout is the display's: put back for the other tests whatever happens here.
    struct UsLayoutAfter {
        const XSession& session;
        ~UsLayoutAfter() { testing_x::runTool({"setxkbmap", "us"}, session.environment()); }
    } restore{x()};
    Child game = startGame(testing_x::dataFilesOnly(kBuild));
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    // On this layout the unshifted digit row types "&é\"'(-è_çà": "agrave" is the key of 0,
    // "eacute" that of 2.
    playSteps(*window,
              {
                  {"the title", {}, ""},
                  {"the sound menu", {"space"}, " "},
                  {"silence from the top row's 0", {"agrave"}, "0"},
                  {"the captain's name asked", {"space"}, " "},
                  {"the name with the layout's letter", {"type:Zo", "eacute", "Return"}, "Zo\x82{Enter}"},
                  {"the chart", {"space"}, " "},
              },
              true);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
}

// The window's own keys, one test each, on a game at its title: each key does its work, and the
// title still waits for its key afterwards, since none of them is one of the game's (F2 is the
// game's own, and the game takes it).
class RealWindowKeys : public RealWindow {
  protected:
    void SetUp() override {
        RealWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // HOME elsewhere: a build below the tester's home would otherwise be named from "~".
        fs::create_directories(scratch / "home");
        game = startProgram(
            {(kBuild / "brinemark").string(), "--data-dir", testing_x::dataFilesOnly(kBuild).string()},
            {"HOME=" + (scratch / "home").string()});
        const auto found = x().findWindow("Brinemark", 20s);
        ASSERT_TRUE(found) << "no window";
        window = *found;
        ASSERT_TRUE(x().focus(window));
        int status = 0;
        title = headlessScreen("", true, status);
        ASSERT_TRUE(showsWithin(window, title, 30s));
    }

    // Space leaves the title for the sound menu, as after the game's keys `typed` alone; then the
    // window is closed and the game ends cleanly.
    void titleStillWaits(const std::string& typed) {
        ASSERT_TRUE(x().key("space"));
        int status = 0;
        ASSERT_TRUE(showsWithin(window, headlessScreen(typed + " ", true, status), 30s));
        ASSERT_TRUE(x().requestClose(window));
        EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    }

    Child game;
    std::string window;
    Picture title;
};

TEST_F(RealWindowKeys, F12SavesTheExactScreenAndItsEnlargementInThePicturesFolderAndTheTitleSaysWhere) {
    // F12 twice: two pictures of exactly the screen, each with its 1280x960 enlargement.
    const fs::path folder = scratch / "home" / "Pictures" / "Brinemark";
    ASSERT_TRUE(x().key("F12"));
    ASSERT_TRUE(x().key("F12"));
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         screenshots(folder).size() < 4 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    const auto shots = screenshots(folder);
    ASSERT_EQ(shots.size(), 4u);
    for (const fs::path& shot : shots) {
        const auto picture = testing_x::readPng(shot);
        ASSERT_TRUE(picture) << shot;
        const bool enlarged = shot.stem().string().ends_with("-1280x960");
        EXPECT_EQ(picture->width, enlarged ? 1280 : 320) << shot;
        EXPECT_EQ(picture->height, enlarged ? 960 : 200) << shot;
        // Each pixel the screen's pixel it stands for: 4 wide, 4 or 5 tall in the enlargement.
        int differing = 0;
        for (int y = 0; y < picture->height; ++y) {
            const int row = enlarged ? y * 200 / 960 : y;
            for (int x = 0; x < picture->width; ++x)
                differing += picture->pixels[static_cast<size_t>(y * picture->width + x)] !=
                             title.pixels[static_cast<size_t>(row * 320 + (enlarged ? x / 4 : x))];
        }
        EXPECT_EQ(differing, 0) << shot << " is not the screen";
    }

    // F12's title names the picture's place, from "~".
    const auto shotTitle = x().windowName(window).value_or("");
    EXPECT_EQ(shotTitle.rfind("Brinemark - screenshot ~/Pictures/Brinemark/brinemark-", 0), 0u) << shotTitle;
    EXPECT_TRUE(shotTitle.ends_with(".png and its 1280x960 enlargement")) << shotTitle;
    titleStillWaits("");
}

// Alt+C: the screen's text on the clipboard and in the primary selection.
TEST_F(RealWindowKeys, AltCPutsTheScreensTextOnTheClipboard) {
    ASSERT_TRUE(x().key("alt+c"));
    for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
        std::optional<std::string> copied;
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             copied != headlessText("") && std::chrono::steady_clock::now() < deadline;)
            copied = x().clipboardText(2s, selection);
        EXPECT_EQ(copied, headlessText("")) << selection;
    }
    titleStillWaits("");
}

TEST_F(RealWindowKeys, AltMMutesWithANoteInTheTitleAndUnmutesWhenPressedAgain) {
    // The title says so for a moment, then stays "(muted)"; the second press undoes it.
    ASSERT_TRUE(x().key("alt+m"));
    EXPECT_TRUE(titleBecomes(window, "Brinemark - muted", 2s));
    EXPECT_TRUE(titleBecomes(window, "Brinemark (muted)", 5s));
    ASSERT_TRUE(x().key("alt+m"));
    EXPECT_TRUE(titleBecomes(window, "Brinemark - unmuted", 2s));
    EXPECT_TRUE(titleBecomes(window, "Brinemark", 5s));
    titleStillWaits("");
}

TEST_F(RealWindowKeys, PauseHoldsTheGameUntilAKeyThatNeverReachesIt) {
    // Each way into the pause, and each way out: the key that goes on is not the game's, so that
    // afterwards the title still waits for its first key.
    const struct {
        const char* pause;
        const char* goOn;
    } ways[] = {{"Pause", "space"}, {"alt+p", "Pause"}, {"Pause", "a"}, {"alt+p", "Return"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.pause) + " then " + way.goOn);
        ASSERT_TRUE(x().key(way.pause));
        EXPECT_TRUE(titleBecomes(window, "Brinemark - paused (any key goes on)", 5s));
        // A lone modifier goes not on; a window key does its work and the pause stays.
        ASSERT_TRUE(x().key("shift"));
        ASSERT_TRUE(x().key("alt+Down"));
        EXPECT_TRUE(titleBecomes(window, "Brinemark - volume 40", 2s));
        EXPECT_TRUE(titleBecomes(window, "Brinemark - paused (any key goes on)", 5s));
        ASSERT_TRUE(x().key("alt+Up"));
        ASSERT_TRUE(x().key(way.goOn));
        EXPECT_TRUE(titleBecomes(window, "Brinemark", 5s));
    }
    ASSERT_TRUE(showsWithin(window, title, 10s));
    titleStillWaits("");
}

TEST_F(RealWindow, SettingsComeFromTheFileTheOptionsWinAndAChangeIsKeptInIt) {
    // A file with a damaged line, a folder for the screenshots and a scale, started with --mute.
    const fs::path file = scratch / "config" / "brinemark" / "settings.ini";
    fs::create_directories(file.parent_path());
    const std::string shots = (scratch / "shots").string();
    std::ofstream(file) << "# mine\nvolume = loud\nscale = square\nmuted = no\nscreenshot_folder = " << shots
                        << "\n";
    Child game = startProgram(
        {(kBuild / "brinemark").string(), "--data-dir", testing_x::dataFilesOnly(kBuild).string(), "--mute"});
    const auto window = x().findWindow("Brinemark \\(muted\\)", 20s);  // a pattern
    ASSERT_TRUE(window) << "no muted window";
    ASSERT_TRUE(x().focus(*window));
    // The damaged line is named once, the file left as it was.
    const std::string message =
        "settings.ini line 2: volume is a whole number from 0 to 100, not \"loud\"; it stays 50";
    std::string log;
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         log.find(message) == std::string::npos && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        std::ifstream said(scratch / "game.log");
        log.assign(std::istreambuf_iterator<char>(said), {});
    }
    EXPECT_EQ(log.find(message), log.rfind(message)) << log;
    EXPECT_NE(log.find(message), std::string::npos) << log;
    // The window's keys change the settings, each kept in its line; the muting the command line
    // asked for is not.
    const struct {
        const char* key;
        const char* title;
        const char* line;
    } changes[] = {
        {"alt+Up", "Brinemark - volume 60 (muted)", "volume = 60\n"},
        {"alt+s", "Brinemark - scale sharp", "scale = sharp\n"},
        {"alt+t", "Brinemark - tone raw (the bare square wave)", "tone = raw\n"},
    };
    std::string expected =
        "# mine\nvolume = loud\nscale = square\nmuted = no\nscreenshot_folder = " + shots + "\n";
    for (const auto& change : changes) {
        SCOPED_TRACE(change.key);
        ASSERT_TRUE(x().key(change.key));
        EXPECT_TRUE(titleBecomes(*window, change.title, 3s));
        const std::string key = std::string(change.line).substr(0, std::string(change.line).find(' '));
        const size_t at = expected.find(key + " = ");
        if (at == std::string::npos) {
            expected += change.line;
        } else {
            expected.replace(at, expected.find('\n', at) + 1 - at, change.line);
        }
        std::string now;
        for (auto deadline = std::chrono::steady_clock::now() + 5s;
             now != expected && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(50ms)) {
            std::ifstream in(file);
            now.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_EQ(now, expected);
    }
    // A new size of the window is kept once the window keeps it.
    ASSERT_TRUE(testing_x::runTool({"xdotool", "windowsize", *window, "700", "500"}, x().environment()));
    expected += "window_size = 700x500\n";
    std::string now;
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         now != expected && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
        std::ifstream in(file);
        now.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(now, expected);
    // The screenshots go where the file says.
    ASSERT_TRUE(x().key("F12"));
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         screenshots(scratch / "shots").size() < 2 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(screenshots(scratch / "shots").size(), 2u);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
}

TEST_F(RealWindow, WithPauseOnFocusLossTheGamePausesWhenAnotherWindowTakesTheKeyboard) {
    const fs::path file = scratch / "config" / "brinemark" / "settings.ini";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "pause_on_focus_loss = yes\n";
    Child game = startGame(testing_x::dataFilesOnly(kBuild));
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    Child other({"xlogo", "-title", "other"}, x().environment(), scratch / "other.log");
    const auto otherWindow = x().findWindow("other", 20s);
    ASSERT_TRUE(otherWindow) << "no other window";
    ASSERT_TRUE(x().focus(*otherWindow));
    EXPECT_TRUE(titleBecomes(*window, "Brinemark - paused (any key goes on)", 5s));
    // Back in the window, a key goes on; the game still waits at its title for its own first key.
    ASSERT_TRUE(x().focus(*window));
    ASSERT_TRUE(x().key("space"));
    EXPECT_TRUE(titleBecomes(*window, "Brinemark", 5s));
    int status = 0;
    ASSERT_TRUE(showsWithin(*window, headlessScreen("", true, status), 10s));
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
}

TEST_F(RealWindowKeys, F2IsTheGamesOwnAndTheTitleSaysTheSoundIsOn) {
    // The game's sound effects, off at the start, come on, and the title says so.
    ASSERT_TRUE(x().key("F2"));
    EXPECT_TRUE(titleBecomes(window, "Brinemark - sound on", 2s));
    EXPECT_TRUE(titleBecomes(window, "Brinemark", 5s));
    titleStillWaits("{F2}");
}

TEST_F(RealWindowKeys, CoveredAndUncoveredThenMadeSmallerTheWindowIsDrawnAnewEachTime) {
    ASSERT_TRUE(x().coverAndUncover(window));
    ASSERT_TRUE(showsWithin(window, title, 10s));
    ASSERT_TRUE(testing_x::runTool({"xdotool", "windowsize", window, "640", "480"}, x().environment()));
    ASSERT_TRUE(showsWithin(window, title, 10s));
    titleStillWaits("");
}

// The window's place and size on the screen, as "X,Y WxH".
std::string geometry(const XSession& x, const std::string& window) {
    const auto text = testing_x::runTool({"xdotool", "getwindowgeometry", window}, x.environment());
    if (!text) return "no geometry";
    int left = 0, top = 0, w = 0, h = 0;
    const size_t at = text->find("Position:");
    const size_t size = text->find("Geometry:");
    if (at == std::string::npos || size == std::string::npos ||
        std::sscanf(text->c_str() + at, "Position: %d,%d", &left, &top) != 2 ||
        std::sscanf(text->c_str() + size, "Geometry: %dx%d", &w, &h) != 2)
        return "unreadable: " + *text;
    return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(w) + "x" +
           std::to_string(h);
}

TEST_F(RealWindow, WithoutAWindowManagerFullScreenShowsTheWholePictureAndTheHintsAreSet) {
    Child game = startGame(testing_x::dataFilesOnly(kBuild));
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    int status = 0;
    const Picture title = headlessScreen("", true, status);
    ASSERT_TRUE(showsWithin(*window, title, 30s));

    // What a window manager reads: the smallest size, and the class the desktop entry names.
    const auto hints =
        testing_x::runTool({"xprop", "-id", *window, "WM_NORMAL_HINTS", "WM_CLASS"}, x().environment());
    ASSERT_TRUE(hints);
    EXPECT_NE(hints->find("minimum size: 320 by 240"), std::string::npos) << *hints;
    std::ifstream desktopFile(fs::path(BRINEMARK_SOURCE_DIR) / "dist" / "org.brinemark.Brinemark.desktop");
    std::string entry((std::istreambuf_iterator<char>(desktopFile)), {});
    const size_t wmClass = entry.find("StartupWMClass=");
    ASSERT_NE(wmClass, std::string::npos);
    const std::string className = entry.substr(wmClass + 15, entry.find('\n', wmClass) - wmClass - 15);
    EXPECT_NE(hints->find("\"" + className + "\""), std::string::npos) << *hints;

    // Xvfb has no window manager: the window covers the screen by itself, the whole picture in it.
    const std::string windowed = geometry(x(), *window);
    ASSERT_TRUE(x().key("F11"));
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         geometry(x(), *window) != "0,0 1280x1024" && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(geometry(x(), *window), "0,0 1280x1024");
    ASSERT_TRUE(showsWithin(*window, title, 10s));
    // And back to its place and size.
    ASSERT_TRUE(x().key("F11"));
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         geometry(x(), *window) != windowed && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(geometry(x(), *window), windowed);
    ASSERT_TRUE(showsWithin(*window, title, 10s));
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
}

TEST_F(RealWindow, WithoutASoundDeviceOneLineSaysSoAndTheSoundLibrariesAreQuiet) {
    // ALSA asked for a card that no machine has: it fails as on a machine without a sound card.
    Child game = startProgram(
        {(kBuild / "brinemark").string(), "--data-dir", testing_x::dataFilesOnly(kBuild).string()},
        {"SDL_AUDIODRIVER=alsa", "ALSA_CARD=brinemark-no-such-card"});
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    int status = 0;
    ASSERT_TRUE(showsWithin(*window, headlessScreen("", true, status), 30s));  // the game plays on
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    std::ifstream logFile(scratch / "game.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_EQ(log.find("ALSA lib"), std::string::npos) << log;
    EXPECT_EQ(log.rfind("brinemark: no sound device (", 0), 0u) << log;
    // The one line of the game's own, beside the note on standard output of how to continue the
    // voyage the window was closed in.
    const size_t firstLineEnd = log.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos) << log;
    const std::string rest = log.substr(firstLineEnd + 1);
    EXPECT_EQ(rest.rfind("brinemark: the voyage is kept in ", 0), 0u) << log;
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << log;
}

TEST_F(RealWindow, PlatformErrorIsShownInTheWindowUntilAKeyThenTheGameStopsWithStatus1) {
    // No data files: the title picture is missing.
    Child game = startGame(scratch / "empty");
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    playSteps(*window,
              {{"the title", {}, ""},
               {"the sound menu", {"KP_Enter"}, "{Enter}"},
               {"File not found", {"KP_1"}, "1"}},
              false);
    EXPECT_EQ(game.waitForExit(500ms), std::nullopt) << "the message must stay until a key";
    ASSERT_TRUE(x().key("Escape"));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(1));
}

TEST_F(RealWindow, InstalledGameFindsItsDataAndKeepsTheRecordInThePlayersDirectory) {
    const auto prefix = testing_x::stageInstall(kBuild, scratch / "stage");
    ASSERT_TRUE(prefix) << "cmake --install failed";
    Child game = startProgram({(*prefix / "bin" / "brinemark").string()});
    const auto window = x().findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    ASSERT_TRUE(x().focus(*window));
    // The title picture comes from the installed data.
    playSteps(
        *window,
        {{"the title", {}, ""}, {"the sound menu", {"space"}, " "}, {"the title picture", {"KP_0"}, "0"}},
        true);
    ASSERT_TRUE(x().requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
    EXPECT_TRUE(fs::exists(scratch / "player" / "brinemark" / "rec.dat"));
    EXPECT_FALSE(fs::exists(*prefix / "share" / "brinemark" / "rec.dat"));
}

// A display named that no server answers at. SDL looks for it through the desktop's libraries,
// which keep some memory to the end: a sanitizer build checks memory errors only there, as it does
// for the real window.
const std::vector<std::string> kNoDisplayThere = {
    "DISPLAY=:9876", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "ASAN_OPTIONS=detect_leaks=0"};

TEST(Window, WithoutADisplayTheProgramSaysSoAndStopsButADriverAskedForIsUsed) {
    const auto run = testing_x::runProgram({(kBuild / "brinemark").string()},
                                           {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 20s, true);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 1);
    EXPECT_NE(run->output.find("no display"), std::string::npos) << run->output;

    // A display that is named but cannot be opened is named, with what was found there, in one line.
    const auto named = testing_x::runProgram({(kBuild / "brinemark").string()}, kNoDisplayThere, 20s, true);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->status, 1);
    EXPECT_EQ(
        named->output.rfind("brinemark: cannot open the X display \":9876\" named by DISPLAY: no X server is "
                            "running there",
                            0),
        0u)
        << named->output;
    EXPECT_EQ(std::count(named->output.begin(), named->output.end(), '\n'), 1) << named->output;

    // A driver asked for by name is used even though it shows nothing: the game runs on, waiting
    // for a key at its title, until it is stopped.
    const auto asked = testing_x::runProgram(
        {(kBuild / "brinemark").string(), "--data-dir", testing_x::dataFilesOnly(kBuild).string()},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
         "XDG_DATA_HOME=" + (kBuild / "tests" / "window-offscreen").string()},
        2s, true);
    EXPECT_FALSE(asked) << "ended by itself: " << (asked ? asked->output : "");
}

// After an error of the old machine, a window no one can see waits for no key: the program says
// what failed and which file, and ends at once with status 1. The error comes before any key: the
// player's directory lies on a file system without room for one more file ("Disk full" when the
// record file is made), which root can mount.
TEST(Window, AnErrorWithAnInvisibleDriverEndsAtOnce) {
    const fs::path scratch = kBuild / "tests" / "window-invisible-error";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "home");
    if (::mount("tmpfs", (scratch / "home").c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") != 0)
        GTEST_SKIP() << "no full file system can be mounted here (as root it can)";
    for (const char* driver : {"SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy"}) {
        const auto run = testing_x::runProgram(
            {(kBuild / "brinemark").string(), "--data-dir", testing_x::dataFilesOnly(kBuild).string()},
            {"DISPLAY=", "WAYLAND_DISPLAY=", driver, "SDL_AUDIODRIVER=dummy",
             "XDG_DATA_HOME=" + (scratch / "home").string()},
            10s, true);
        EXPECT_TRUE(run) << driver << ": did not end by itself";
        if (!run) continue;
        EXPECT_EQ(run->status, 1) << driver;
        EXPECT_NE(run->output.find("brinemark: Disk full\n"), std::string::npos) << run->output;
        EXPECT_NE(
            run->output.find("brinemark: rec.dat: " + (scratch / "home" / "brinemark" / "rec.dat").string()),
            std::string::npos)
            << run->output;
    }
    ::umount((scratch / "home").c_str());
    fs::remove_all(scratch);
}

TEST(Window, CommandLineTakesValuesAfterAnEqualsSignAndShortHelpAndVersion) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string start;  // what the output begins with
    } cases[] = {
        {{"-V"}, 0, "brinemark " BRINEMARK_VERSION_TEXT "\n"},
        {{"--version"}, 0, "brinemark " BRINEMARK_VERSION_TEXT "\n"},
        {{"-h"}, 0, "usage: brinemark"},
        {{"--scale=blur"}, 2, "brinemark: --scale is sharp, pixel or square, not blur\n"},
        {{"--scale"}, 2, "brinemark: --scale needs a value\n"},
        {{"--data-dir="}, 2, "brinemark: --data-dir needs a value\n"},
        {{"--mute=yes"}, 2, "brinemark: --mute takes no value\n"},
        {{"-x"}, 2, "brinemark: unknown option -x\n"},
        // Understood, so the program goes on to the display, which is not there.
        {{"--scale=pixel", "--data-dir=/nowhere", "--mute"}, 1, "brinemark: cannot open the X display"},
        {{"--scale", "square", "--data-dir", "/nowhere"}, 1, "brinemark: cannot open the X display"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {(kBuild / "brinemark").string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0]);
        const auto run = testing_x::runProgram(argv, kNoDisplayThere, 20s, true);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->status, c.status);
        EXPECT_EQ(run->output.rfind(c.start, 0), 0u) << run->output;
    }
}

}  // namespace
}  // namespace bm
