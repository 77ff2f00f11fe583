// A picture file of any bytes: the game loads it into screen memory as far as it has data (at
// most the 16,384 bytes after the 7-byte header), leaves the rest of the screen as it was, and
// never stops with an error.
#include <algorithm>
#include <cstring>

#include "fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm;
    fuzz::FuzzGame g;
    g.put("engel.pic", data, size);
    // A screen that is not blank, so that a byte loaded where none was given would show.
    for (size_t i = 0; i < Display::kMemorySize; ++i)
        g.m.display().pokeMemory(i, static_cast<uint8_t>(i * 7));
    Display::Memory expected = g.m.display().memory();
    constexpr size_t kHeader = 7;
    if (size > kHeader) {
        const size_t length = std::min(size - kHeader, expected.size());
        std::memcpy(expected.data(), data + kHeader, length);
    }
    try {
        g.m.loadPicture("engel.pic");
    } catch (const PlatformError& error) {
        fuzz::require(false, error.message.c_str());
    }
    fuzz::require(g.m.display().memory() == expected, "screen memory is not the picture's data");
    return 0;
}
