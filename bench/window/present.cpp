// The window's present in each scale mode: the screen memory converted to colours, copied into the
// texture, scaled into the window and shown, timed over many frames of a changing screen. The
// frames come 20 ms apart, as the game's waiting points show them, so that the renderer's wait for
// the display's next refresh is not counted.
//
// usage: brinemark_present (on a display)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "host/sdl_host.h"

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
        std::array<uint8_t, kScreenMemoryBytes> memory{};
        std::vector<double> times;
        for (int i = 0; i < kFrames; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            memory[static_cast<size_t>(i * 53) % memory.size()] ^= 0x5A;  // every frame differs
            const auto begin = std::chrono::steady_clock::now();
            host.present(FrameView{memory.data(), 1, i % 2});
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        }
        std::sort(times.begin(), times.end());
        std::printf("present, %-6s scale: median %.0f us, 95th percentile %.0f us over %d frames\n", name,
                    times[times.size() / 2], times[times.size() * 95 / 100], kFrames);
    }
    return 0;
}
