// The pictures of the list of voyages: how long the last screen and the route's chart take for a
// whole game, for voyages of a given length, for the fifty voyages the list can hold, and for a
// log that has the game wait without end (stopped by the replay's bound).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "album/voyage_pictures.h"
#include "bench/peak_memory.h"
#include "game/game.h"
#include "host/disk/disk_files.h"
#include "host/headless/headless_host.h"
#include "play/play_loop.h"
#include "voyage/voyage_log.h"

namespace {

using namespace bm;
namespace fs = std::filesystem;

fs::path dataDirectory() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "brinemark-pictures-bench";
        fs::create_directories(d);
        for (const char* name : kDataFiles)
            fs::copy_file(fs::path(BRINEMARK_BUILD_DIR) / name, d / name,
                          fs::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

// A captain who sails east and west along the start's row, flees every ship and declines every
// mist until the moves run out: a whole game of the route's kind, 300 moves.
std::string sailingScript() {
    std::string script = "{Enter}0{Enter}Tom{Enter}{Enter}";
    for (int i = 0; i < 400; ++i) script += i % 2 == 0 ? "6fn" : "4fn";
    return script + "{Enter}{Enter}{Enter}";
}

// A long voyage of `keys` keys: a man o'war met at the first move and shot at, the aiming cross
// moved about without a shot, so that the battle lasts (as the voyage log's benchmarks play).
std::string battleScript(size_t keys) {
    std::string script = "{Enter}0{Enter}Tom{Enter}{Enter}6as";
    for (size_t i = 0; script.size() < keys; ++i) script += "8624"[i % 4];
    return script;
}

// The voyage of a key script, logged as the window logs one.
const Voyage& loggedVoyage(const std::string& script) {
    static std::map<std::string, Voyage> made;
    if (auto found = made.find(script); found != made.end()) return found->second;
    const fs::path dir = dataDirectory();
    fs::remove(dir / "rec.dat");
    HeadlessHost host(HeadlessHost::Options{dir, "10:00:07", 0xFF, false, true, false});
    host.setScript(script);
    Machine machine(host);
    const fs::path path = dir / "bench.voyage";
    VoyageWriter writer = VoyageWriter::atPath(path);
    Voyage head;
    head.edition = gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, host.files());
    head.clock = "10:00:07";
    writer.write(voyageHeader(head));
    VoyageRecorder recorder(machine.keyboard(), writer);
    host.attachKeys(&recorder);
    Game game(machine);
    bool ended = false;
    try {
        runGame(game);
        ended = true;
    } catch (const HostStop&) {
    }
    writer.write(voyageEndLine(ended ? VoyageEnd::Over : VoyageEnd::Closed, machine.keyboard().steps()));
    fs::remove(dir / "rec.dat");
    fs::remove(dir / "temp.pic");
    return made.emplace(script, std::get<Voyage>(readVoyageFile(path))).first->second;
}

void measure(benchmark::State& state, const Voyage& voyage) {
    DiskFiles files(dataDirectory());
    const double before = bench::peakMegabytes();
    size_t places = 0;
    for (auto _ : state) {
        const VoyagePictures pictures = pictureVoyage(voyage, files);
        if (!pictures.problem.empty()) state.SkipWithError(pictures.problem.c_str());
        places = pictures.route.course.size();
        benchmark::DoNotOptimize(pictures.chart.rgb.data());
    }
    state.counters["keys"] = static_cast<double>(voyage.keys.size());
    state.counters["places"] = static_cast<double>(places);
    state.counters["peak_growth_mb"] = bench::peakMegabytes() - before;
}

// A whole game sailed to its end.
void BM_PictureSailedGame(benchmark::State& state) {
    measure(state, loggedVoyage(sailingScript()));
}
BENCHMARK(BM_PictureSailedGame)->Unit(benchmark::kMillisecond);

// Long voyages of a long battle: the time grows with the keys.
void BM_PictureLongVoyage(benchmark::State& state) {
    measure(state, loggedVoyage(battleScript(static_cast<size_t>(state.range(0)))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PictureLongVoyage)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The whole list: fifty whole games, the pictures of every one made afresh.
void BM_PictureFiftyGames(benchmark::State& state) {
    const Voyage& voyage = loggedVoyage(sailingScript());
    DiskFiles files(dataDirectory());
    for (auto _ : state)
        for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(pictureVoyage(voyage, files).chart.rgb.data());
}
BENCHMARK(BM_PictureFiftyGames)->Unit(benchmark::kMillisecond);

// A log whose last key has the game wait a trillion steps for the next: the replay's bound stops it.
void BM_PictureEndlessWait(benchmark::State& state) {
    Voyage voyage = loggedVoyage(battleScript(1250));
    voyage.keys.push_back({voyage.keys.back().step + 1'000'000'000'000, KeyEvent{'6', 0}});
    DiskFiles files(dataDirectory());
    for (auto _ : state) {
        const VoyagePictures pictures = pictureVoyage(voyage, files);
        if (pictures.problem.empty()) state.SkipWithError("the endless wait was not stopped");
    }
}
BENCHMARK(BM_PictureEndlessWait)->Unit(benchmark::kMillisecond);

}  // namespace
