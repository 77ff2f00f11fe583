// The real window under a window manager that frames it with a title bar and borders (fluxbox, on
// a private Xvfb display): full screen and back again puts the window where it was and as big as
// it was, however often, in each way of scaling the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "x_session.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_x::Child;
using testing_x::XSession;

const fs::path kBuild = BRINEMARK_BUILD_DIR;

// The window's place and size on the screen, as "X,Y WxH".
std::string geometry(const XSession& x, const std::string& window) {
    const auto text = testing_x::runTool({"xdotool", "getwindowgeometry", window}, x.environment());
    int left = 0, top = 0, w = 0, h = 0;
    const size_t at = text ? text->find("Position:") : std::string::npos;
    const size_t size = text ? text->find("Geometry:") : std::string::npos;
    if (at == std::string::npos || size == std::string::npos ||
        std::sscanf(text->c_str() + at, "Position: %d,%d", &left, &top) != 2 ||
        std::sscanf(text->c_str() + size, "Geometry: %dx%d", &w, &h) != 2)
        return "no geometry";
    return std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(w) + "x" +
           std::to_string(h);
}

// The geometry once it has stayed the same for a while (the window manager places and frames a
// window in steps), or the last one seen.
std::string settledGeometry(const XSession& x, const std::string& window) {
    std::string last = geometry(x, window);
    int same = 0;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         same < 4 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        const std::string now = geometry(x, window);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// One display and one window manager for the whole suite.
class RealWindowManaged : public testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        session = XSession::start(reason);
        if (!session) return;
        if (!testing_x::runTool({"sh", "-c", "command -v fluxbox"}, {})) {
            reason = "no fluxbox to manage the window";
            return;
        }
        const fs::path home = kBuild / "tests" / "window-xvfb" / "managed-home";
        fs::remove_all(home);
        fs::create_directories(home);
        auto env = session->environment();
        env.push_back("HOME=" + home.string());  // the window manager's settings, its own
        manager = Child({"fluxbox"}, env, home / "manager.log");
        // Ready once it names its window on the root window.
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline;) {
            const auto root = testing_x::runTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env);
            if (root && root->find("window id") != std::string::npos) {
                managed = true;
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
        reason = "fluxbox did not start";
    }
    static void TearDownTestSuite() {
        manager = Child();
        managed = false;
        session.reset();
    }

    void SetUp() override {
        if (!managed && std::getenv("CI") != nullptr)
            FAIL() << "CI is set and there is no managed display: " << reason;
        if (!managed) GTEST_SKIP() << "no managed X display for the window: " << reason;
        scratch = kBuild / "tests" / "window-xvfb" / ("managed-" + std::string(GetParam()));
        fs::remove_all(scratch);
        fs::create_directories(scratch / "player");
    }

    static std::optional<XSession> session;
    static Child manager;
    static bool managed;
    static std::string reason;
    fs::path scratch;
};

std::optional<XSession> RealWindowManaged::session;
Child RealWindowManaged::manager;
bool RealWindowManaged::managed = false;
std::string RealWindowManaged::reason;

TEST_P(RealWindowManaged, LeavingFullScreenPutsTheWindowBackWhereItWas) {
    const XSession& x = *session;
    auto env = x.environment();
    env.push_back("XDG_DATA_HOME=" + (scratch / "player").string());
    env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());  // the settings it keeps, its own
    env.push_back("BRINEMARK_DATA_DIR=");
    env.push_back("SDL_AUDIODRIVER=dummy");
    Child game({(kBuild / "brinemark").string(), "--data-dir", testing_x::dataFilesOnly(kBuild).string(),
                "--scale", GetParam()},
               env, scratch / "game.log");
    const auto window = x.findWindow("Brinemark", 20s);
    ASSERT_TRUE(window) << "no window";
    const std::string windowed = settledGeometry(x, *window);
    ASSERT_NE(windowed, "no geometry");
    for (int time = 1; time <= 2; ++time) {
        ASSERT_TRUE(x.focus(*window));
        ASSERT_TRUE(x.key("F11"));
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             geometry(x, *window) != "0,0 1280x1024" && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(geometry(x, *window), "0,0 1280x1024") << "full screen, time " << time;
        ASSERT_TRUE(x.key("F11"));
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             geometry(x, *window) == "0,0 1280x1024" && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(settledGeometry(x, *window), windowed) << "back in the window, time " << time;
    }
    ASSERT_TRUE(x.requestClose(*window));
    EXPECT_EQ(game.waitForExit(10s), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(RealWindow, RealWindowManaged, testing::Values("sharp", "pixel", "square"),
                         [](const testing::TestParamInfo<const char*>& mode) {
                             return std::string(mode.param);
                         });

}  // namespace
}  // namespace bm
