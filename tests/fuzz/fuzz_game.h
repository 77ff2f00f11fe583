// What the fuzz targets share: a fresh game on the headless host for each input, its files in
// memory, and a check that stops the run with a message when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/headless/headless_host.h"
#include "platform/memory_files.h"

// The entry point of every target, called once for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace bm::fuzz {

// A failed check: the message on standard error, then abort(), which the fuzzer takes as a crash.
void require(bool ok, const char* what);

// A game on the headless host with its files in memory, and a key script.
struct FuzzGame {
    explicit FuzzGame(const std::string& keys = "");
    FuzzGame(const FuzzGame&) = delete;
    FuzzGame& operator=(const FuzzGame&) = delete;

    // The input as the file of this name.
    void put(const std::string& name, const uint8_t* data, size_t size);
    // The bytes of a file (none when it is missing).
    std::vector<uint8_t> fileBytes(const std::string& name) const;

    MemoryFileStore files;
    HeadlessHost host;
    Machine m;
    Game game;
};

}  // namespace bm::fuzz
