// brinemark_pic_to_png PICTURE PALETTE PNG: shows a picture file as a PNG, to look at the art.
// PALETTE is 0 (green, red, brown) or 1 (cyan, magenta, white); the background is blue. The image is
// scaled to 640 x 480, so that its pixels have the shape they had on the old screen.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

constexpr Rgb kBlue = {0x00, 0x00, 0xAA};
constexpr Rgb kPalettes[2][3] = {{{0x00, 0xAA, 0x00}, {0xAA, 0x00, 0x00}, {0xAA, 0x55, 0x00}},
                                 {{0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0xAA}, {0xAA, 0xAA, 0xAA}}};

int pixelOf(const std::vector<unsigned char>& memory, int x, int y) {
    const size_t at = (y % 2 ? 8192u : 0u) + static_cast<size_t>(80 * (y / 2) + x / 4);
    return at < memory.size() ? (memory[at] >> (6 - 2 * (x % 4))) & 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: brinemark_pic_to_png PICTURE PALETTE PNG\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 7 || file[0] != 0xFD) {
        std::fprintf(stderr, "%s is not a picture file\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> memory(file.begin() + 7, file.end());
    const int palette = argv[2][0] == '0' ? 0 : 1;
    constexpr int kW = 640, kH = 480;
    std::vector<unsigned char> rgb(static_cast<size_t>(kW * kH * 3));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int c = pixelOf(memory, x / 2, y * 200 / kH);
            const Rgb v = c == 0 ? kBlue : kPalettes[palette][c - 1];
            unsigned char* p = &rgb[static_cast<size_t>((y * kW + x) * 3)];
            p[0] = v.r;
            p[1] = v.g;
            p[2] = v.b;
        }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kH; ++y) png_write_row(png, &rgb[static_cast<size_t>(y * kW * 3)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return 0;
}
