// Draws the program's icon from the player's own ship, the chart icon of the sprite sheet: the
// ten-by-ten sprite in the title palette on the sea blue, centred, each of its pixels drawn as a
// whole square of the icon's pixels (the largest that leaves a margin of at least one sprite
// pixel all round), so that even the 16-pixel icon shows the ship sharp, never blurred.
//
// brinemark_make_icon SPRITES_TXT OUTPUT_PNG SIZE
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/adapter_colours.h"

namespace {

constexpr const char* kSprite = "figure8";
constexpr int kMargin = 1;  // the least margin, in sprite pixels
// Colour 0 the game's sea blue, 1..3 the title palette's cyan, magenta, white.
constexpr auto kColours = bm::screenColours(1, 1);

std::vector<std::string> readSprite(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> rows;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line.rfind(std::string(kSprite) + " ", 0) == 0;
            continue;
        }
        if (line.empty() || line[0] == '#') break;
        rows.push_back(line);
    }
    return rows;
}

int colourOf(char c) {
    return c >= '1' && c <= '3' ? c - '0' : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: brinemark_make_icon SPRITES_TXT OUTPUT_PNG SIZE\n";
        return 2;
    }
    const std::vector<std::string> sprite = readSprite(argv[1]);
    const int size = std::stoi(argv[3]);
    const int height = static_cast<int>(sprite.size());
    const int width = sprite.empty() ? 0 : static_cast<int>(sprite[0].size());
    const int scale = std::max(height, width) == 0 ? 0 : size / (std::max(height, width) + 2 * kMargin);
    if (scale < 1) {
        std::cerr << "brinemark_make_icon: no " << kSprite << ", or it does not fit in " << size
                  << " pixels\n";
        return 1;
    }
    // In icon pixels, where the sprite's first row and column begin.
    const int top = (size - height * scale) / 2;
    const int left = (size - width * scale) / 2;
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int row = y >= top ? (y - top) / scale : -1;
            const int column = x >= left ? (x - left) / scale : -1;
            int colour = 0;
            if (row >= 0 && row < static_cast<int>(sprite.size()) && column >= 0 &&
                column < static_cast<int>(sprite[static_cast<size_t>(row)].size()))
                colour = colourOf(sprite[static_cast<size_t>(row)][static_cast<size_t>(column)]);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * size + x) * 3];
            p[0] = static_cast<uint8_t>(kColours[colour] >> 16);
            p[1] = static_cast<uint8_t>(kColours[colour] >> 8);
            p[2] = static_cast<uint8_t>(kColours[colour]);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, argv[2], 0, rgb.data(), 0, nullptr)) {
        std::cerr << "brinemark_make_icon: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
