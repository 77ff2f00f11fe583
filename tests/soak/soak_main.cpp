// brinemark_soak: random games one after another, for a time or a number of games.
//
//   brinemark_soak [--seconds N | --games N] [--seed S] [--data DIR]
//   brinemark_soak --game S [--data DIR]       # one game again, from the seed its line shows
//
// Each game's seed is printed before it is played, so that a game that fails (or brings the
// sanitizers down) is played again with one command. The run's seed picks the games' seeds; it is
// taken from the clock when none is given. The exit status is 1 when any game failed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "soak_game.h"

namespace {

namespace fs = std::filesystem;
using bm::soak::GamePlan;
using bm::soak::Outcome;

struct Options {
    double seconds = 0;
    long games = 0;
    uint64_t seed = 0;
    bool seedGiven = false;
    bool oneGame = false;
    uint64_t gameSeed = 0;
    fs::path data = BRINEMARK_BUILD_DIR;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: brinemark_soak [--seconds N | --games N] [--seed S] [--data DIR]\n"
                 "       brinemark_soak --game S [--data DIR]\n");
    std::exit(2);
}

uint64_t number(const char* text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0') usage();
    return value;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) usage();
        const char* value = argv[++i];
        if (arg == "--seconds") {
            o.seconds = static_cast<double>(number(value));
        } else if (arg == "--games") {
            o.games = static_cast<long>(number(value));
        } else if (arg == "--seed") {
            o.seed = number(value);
            o.seedGiven = true;
        } else if (arg == "--game") {
            o.gameSeed = number(value);
            o.oneGame = true;
        } else if (arg == "--data") {
            o.data = value;
        } else {
            usage();
        }
    }
    if (!o.oneGame && o.seconds <= 0 && o.games <= 0) o.games = 20;
    return o;
}

// A well-mixed seed for each game of a run.
uint64_t gameSeedOf(uint64_t runSeed, uint64_t index) {
    uint64_t z = runSeed + 0x9E3779B97F4A7C15ULL * (index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

fs::path gameDirectory() {
    std::error_code error;
    const fs::path base =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("brinemark-soak-" + std::to_string(::getpid()));
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const bm::soak::DataFiles data = bm::soak::readDataFiles(o.data);
    for (const auto& [name, bytes] : data) {
        if (bytes.empty()) {
            std::fprintf(stderr, "brinemark_soak: %s not found in %s\n", name.c_str(), o.data.c_str());
            return 2;
        }
    }
    const uint64_t runSeed =
        o.seedGiven ? o.seed
                    : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!o.oneGame) std::printf("soak run seed %llu\n", static_cast<unsigned long long>(runSeed));

    const fs::path dir = gameDirectory();
    const auto start = std::chrono::steady_clock::now();
    auto timeLeft = [&]() {
        if (o.seconds <= 0) return true;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < o.seconds;
    };
    long played = 0;
    long ended = 0;
    std::vector<uint64_t> failed;
    for (uint64_t i = 0; o.oneGame ? played < 1 : (o.games > 0 ? played < o.games : timeLeft()); ++i) {
        const uint64_t seed = o.oneGame ? o.gameSeed : gameSeedOf(runSeed, i);
        const GamePlan plan = bm::soak::planOf(seed);
        std::printf("game %ld --game %#llx: %s: ", played + 1, static_cast<unsigned long long>(seed),
                    bm::soak::describe(plan).c_str());
        std::fflush(stdout);
        const Outcome outcome = bm::soak::playSoakGame(plan, data, dir);
        ++played;
        if (outcome.ended) ++ended;
        std::printf("%s, %g points in %d moves\n", outcome.ended ? "ended" : "stopped",
                    static_cast<double>(outcome.points), outcome.moves);
        if (!outcome.failure.empty()) {
            failed.push_back(seed);
            std::printf("  FAILED: %s\n  again: %s --data %s --game %#llx\n", outcome.failure.c_str(),
                        argv[0], o.data.c_str(), static_cast<unsigned long long>(seed));
        }
        // One game played again shows where it ended.
        if (o.oneGame) std::printf("%s", outcome.screen.c_str());
        std::fflush(stdout);
    }
    std::error_code error;
    fs::remove_all(dir, error);
    std::printf("%ld games, %ld played to their end, %zu failed\n", played, ended, failed.size());
    return failed.empty() ? 0 : 1;
}
