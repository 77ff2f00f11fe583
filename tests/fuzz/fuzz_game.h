// What the fuzz targets share: a game directory of the process's own (in memory where the system
// has a memory file system, as every input writes its file there), a fresh game on the headless
// host for each input, and a check that stops the run with a message when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/headless_host.h"

// The entry point of every target, called once for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace bm::fuzz {

// A failed check: the message on standard error, then abort(), which the fuzzer takes as a crash.
void require(bool ok, const char* what);

// The process's game directory, made empty at the first call and removed at exit.
const std::filesystem::path& gameDirectory();

// Replaces the file of this name in the game directory with these bytes; removes every other
// file the game writes there (the record, the help's screen), so that no input sees another's.
void placeFile(const std::string& name, const uint8_t* data, size_t size);
std::vector<uint8_t> fileBytes(const std::string& name);

// A game on the headless host in the game directory, with a key script.
struct FuzzGame {
    explicit FuzzGame(const std::string& keys = "");
    FuzzGame(const FuzzGame&) = delete;
    FuzzGame& operator=(const FuzzGame&) = delete;

    HeadlessHost host;
    Machine m;
    Game game;
};

}  // namespace bm::fuzz
