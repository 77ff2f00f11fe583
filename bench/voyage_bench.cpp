// Voyage logs: how long a long voyage takes to play again from its log on the headless host, and
// to catch up with on the window's path (the voyage host running ahead without sound or frames,
// as --resume does), how much memory that takes, and how big a log grows in an hour of play.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/peak_memory.h"
#include "game/game.h"
#include "host/headless/headless_host.h"
#include "host/key_script/key_script.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"
#include "voyage/voyage_log.h"

namespace {

using namespace bm;
namespace fs = std::filesystem;

constexpr int kPollsPerKey = 60;              // the window polls about this often while a player thinks
constexpr Nanos kIdleNanos = 15 * 1000000LL;  // and rests this long at each poll

// A player who takes a while over each key: the game polls many times for it, the clock going on.
class ThinkingPlayer : public HeadlessHost {
  public:
    ThinkingPlayer(Options options, std::vector<KeyEvent> keys)
        : HeadlessHost(std::move(options)), keys_(std::move(keys)) {}
    void attachKeys(KeySink* sink) override {
        sink_ = sink;
        HeadlessHost::attachKeys(sink);
    }
    void idle() override {
        waitUntil(now() + kIdleNanos);
        if (++polls_ % kPollsPerKey != 0 || sink_ == nullptr) return;
        if (next_ >= keys_.size()) throw HostStop{0};
        sink_->press(keys_[next_++]);
    }

