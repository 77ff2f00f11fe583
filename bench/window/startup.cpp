// Where the window's start-up goes, up to its first frame.
//
//   brinemark_startup game DATA_DIR   the program's own path: the window host made, then the game
//                                     run until it shows its first frame
//   brinemark_startup steps           the same SDL steps one by one: video, window, renderer,
//                                     texture, sound device, first present
//
// When BRINEMARK_SPAWNED_NS holds the wall-clock time (ns) at which the process was started, the
// time from there to main (loading the program and its libraries) is printed too.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "game/game.h"
#include "host/window/desktop.h"
#include "host/window/window_host.h"
#include "play/play_loop.h"

namespace {

using namespace bm;
using Clock = std::chrono::steady_clock;

// Milliseconds on the steady clock, so a change of the system's wall clock during a run can't bend
// the figures.
double since(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// Works on the wall clock, not the steady one used elsewhere, because the start stamp comes from
// outside the process and the two must share an epoch. Without the variable it prints nothing.
void printLoading() {
    const char* spawned = std::getenv("BRINEMARK_SPAWNED_NS");
    if (spawned == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A double holds a present-day nanosecond count (about 1.7e18) only to some 256 ns, which is
    // far below the 0.1 ms printed.
    const double ns =
        static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) - std::atof(spawned);
    std::printf("loading the program and its libraries: %.1f ms\n", ns / 1e6);
}

// The window host that stops the game at its first frame.
class FirstFrameHost : public SdlHost {
  public:
    using SdlHost::SdlHost;
    // The time is stored before the throw, since the exception is what carries control out of
    // runGame and back to game(), which then reads it.
    void present(const FrameView& frame) override {
        const auto begin = Clock::now();
        SdlHost::present(frame);
        presentMs = since(begin);
        throw HostStop{0};
    }
    double presentMs = 0;
};

int game(const char* dataDir) {
    const auto begin = Clock::now();
    SdlOptions options;
    options.dataDir = dataDir;
    FirstFrameHost host(options);
    const double hostMs = since(begin);
    Machine machine(host);
    Game game(machine);
    try {
        runGame(game, Phase::Startup);
    } catch (const HostStop&) {
    }
    // Taken while the machine, the game and the host still exist, so their destruction isn't
    // counted. The parts add up to it: with 120 ms for the host, 200 in total and 5 for the
    // present, the game's share is 75.
    const double total = since(begin);
    std::printf(
        "window host made %.1f ms, game to its first frame %.1f ms, of which the present %.1f ms; "
        "main to first frame %.1f ms\n",
        hostMs, total - hostMs - host.presentMs, host.presentMs, total);
    return 0;
}

int steps() {
    auto mark = Clock::now();
    // Prints the time since the last mark, then sets the mark anew after printing, so that the
    // output isn't charged to the next step.
    auto step = [&](const char* name) {
        std::printf("%s %.1f ms, ", name, since(mark));
        mark = Clock::now();
    };
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    step("video");
    // Created hidden, so that showing it gets a time of its own below.
    SDL_Window* window =
        SDL_CreateWindow("Brinemark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    step("window");
    const WindowDrawing drawing = chooseWindowDrawing(window);
    SDL_Renderer* renderer = drawing.renderer;
    step(drawing.onSurface ? "window's pixels" : "renderer");
    // When drawing goes without a renderer there is no texture either; the step is still printed,
    // close to zero.
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                   SDL_TEXTUREACCESS_STREAMING, 320, 200)
                                               : nullptr;
    step("texture");
    SDL_ShowWindow(window);
    step("show");
    // Started apart from video so that its cost falls under "sound".
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    // SDL calls this on its audio thread with a length in bytes; zero is silence for signed 16-bit
    // samples.
    want.callback = [](void*, Uint8* stream, int length) {
        SDL_memset(stream, 0, static_cast<size_t>(length));
    };
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    // SDL opens devices paused; this sets the callback going.
    SDL_PauseAudioDevice(device, 0);
    step("sound");
    if (renderer != nullptr) {
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window);
    }
    step("first present");
    SDL_RendererInfo info{};
    if (renderer != nullptr) SDL_GetRendererInfo(renderer, &info);
    // The temporary string lives until the whole printf call ends, so its c_str() stays valid
    // there.
    std::printf("(%s)\n",
                renderer == nullptr
                    ? "drawn on the window's own pixels"
                    : (std::string("renderer \"") + (info.name != nullptr ? info.name : "?") + "\"").c_str());
    if (device != 0) SDL_CloseAudioDevice(device);
    // The texture goes before its renderer, because destroying a renderer frees its textures too.
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first, so that no work of main's own is counted as loading.
    printLoading();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "game" && argc == 3) return game(argv[2]);
    if (mode == "steps") return steps();
    std::fprintf(stderr, "usage: %s game DATA_DIR | steps\n", argv[0]);
    return 2;
}
