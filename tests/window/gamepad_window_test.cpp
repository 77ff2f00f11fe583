// A voyage played with a game controller alone, in the real window on a private X display: SDL's
// virtual controller (a game controller to SDL in every way, its buttons and stick set from here)
// steers, answers and types the captain's name through the key panel, from the title to the first
// battle and an aim of the cannon. Each screen is held to the headless runner's for the same keys,
// and the voyage's log, played by the runner, ends on the same screen: the pad's keys are the game's
// own keys.
//
// The game runs in this process on its main thread, as the program runs it; a second thread works
// the controller once the window shows what the game should show, and closes the window at the end.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "game/data_files.h"
#include "game/game.h"
#include "host/window/key_panel.h"
#include "host/window/window_host.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"
#include "x_session.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_x::differences;
using testing_x::gameArea;
using testing_x::Picture;
using testing_x::XSession;

const fs::path kBuild = BRINEMARK_BUILD_DIR;
constexpr const char* kClock = "12:00:07";

// One thing done with the controller.
struct PadStep {
    enum Kind { Button, Dpad, Stick, Panel } kind;
    SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;  // Button, Dpad
    int x = 0, y = 0;                                                 // Stick
    const char* label = nullptr;                                      // Panel: the key to type
};

PadStep press(SDL_GameControllerButton button) {
    return PadStep{PadStep::Button, button};
}
PadStep dpad(SDL_GameControllerButton button) {
    return PadStep{PadStep::Dpad, button};
}
PadStep stick(int x, int y) {
    return PadStep{PadStep::Stick, SDL_CONTROLLER_BUTTON_INVALID, x, y};
}
PadStep panelKey(const char* label) {
    return PadStep{PadStep::Panel, SDL_CONTROLLER_BUTTON_INVALID, 0, 0, label};
}

// The d-pad's way to a key of the panel from where it is: the fewest presses.
std::vector<SDL_GameControllerButton> wayTo(const KeyPanel& from, const char* label) {
    struct Place {
        KeyPanel panel;
        std::vector<SDL_GameControllerButton> way;
    };
    const std::pair<SDL_GameControllerButton, std::pair<int, int>> moves[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {0, -1}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {0, 1}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {-1, 0}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {1, 0}},
    };
    std::deque<Place> next{{from, {}}};
    std::set<std::pair<int, int>> seen{{from.row(), from.column()}};
    while (!next.empty()) {
        Place place = next.front();
        next.pop_front();
        if (std::string(place.panel.highlighted().label) == label) return place.way;
        for (const auto& [button, d] : moves) {
            Place on = place;
            on.panel.move(d.first, d.second);
            if (!seen.insert({on.panel.row(), on.panel.column()}).second) continue;
            on.way.push_back(button);
            next.push_back(on);
        }
    }
    ADD_FAILURE() << "no key " << label << " on the panel";
    return {};
}

class PadWindow : public testing::Test {
  protected:
    static void SetUpTestSuite() { session = XSession::start(reason); }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override {
        if (!session && std::getenv("CI") != nullptr) FAIL() << "CI is set and Xvfb cannot start: " << reason;
        if (!session) GTEST_SKIP() << "no X display for the window: " << reason;
        scratch = kBuild / "tests" / "window-pad";
        fs::remove_all(scratch);
        fs::create_directories(scratch / "player");
        setenv("DISPLAY", session->display().c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch / "player").c_str(), 1);
        setenv("BRINEMARK_DATA_DIR", "", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // The runner's screen after the keys (or the voyage log), as a picture.
    Picture runnerScreen(const std::vector<std::string>& how) const {
        const fs::path dir = scratch / "headless";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string name : bm::kDataFiles) fs::create_symlink(kBuild / name, dir / name);
        const fs::path png = scratch / "headless.png";
        fs::remove(png);
        std::vector<std::string> argv = {(kBuild / "brinemark-headless").string(), "--dir", dir.string(),
                                         "--png", png.string()};
        argv.insert(argv.end(), how.begin(), how.end());
        testing_x::runProgram(argv, {});
        return testing_x::readPng(png).value_or(Picture{});
    }
    Picture runnerScreen(const std::string& keys) const {
        // A few polls with nothing typed let the game come to rest where it waits for the next key.
        return runnerScreen({"--clock", kClock, "--model", "FF", "--keys", keys + "{none}{none}{none}"});
    }

