// The colour graphics adapter's colours as every program shows them, as 0xRRGGBB: the sixteen
// colours that colour 0 (the background) may be, and the two palettes of colours 1..3: palette 0
// green, red, brown; palette 1 cyan, magenta and the bright white FFFFFF. The window, the headless
// runner's pictures, the artist's previews and the icon all read this one table.
#pragma once

#include <array>
#include <cstdint>

namespace bm {

inline constexpr std::array<uint32_t, 16> kAdapterColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

inline constexpr std::array<std::array<uint32_t, 3>, 2> kPaletteColours = {{
    {0x00AA00, 0xAA0000, 0xAA5500},
    {0x00AAAA, 0xAA00AA, 0xFFFFFF},
}};

// The four colours of a screen: colour 0 the background's adapter colour, 1..3 the palette's.
constexpr std::array<uint32_t, 4> screenColours(int background, int palette) {
    const auto& chosen = kPaletteColours[static_cast<size_t>(palette & 1)];
    return {kAdapterColours[static_cast<size_t>(background & 15)], chosen[0], chosen[1], chosen[2]};
}

}  // namespace bm
