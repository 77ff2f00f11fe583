// The game's pace on the window host's real clock: the sinking tones, the grounding sweep and a
// 30-second foreground tune, each timed against its unit count, on a quiet machine and on a loaded
// one (busy threads sharing the program's two processors); the short pieces five times each, the
// median held to the goal. The window's own waits are used, so what is measured is what the
// player hears.
//
// usage: brinemark_pacing (on a display; SDL_AUDIODRIVER=dummy is enough)
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/window/window_host.h"
#include "platform/machine.h"

namespace {

using namespace bm;

struct Piece {
    const char* name;
    std::function<void(Machine&)> play;
    int64_t units;
};

// The same 30-second tune as the drift measurement: 138 notes at tempo 160.
std::string thirtySecondTune(int64_t& units) {
    static constexpr const char* kPhrase = "O3C8D8E8F8G8A8B8O4C8O3G4E4F8D8C16D16E16F16G4A8G8F8E8D8C2";
    static constexpr int kLengths[] = {8,  8,  8,  8,  8, 8, 8, 8, 4, 4, 8, 8,
                                       16, 16, 16, 16, 4, 8, 8, 8, 8, 8, 2};
    std::string tune = "MFMNT160";
    units = 0;
    for (int i = 0; i < 6; ++i) {
        tune += kPhrase;
        for (const int length : kLengths) units += 139776 / (160 * length);
    }
    return tune;
}

// Busy threads on the program's processors for as long as the object lives.
class Load {
  public:
    explicit Load(int threads) {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
            });
    }
    ~Load() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

int main() {
    // Two processors for the program and its load, so that the load is heavy for the game and
    // light for the machine.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(0, &cpus);
    CPU_SET(1, &cpus);
    sched_setaffinity(0, sizeof cpus, &cpus);

    int64_t tuneUnits = 0;
    const std::string tune = thirtySecondTune(tuneUnits);
    const std::vector<Piece> pieces = {
        {"the sinking tones (49 x 2 units)",
         [](Machine& m) {
             for (int32_t f = 5000; f >= 200; f -= 100) m.tone(f, 0.05f);
         },
         49 * 2},
        {"the grounding sweep (41 x 3 units)",
         [](Machine& m) {
             for (int32_t f = 500; f >= 100; f -= 10) m.tone(f, 0.1f);
         },
         41 * 3},
        {"a 30-second tune (138 notes)", [&](Machine& m) { m.playMusic(tune); }, tuneUnits},
    };

    SdlOptions options;
    options.muted = true;
    SdlHost host(options);
    Machine machine(host);
    bool met = true;
    for (const int load : {0, 4}) {
        const Load busy(load);
        for (const Piece& piece : pieces) {
            // The short pieces five times: a single wake-up that the scheduler hands out late (a
            // few milliseconds, now and then, among busy threads) lengthens one run by that much,
            // once, where the goal is about lateness adding up; the median is held to the goal.
            const int rounds = piece.units < 1000 ? 5 : 1;
            std::vector<double> offs;
            double took = 0;
            for (int round = 0; round < rounds; ++round) {
                // A break before each piece, as a key wait makes in the game: the timeline starts
                // again from the clock.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const auto begin = std::chrono::steady_clock::now();
                piece.play(machine);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                const double expected = static_cast<double>(unitsToNanos(piece.units)) / 1e9;
                offs.push_back((seconds - expected) / expected * 100);
                took += seconds / rounds;
            }
            std::sort(offs.begin(), offs.end());
            const double median = offs[offs.size() / 2];
            met = met && median <= 0.5;
            const double expected = static_cast<double>(unitsToNanos(piece.units)) / 1e9;
            if (rounds == 1)
                std::printf("%-36s %s: %.4f s for %.4f s by the unit count, %+.2f %%\n", piece.name,
                            load == 0 ? "quiet " : "loaded", took, expected, median);
            else
                std::printf(
                    "%-36s %s: %.4f s (the mean of %d) for %.4f s by the unit count, median %+.2f %%, "
                    "worst %+.2f %%\n",
                    piece.name, load == 0 ? "quiet " : "loaded", took, rounds, expected, median, offs.back());
        }
    }
    std::printf("pacing goal (each within 0.5 %% of its unit count): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