    // Whether the window comes to show `expected` in time (the game area, every pixel); the last
    // picture is kept in the scratch folder as `name`.png.
    bool shows(const std::string& window, const Picture& expected, const std::string& name) const {
        std::optional<Picture> last;
        for (auto deadline = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
            if (const auto shot = session->capture(window, scratch)) {
                last = gameArea(*shot);
                if (last && expected.pixels.size() == 320 * 200 && differences(*last, expected) == 0)
                    return true;
            }
        }
        if (last) testing_x::writePng(scratch / (name + ".png"), *last);
        testing_x::writePng(scratch / (name + "-expected.png"), expected);
        return false;
    }

    static inline std::optional<XSession> session;
    static inline std::string reason;
    fs::path scratch;
};

TEST_F(PadWindow, AVoyageToItsFirstBattleWithThePadAloneIsTheRunnersAndItsLogHoldsThePadsKeys) {
    SdlOptions options;
    options.dataDir = testing_x::dataFilesOnly(kBuild);
    SdlHost host(options);
    // A controller plugged in while the window is open: SDL tells the window of it as of any.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Brinemark test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device));
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    const auto window = session->findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    // The pad works the window that has the focus, as the keyboard does.
    ASSERT_TRUE(session->focus(*window));

    VoyageHost voyageHost(host, kClock, 0xFF);
    Machine machine(voyageHost);
    voyageHost.connect(machine.keyboard());
    Voyage head;
    head.edition = gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, host.files());
    head.model = 0xFF;
    head.clock = kClock;
    head.record = storedFile(host.files(), "rec.dat");
    const fs::path log = scratch / "voyage.log";
    voyageHost.record(VoyageWriter::atPath(log), voyageHeader(head));
    Game game(machine);

    // What is done with the pad, and the keys the runner is given for the same. A step with a
    // picture's name is checked there.
    struct Stage {
        const char* what;
        std::vector<PadStep> steps;
        std::string keys;
    };
    const std::vector<Stage> stages = {
        {"the title", {}, ""},
        {"A leaves the title for the sound menu", {press(SDL_CONTROLLER_BUTTON_A)}, "{Enter}"},
        {"A keeps the sound as it is", {press(SDL_CONTROLLER_BUTTON_A)}, "{Enter}"},
        {"the name is asked", {press(SDL_CONTROLLER_BUTTON_A)}, "{Enter}"},
        {"the name typed on the key panel, a capital and two small letters",
         {press(SDL_CONTROLLER_BUTTON_Y), panelKey("Caps"), panelKey("t"), panelKey("Caps"), panelKey("o"),
          panelKey("m"), press(SDL_CONTROLLER_BUTTON_Y)},
         "Tom"},
        {"B takes back a letter, the panel types it again",
         {press(SDL_CONTROLLER_BUTTON_B), press(SDL_CONTROLLER_BUTTON_Y), panelKey("m"),
          press(SDL_CONTROLLER_BUTTON_Y)},
         "{Backspace}m"},
        {"A ends the name", {press(SDL_CONTROLLER_BUTTON_A)}, "{Enter}"},
        {"the chart", {press(SDL_CONTROLLER_BUTTON_A)}, "{Enter}"},
        {"the d-pad sails east and a ship is sighted", {dpad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)}, "6"},
        {"attack", {press(SDL_CONTROLLER_BUTTON_Y), panelKey("a"), press(SDL_CONTROLLER_BUTTON_Y)}, "a"},
        {"shoot it out: the battle",
         {press(SDL_CONTROLLER_BUTTON_Y), panelKey("s"), press(SDL_CONTROLLER_BUTTON_Y)},
         "s"},
        {"the stick aims north-east", {stick(23170, -23170)}, "9"},
    };

    std::vector<std::string> failures;
    std::mutex failuresLock;
    auto fail = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(failuresLock);
        failures.push_back(what);
    };
    std::string keys;
    std::thread player([&] {
        KeyPanel model;  // where the window's panel has its highlight
        bool panelPictureTaken = false;
        // SDL takes what the virtual controller holds when the window next looks at its
        // controllers: each change is kept until SDL has taken it, however busy the machine.
        auto taken = [&](auto seen) {
            for (auto deadline = std::chrono::steady_clock::now() + 10s;
                 !seen() && std::chrono::steady_clock::now() < deadline;)
                std::this_thread::sleep_for(2ms);
        };
        auto hold = [&](SDL_GameControllerButton button, std::chrono::milliseconds time) {
            SDL_JoystickSetVirtualButton(pad, button, 1);
            std::this_thread::sleep_for(time);
            taken([&] { return SDL_JoystickGetButton(pad, button) == 1; });
            SDL_JoystickSetVirtualButton(pad, button, 0);
            taken([&] { return SDL_JoystickGetButton(pad, button) == 0; });
        };
        for (const Stage& stage : stages) {
            for (const PadStep& step : stage.steps) {
                switch (step.kind) {
                    case PadStep::Button:
                    case PadStep::Dpad:
                        hold(step.button, 40ms);
                        if (step.button == SDL_CONTROLLER_BUTTON_Y) model.setShown(!model.shown());
                        break;
                    case PadStep::Stick:
                        // Past the moment a direction takes to settle, short of the held key's repeat.
                        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX,
                                                   static_cast<Sint16>(step.x));
                        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY,
                                                   static_cast<Sint16>(step.y));
                        std::this_thread::sleep_for(250ms);
                        taken([&] { return SDL_JoystickGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) == step.y; });
                        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
                        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
                        taken([&] { return SDL_JoystickGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) == 0; });
                        break;
                    case PadStep::Panel:
                        for (const SDL_GameControllerButton move : wayTo(model, step.label)) {
                            hold(move, 40ms);
                            model.move(move == SDL_CONTROLLER_BUTTON_DPAD_LEFT    ? -1
                                       : move == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? 1
                                                                                  : 0,
                                       move == SDL_CONTROLLER_BUTTON_DPAD_UP     ? -1
                                       : move == SDL_CONTROLLER_BUTTON_DPAD_DOWN ? 1
                                                                                 : 0);
                        }
                        if (!panelPictureTaken) {
                            // The panel stands over the picture, drawn by the window alone.
                            std::this_thread::sleep_for(300ms);
                            if (const auto shot = session->capture(*window, scratch)) {
                                testing_x::writePng(scratch / "panel.png", *shot);
                                const auto area = gameArea(*shot);
                                if (area && differences(*area, runnerScreen(keys)) == 0)
                                    fail("the key panel is not shown over the picture");
                            }
                            panelPictureTaken = true;
                        }
                        hold(SDL_CONTROLLER_BUTTON_A, 40ms);
                        (void)model.press();
                        break;
                }
            }
            keys += stage.keys;
            if (!shows(*window, runnerScreen(keys), "window")) {
                fail(std::string(stage.what) + ": the window does not show the runner's screen for " + keys);
                break;
            }
        }
        // The window's close button: the game ends there, its log closed.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    try {
        runGame(game, Phase::Startup);
        ADD_FAILURE() << "the game ended before the window was closed";
    } catch (const HostStop&) {
    }
    player.join();
    voyageHost.endLog(VoyageEnd::Closed);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    if (!failures.empty()) return;

    // The log holds the pad's keys as keys: played by the runner it ends on the battle's screen.
    const auto read = readVoyageFile(log);
    ASSERT_TRUE(std::holds_alternative<Voyage>(read)) << std::get<VoyageError>(read).message;
    std::string logged;
    for (const VoyageKey& key : std::get<Voyage>(read).keys)
        logged += key.key.character != 0 ? std::string(1, static_cast<char>(key.key.character)) : "?";
    EXPECT_EQ(logged, "\r\r\rTom\bm\r\r6as9");
    const Picture last = runnerScreen(keys);
    const Picture played = runnerScreen({"--voyage", log.string()});
    EXPECT_TRUE(played.pixels == last.pixels) << "the log played does not end on the window's last screen";
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
}

}  // namespace
}  // namespace bm
