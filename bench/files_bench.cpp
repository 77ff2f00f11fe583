// A whole visit to the help library on the headless host: the signal, the screen saved, a subject
// of two pages read from "h.dat" and shown, the screen put back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/game.h"
#include "host/headless/headless_host.h"
#include "ports/help_library.h"

namespace {

using namespace bm;
namespace fs = std::filesystem;

// A game directory of its own with the data files the help library reads.
struct GameDirectory {
    fs::path path = fs::temp_directory_path() / ("brinemark-bench-" + std::to_string(::getpid()));
    GameDirectory() {
        fs::create_directories(path);
        fs::copy_file(fs::path(BRINEMARK_BUILD_DIR) / "h.dat", path / "h.dat",
                      fs::copy_options::overwrite_existing);
    }
    ~GameDirectory() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    GameDirectory(const GameDirectory&) = delete;
    GameDirectory& operator=(const GameDirectory&) = delete;
};

void BM_HelpVisit(benchmark::State& state) {
    const GameDirectory dir;
    HeadlessHost host(HeadlessHost::Options{.dir = dir.path, .keepSoundEvents = false});
    Machine machine(host);
    Game game(machine);
    for (auto _ : state) {
        // Subject 1: a key after each of its two pages, then a letter back to the game.
        host.appendScript("1  x");
        helpLibrary(game);
    }
}
BENCHMARK(BM_HelpVisit)->Unit(benchmark::kMicrosecond);

}  // namespace
