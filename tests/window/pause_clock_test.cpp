// The window's pause seen from the game: its clock stands still while the window is paused, so
// that whatever the game times (a tune, a harbour's steps, a battle) goes on where it stood. The
// window here is SDL's offscreen one, the keys pushed into its event queue as the desktop's come.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host/window/window_host.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void pushKey(SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

TEST(PauseClock, TheGamesClockLeavesThePauseOutAndTheKeyThatEndsItIsNoGameKey) {
    const fs::path scratch = fs::path(BRINEMARK_BUILD_DIR) / "tests" / "pause-clock";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    struct Keys : KeySink {
        void press(KeyEvent) override { ++pressed; }
        bool bufferEmpty() const override { return true; }
        int pressed = 0;
    } keys;
    {
        SdlOptions options;
        options.muted = true;
        SdlHost host(options);
        host.attachKeys(&keys);
        const Nanos before = host.now();
        // The pause key, and a key of the game's 600 ms later from another thread, while the
        // window holds the game in its next look at the keyboard.
        pushKey(SDL_SCANCODE_PAUSE);
        std::thread later([] {
            std::this_thread::sleep_for(600ms);
            pushKey(SDL_SCANCODE_KP_6);
        });
        const auto wall = std::chrono::steady_clock::now();
        host.onPoll();
        const auto held = std::chrono::steady_clock::now() - wall;
        later.join();
        const Nanos passed = host.now() - before;
        EXPECT_GE(held, 600ms) << "the window did not hold the game";
        EXPECT_LT(passed, 300 * 1000000LL) << "the game's clock counted the pause";
        EXPECT_EQ(keys.pressed, 0) << "the key that ended the pause reached the game";
        // Afterwards the game's keys are its own again, and its clock runs on.
        pushKey(SDL_SCANCODE_KP_6);
        host.onPoll();
        EXPECT_EQ(keys.pressed, 1);
        std::this_thread::sleep_for(100ms);
        EXPECT_GE(host.now() - before, passed + 100 * 1000000LL);
        host.attachKeys(nullptr);
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace bm
