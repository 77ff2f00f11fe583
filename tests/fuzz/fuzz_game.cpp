/*
 * Chains file store, host, machine and game together for one input, and aborts on a failed check.
 */
#include "fuzz_game.h"

#include <cstdio>
#include <cstdlib>

namespace bm::fuzz {

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// Declaration order matters: files must be constructed before host takes it.
FuzzGame::FuzzGame(const std::string& keys)
    : host(HeadlessHost::Options{".", "00:00:00", 0xFF}, files), m(host), game(m) {
    host.setScript(keys);
}

void FuzzGame::put(const std::string& name, const uint8_t* data, size_t size) {
    files.put(name, std::vector<uint8_t>(data, data + size));
}

// A missing file and an empty one look alike here.
std::vector<uint8_t> FuzzGame::fileBytes(const std::string& name) const {
    return files.bytes(name).value_or(std::vector<uint8_t>{});
}

}  // namespace bm::fuzz