  private:
    std::vector<KeyEvent> keys_;
    size_t next_ = 0;
    uint64_t polls_ = 0;
    KeySink* sink_ = nullptr;
};

fs::path dataDirectory() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "brinemark-voyage-bench";
        fs::create_directories(d);
        for (const char* name : kDataFiles)
            fs::copy_file(fs::path(BRINEMARK_BUILD_DIR) / name, d / name,
                          fs::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

// Keys that keep a game going: a man o'war met at the first move and attacked, then the aiming
// cross moved about (no shot is fired, so the battle lasts), with a visit to the help library now
// and then and the sound switched.
std::vector<KeyEvent> voyageKeys(size_t count) {
    std::string script = "{Enter}0{Enter}Tom{Enter}{Enter}6as";
    for (int i = 0; script.size() < count * 3; ++i) {
        script += "8624"[i % 4];
        if (i % 200 == 199) script += "{F1}1{Enter}{Enter}{Enter}x";
        if (i % 50 == 49) script += "{F2}";
    }
    std::vector<KeyEvent> keys;
    for (const auto& key : parseKeyScript(script))
        if (key && keys.size() < count) keys.push_back(*key);
    return keys;
}

struct Recorded {
    std::string log;
    Nanos played = 0;  // the voyage's time on the clock
};

// A voyage of `count` keys, played by the thinking player and logged.
const Recorded& recordedVoyage(size_t count) {
    static std::map<size_t, Recorded> made;
    if (auto found = made.find(count); found != made.end()) return found->second;
    const fs::path dir = dataDirectory();
    fs::remove(dir / "rec.dat");
    ThinkingPlayer host(HeadlessHost::Options{dir, "10:00:07", 0xFF, false, false}, voyageKeys(count));
    Machine machine(host);
    const fs::path path = dir / "bench.voyage";
    VoyageWriter writer = VoyageWriter::atPath(path);
    Voyage head;
    head.edition = "bench";
    head.clock = "10:00:07";
    writer.write(voyageHeader(head));
    VoyageRecorder recorder(machine.keyboard(), writer);
    host.attachKeys(&recorder);
    Game game(machine);
    try {
        runGame(game);
    } catch (const HostStop&) {
    }
    writer.write(voyageEndLine(VoyageEnd::Closed, machine.keyboard().steps()));
    std::ifstream in(path, std::ios::binary);
    Recorded r{std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), host.now()};
    return made.emplace(count, std::move(r)).first->second;
}

using bench::peakMegabytes;

// Plays `voyage` headless from a fresh player directory to the end of its log; the steps it took.
uint64_t replayed(const Voyage& voyage, const fs::path& dir) {
    fs::remove(dir / "rec.dat");
    HeadlessHost host(HeadlessHost::Options{dir, "10:00:07", voyage.model, false, false});
    Machine machine(host);
    VoyagePlayer player(voyage, [] { throw HostStop{0}; });
    machine.keyboard().setFeed(&player);
    host.setIdle([&player] { player.gameWaits(); });
    Game game(machine);
    try {
        runGame(game);
    } catch (const HostStop&) {
    }
    machine.keyboard().setFeed(nullptr);
    return machine.keyboard().steps();
}

void BM_ReplayVoyageHeadless(benchmark::State& state) {
    const Recorded& recorded = recordedVoyage(static_cast<size_t>(state.range(0)));
    const fs::path dir = dataDirectory();
    const double before = peakMegabytes();
    for (auto _ : state) {
        const Voyage voyage = std::get<Voyage>(parseVoyage(recorded.log));
        benchmark::DoNotOptimize(replayed(voyage, dir));
    }
    state.counters["log_kb"] = static_cast<double>(recorded.log.size()) / 1024.0;
    state.counters["peak_growth_mb"] = peakMegabytes() - before;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplayVoyageHeadless)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The window's catching up: the voyage host running ahead of the clock, no sound, no frames.
void BM_CatchUpVoyage(benchmark::State& state) {
    const Recorded& recorded = recordedVoyage(static_cast<size_t>(state.range(0)));
    const fs::path dir = dataDirectory();
    const double before = peakMegabytes();
    for (auto _ : state) {
        const Voyage voyage = std::get<Voyage>(parseVoyage(recorded.log));
        HeadlessHost window(HeadlessHost::Options{dir, "10:00:07", voyage.model, false, false});
        VoyageHost host(window, voyage.clock, voyage.model);
        host.play(voyage, VoyagePace::Hidden, false);
        bool atHelm = false;
        host.setAtHelm([&atHelm] {
            atHelm = true;
            throw HostStop{0};
        });
        Machine machine(host);
        host.connect(machine.keyboard());
        Game game(machine);
        try {
            runGame(game);
        } catch (const HostStop&) {
        }
        if (!atHelm) state.SkipWithError("the voyage was not caught up with");
    }
    state.counters["peak_growth_mb"] = peakMegabytes() - before;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CatchUpVoyage)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A log from someone else that asks for as many steps as it may: each of its keys the most steps
// after the one before that a log may ask for. Played headless, it takes time in proportion to
// its keys, however hostile.
void BM_ReplayLogAtTheStepBound(benchmark::State& state) {
    const auto keys = static_cast<uint64_t>(state.range(0));
    std::string log = "brinemark voyage 2\nedition bench\nclock 10:00:07\nmodel FF\nrecord none\n";
    for (uint64_t i = 1; i <= keys; ++i) log += std::to_string(i * kVoyageStepsBetweenKeys) + " 36 00\n";
    log += "closed " + std::to_string((keys + 1) * kVoyageStepsBetweenKeys) + "\n";
    const fs::path dir = dataDirectory();
    const double before = peakMegabytes();
    for (auto _ : state) {
        const Voyage voyage = std::get<Voyage>(parseVoyage(log));
        state.counters["steps"] = static_cast<double>(replayed(voyage, dir));
    }
    state.counters["peak_growth_mb"] = peakMegabytes() - before;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplayLogAtTheStepBound)
    ->Arg(10)
    ->Arg(40)
    ->Arg(160)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Logs that are no logs: one byte past the size limit, a line past the line limit. Each is
// refused having read no more than the limit.
void BM_RefuseOversizedLog(benchmark::State& state) {
    const bool oneLine = state.range(0) == 1;
    const std::string text =
        oneLine ? "brinemark voyage 2\nrecord " + std::string(kVoyageLineLimit + 1, '0') + "\n"
                : std::string(kVoyageSizeLimit + 1, '\n');
    const double before = peakMegabytes();
    for (auto _ : state) {
        auto result = parseVoyage(text);
        if (!std::holds_alternative<VoyageError>(result)) state.SkipWithError("an oversized log was read");
        benchmark::DoNotOptimize(result);
    }
    state.counters["peak_growth_mb"] = peakMegabytes() - before;
}
BENCHMARK(BM_RefuseOversizedLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The log of an hour: its size over the time the voyage took on the clock.
void BM_LogSizePerHour(benchmark::State& state) {
    const Recorded& recorded = recordedVoyage(5000);
    for (auto _ : state) benchmark::DoNotOptimize(recorded.log.size());
    const double hours = static_cast<double>(recorded.played) / 3.6e12;
    state.counters["hours_played"] = hours;
    state.counters["kb_per_hour"] = static_cast<double>(recorded.log.size()) / 1024.0 / hours;
}
BENCHMARK(BM_LogSizePerHour)->Iterations(1);

}  // namespace
