// A whole headless game on a disk, as a player's directory sees it: brinemark-headless started on a
// new player directory (the data files copied in beforehand, not timed) and played to the end of
// its career. The game is the longest complete one of tools/compare_games.py's table: 2,062 keys,
// 17 visits to the help library (each saving the screen as "temp.pic" and loading it back), the
// record file made at the start and the captain's record written into it at the end. Timed on the
// clock from the start of the program to its exit (goal: under 50 ms), and the slowest of the games
// played printed beside.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game/data_files.h"

namespace {

namespace fs = std::filesystem;

// The game's clock and machine model, as the table plays it.
constexpr const char* kClock = "19:05:57";
constexpr const char* kModel = "fc";

void BM_LongestCompleteGame(benchmark::State& state) {
    const fs::path build(BRINEMARK_BUILD_DIR);
    // In the build directory, which lies on a disk where the temporary directory may not.
    const fs::path dir = build / ("bench-game-" + std::to_string(::getpid()));
    const std::string runner = (build / "brinemark-headless").string();
    const std::string keys = (fs::path(BRINEMARK_SOURCE_DIR) / "bench" / "longest_game.keys").string();
    const std::string dirText = dir.string();
    std::vector<std::string> args = {runner,    "--dir", dirText,       "--clock", kClock,
                                     "--model", kModel,  "--keys-file", keys};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* name : bm::kDataFiles) fs::copy_file(build / name, dir / name);
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, runner.c_str(), &quiet, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("brinemark-headless did not play the game through");
            break;
        }
        slowest = std::max(slowest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["slowest_ms"] = slowest * 1000;
    posix_spawn_file_actions_destroy(&quiet);
    fs::remove_all(dir);
}
BENCHMARK(BM_LongestCompleteGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
