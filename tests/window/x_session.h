// A private X display for the window tests: Xvfb on a display number it picks itself, the
// programs started on it, real key events through xdotool and pictures of a window through xwd.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bm::testing_x {

// A picture as 0xRRGGBB pixels, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A program started in the background; ended by its id when the object goes.
class Child {
  public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::filesystem::path& output, int keepOpenFd = -1);
    Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    Child& operator=(Child&& other) noexcept {
        if (this != &other) {
            stop();
            pid_ = other.pid_;
            other.pid_ = -1;
        }
        return *this;
    }
    ~Child() { stop(); }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The exit status once it has ended by itself within the time (-signal when killed), or nothing.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void stop();

  private:
    pid_t pid_ = -1;
};

struct Finished {
    int status = 0;
    std::string output;
};
// Runs a program to its end: its status and what it printed, or nothing when it could not be run
// or did not end in time.
std::optional<Finished> runProgram(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                   bool withErrors = false);
// The same for a program that must succeed: what it printed, or nothing.
std::optional<std::string> runTool(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment);

class XSession {
  public:
    // Starts Xvfb; `reason` says why when it could not be started.
    static std::optional<XSession> start(std::string& reason);
    XSession(XSession&&) = default;
    XSession& operator=(XSession&&) = default;

    const std::string& display() const { return display_; }
    std::vector<std::string> environment() const { return {"DISPLAY=" + display_}; }

    // The window of that exact title, once it is shown.
    std::optional<std::string> findWindow(const std::string& title, std::chrono::milliseconds timeout) const;
    // Key events through the X test extension, as a keyboard gives them, to the focused window.
    bool focus(const std::string& window) const;
    bool key(const std::string& keyName) const;
    bool type(const std::string& text) const;
    // A picture of the window's contents.
    std::optional<Picture> capture(const std::string& window, const std::filesystem::path& scratch) const;
    // The window's title.
    std::optional<std::string> windowName(const std::string& window) const;
    // The clipboard's text as its owner hands it out, or nothing when there is none in time.
    // (The primary selection, which the middle button pastes, with selection "PRIMARY".)
    std::optional<std::string> clipboardText(std::chrono::milliseconds timeout,
                                             const char* selection = "CLIPBOARD") const;
    // Lays another window over the whole window for a moment and takes it away again, so that the
    // window's picture is lost and it is told to draw it anew.
    bool coverAndUncover(const std::string& window) const;
    // What a window manager does when its close button is pressed: WM_DELETE_WINDOW.
    bool requestClose(const std::string& window) const;

  private:
    XSession(Child server, std::string display) : server_(std::move(server)), display_(std::move(display)) {}
    Child server_;
    std::string display_;
};

// Installs the build under a staging directory (as a package build does, with DESTDIR) and
// returns the installation prefix inside it, or nothing when the install failed.
std::optional<std::filesystem::path> stageInstall(const std::filesystem::path& build,
                                                  const std::filesystem::path& stage);
// Installs the build under a prefix of the player's choosing (`cmake --install --prefix`), as a
// player installs into a home directory; returns the prefix, or nothing when the install failed.
std::optional<std::filesystem::path> installUnder(const std::filesystem::path& build,
                                                  const std::filesystem::path& prefix);

// A folder in the build holding only the game's five data files (links to the build's), for a
// window's --data-dir: what a run of the runner in the build folder leaves there (a "rec.dat")
// is never taken for shipped data. Made the first time it is asked for; any test may share it.
std::filesystem::path dataFilesOnly(const std::filesystem::path& build);

// Reads an image file of the X window dumper (32-bit true colour, as Xvfb makes it).
std::optional<Picture> readXwd(const std::filesystem::path& file);
// Reads a PNG as RGB.
std::optional<Picture> readPng(const std::filesystem::path& file);
bool writePng(const std::filesystem::path& file, const Picture& picture);

// The game area of a picture of the window: the screen is never black (its background is the
// game's blue), so it is the box of the pixels that are not, with the letterbox around it. Each of
// the 320x200 pixels is read at its middle; nothing when the box is smaller than the screen.
std::optional<Picture> gameArea(const Picture& window);
// The pixels in which two pictures of one size differ by more than 8 levels in a colour channel
// (the window's smoothing rounds; a colour of the adapter's is far from every other).
int differences(const Picture& a, const Picture& b);

}  // namespace bm::testing_x
