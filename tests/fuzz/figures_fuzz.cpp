// A sprite file of any bytes: the eight sprites are read as the game reads them at start, then
// each is drawn where the game may draw it. A damaged file may stop the game only with an error of
// the old machine ("Input past end", "Overflow", "Illegal function call"), never with a fault.
#include <array>

#include "fuzz_game.h"
#include "game/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm;
    fuzz::FuzzGame g;
    g.put("figures.dat", data, size);
    GameState& s = g.game.s;
    s.soundOn = -1;  // the title music between the reads
    try {
        loadFigures(g.game);
    } catch (const PlatformError&) {
        return 0;
    }
    const std::array<ImageArray*, 8> figures = {&s.figure1, &s.figure2, &s.figure3, &s.figure4,
                                                &s.figure5, &s.figure6, &s.figure7, &s.figure8};
    constexpr std::array<std::array<int, 2>, 3> kPlaces = {{{0, 0}, {99, 35}, {300, 180}}};
    for (const ImageArray* figure : figures) {
        for (const auto& [x, y] : kPlaces) {
            for (const PutMode mode : {PutMode::Pset, PutMode::Xor}) {
                try {
                    g.m.putImage(x, y, *figure, mode);
                } catch (const PlatformError&) {
                }
            }
        }
    }
    return 0;
}
