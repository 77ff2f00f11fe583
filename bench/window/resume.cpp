// The window's catching up with a voyage, as brinemark --resume does it: the window host made,
// then the voyage host running the log ahead without sound or frames until it gives the helm.
//
//   brinemark_resume DATA_DIR LOG
//
// Prints the wall time from the start of the catching up to the helm, and the peak memory before
// and after it.

#include <chrono>
#include <cstdio>
#include <variant>

#include "bench/peak_memory.h"
#include "game/game.h"
#include "host/window/window_host.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"
#include "voyage/voyage_log.h"

namespace {

using namespace bm;
using Clock = std::chrono::steady_clock;

using bench::peakMegabytes;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brinemark_resume DATA_DIR LOG\n");
        return 2;
    }
    auto read = readVoyageFile(argv[2]);
    if (const auto* error = std::get_if<VoyageError>(&read)) {
        std::fprintf(stderr, "brinemark_resume: %s\n", error->message.c_str());
        return 1;
    }
    const Voyage voyage = std::get<Voyage>(std::move(read));
    SdlOptions options;
    options.dataDir = argv[1];
    options.muted = true;
    SdlHost window(options);
    const double before = peakMegabytes();
    const auto begin = Clock::now();
    VoyageHost host(window, voyage.clock.empty() ? "00:00:00" : voyage.clock, voyage.model);
    host.play(voyage, VoyagePace::Hidden, false);
    double ms = -1;
    host.setAtHelm([&] {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        throw HostStop{0};
    });
    Machine machine(host);
    host.connect(machine.keyboard());
    Game game(machine);
    try {
        runGame(game, Phase::Startup);
    } catch (const HostStop&) {
    }
    if (ms < 0) {
        std::fprintf(stderr, "brinemark_resume: the voyage was not caught up with\n");
        return 1;
    }
    std::printf("%zu keys caught up with in %.1f ms; peak memory %.1f MB, %.1f MB more than before\n",
                voyage.keys.size(), ms, peakMegabytes(), peakMegabytes() - before);
    return 0;
}
