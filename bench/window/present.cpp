// The window's present in each scale mode: the screen memory converted to colours, scaled into the
// window and shown, timed on the clock and in the processor time of the whole program (the
// window's pixels go to the display from the program, so its time is the player's cost of a
// frame), over many frames: a whole screen recoloured each time (a change of palette), and a
// sprite's worth of the screen changed each time. The
// frames come 20 ms apart, as the game's waiting points show them, so that the renderer's wait for
// the display's next refresh is not counted.
//
// usage: brinemark_present (on a display)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "host/window/window_host.h"

namespace {

double processorMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

}  // namespace

int main() {
    using namespace bm;
    constexpr int kFrames = 100;
    for (const auto& [mode, name] :
         {std::pair{ScaleMode::Sharp, "sharp"}, std::pair{ScaleMode::Pixel, "pixel"},
          std::pair{ScaleMode::Square, "square"}}) {
        SdlOptions options;
        options.scale = mode;
        options.muted = true;
        SdlHost host(options);
        // Every pixel in one of the palette's colours, so that a change of palette changes them all.
        std::array<uint8_t, kScreenMemoryBytes> memory{};
        memory.fill(0x6F);
        for (const bool whole : {true, false}) {
            std::vector<double> times;
            std::vector<double> processor;
            for (int i = 0; i < kFrames; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // A 16x16 sprite's bytes, moved on by a byte each frame.
                for (int row = 0; row < 16; ++row)
                    for (int byte = 0; byte < 4; ++byte)
                        memory[static_cast<size_t>((row & 1) * 8192 + (40 + row / 2) * 80 + 20 + i % 40 +
                                                   byte)] ^= 0x5A;
                const auto begin = std::chrono::steady_clock::now();
                const double cpuBegin = processorMicroseconds();
                host.present(FrameView{memory.data(), 1, whole ? i % 2 : 1});
                processor.push_back(processorMicroseconds() - cpuBegin);
                times.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
                        .count());
            }
            std::sort(times.begin(), times.end());
            std::sort(processor.begin(), processor.end());
            std::printf(
                "present, %-6s scale, %s: median %.0f us (processor %.0f us), 95th percentile %.0f us over "
                "%d "
                "frames\n",
                name, whole ? "whole screen" : "a sprite   ", times[times.size() / 2],
                processor[processor.size() / 2], times[times.size() * 95 / 100], kFrames);
        }
    }
    return 0;
}
