// The time from a key event to the window's picture showing its effect. The window must be at a
// line input of the game (the captain's name): the tool types a letter and erases it again,
// alternately, each key through the X test extension as a keyboard gives it, and reads the
// window's picture until the cell changes.
//
// usage: brinemark_key_latency TITLE KEYS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Searches depth first: a window's own name is tried before its children, and the first exact
// match ends the search. A failed tree query counts as nothing found in that branch, so the search
// goes on with the siblings.
std::optional<Window> findWindow(Display* x, Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(x, under, &name) != 0 && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        if (match) return under;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, under, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    // The loop stops as soon as one child's subtree holds the title; the child list belongs to the
    // caller of XQueryTree and is freed either way.
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(x, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

// A rectangle in pixels, relative to the window's upper left corner.
struct Area {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Pixels come row by row, so the one at (column, row) lies at row * w + column, which main uses to
// locate changes. An image that can't be had gives an empty vector.
std::vector<uint32_t> grab(Display* x, Window window, const Area& area) {
    XImage* image = XGetImage(x, window, area.x, area.y, static_cast<unsigned>(area.w),
                              static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<size_t>(area.w) * area.h);
    for (int row = 0; row < area.h; ++row)
        for (int column = 0; column < area.w; ++column)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)));
    XDestroyImage(image);
    return pixels;
}

// Press and release go out together with no delay between them. The flush is needed because Xlib
// otherwise keeps requests in its buffer; it doesn't wait for the server to handle them.
void press(Display* x, KeyCode key) {
    XTestFakeKeyEvent(x, key, True, CurrentTime);
    XTestFakeKeyEvent(x, key, False, CurrentTime);
    XFlush(x);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TITLE KEYS\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    // At least two, also when the argument is no number (atoi gives 0), so there are always
    // latencies to sort and index.
    const int keys = std::max(2, std::atoi(argv[2]));
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "the display has no test extension\n");
        return 1;
    }
    const auto window = findWindow(x, DefaultRootWindow(x), title);
    if (!window) {
        std::fprintf(stderr, "no window named %s\n", title.c_str());
        return 1;
    }
    XWindowAttributes shape{};
    XGetWindowAttributes(x, *window, &shape);
    const KeyCode letter = XKeysymToKeycode(x, XK_a);
    const KeyCode erase = XKeysymToKeycode(x, XK_BackSpace);

    // The first key shows where the input's cell lies; later keys read that part of the window only.
    Area area{0, 0, shape.width, shape.height};
    std::vector<double> latencies;
    // A fixed seed gives the same sequence of gaps in every run.
    std::mt19937 gaps(7);
    std::vector<uint32_t> before = grab(x, *window, area);
    // One key more than asked for, since key 0 only locates the cell. Even keys type the letter
    // and odd ones erase it, so the input never grows beyond one added letter.
    for (int i = 0; i < keys + 1; ++i) {
        const auto sent = Clock::now();
        press(x, i % 2 == 0 ? letter : erase);
        std::vector<uint32_t> now;
        const auto deadline = sent + std::chrono::seconds(2);
        // Reads without sleeping, so a change is noticed to within about one grab.
        for (;;) {
            now = grab(x, *window, area);
            if (now != before) break;
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "key %d showed no effect within 2 s\n", i);
                return 1;
            }
        }
        const auto shown = Clock::now();
        if (i == 0) {
            // The bounds start inside out, so the first changed pixel sets all four. Changes in
            // columns 8 to 15 and rows 16 to 23 give Area{8, 16, 8, 8}.
            int left = area.w, top = area.h, right = -1, bottom = -1;
            for (int y = 0; y < area.h; ++y)
                for (int column = 0; column < area.w; ++column) {
                    const size_t at = static_cast<size_t>(y) * area.w + column;
                    if (now[at] == before[at]) continue;
                    left = std::min(left, column);
                    right = std::max(right, column);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            area = Area{left, top, right - left + 1, bottom - top + 1};
            // Read again at the new size: a whole-window picture would differ in length from the
            // next grab and pass for a change at once.
            now = grab(x, *window, area);
        } else {
            latencies.push_back(std::chrono::duration<double, std::milli>(shown - sent).count());
        }
        before = now;
        // Keys come at irregular moments, as a player's do.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + gaps() % 60));
    }
    // The mean cost of one grab of the cell, printed beside the latencies because it is part of
    // each of them.
    const auto grabStart = Clock::now();
    for (int i = 0; i < 100; ++i) grab(x, *window, area);
    const double grabMs = std::chrono::duration<double, std::milli>(Clock::now() - grabStart).count() / 100;
    XCloseDisplay(x);

    std::sort(latencies.begin(), latencies.end());
    // Takes the sorted value at the rounded-down rank: with 100 latencies, 0.95 * 99 = 94.05 picks
    // index 94.
    const auto at = [&](double q) {
        return latencies[static_cast<size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    std::printf(
        "key to frame: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms over %zu keys "
        "(reading the cell back takes %.3f ms)\n",
        at(0.5), at(0.95), latencies.back(), latencies.size(), grabMs);
    return 0;
}
