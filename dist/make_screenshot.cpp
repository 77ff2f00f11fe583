// Turns a picture of the headless runner (the exact 320x200 screen) into a screenshot for the
// software centres: the screen at its true 4:3 shape, 960x720, each column three pixels wide and
// each row three or four pixels tall (nearest, so that every pixel edge stays hard).
//
// brinemark_make_screenshot SCREEN_PNG OUTPUT_PNG
#include <png.h>

#include <cstdint>
#include <iostream>
#include <vector>

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kWidth = 960;
constexpr int kHeight = 720;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: brinemark_make_screenshot SCREEN_PNG OUTPUT_PNG\n";
        return 2;
    }
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, argv[1])) {
        std::cerr << "brinemark_make_screenshot: cannot read " << argv[1] << "\n";
        return 1;
    }
    in.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> screen(PNG_IMAGE_SIZE(in));
    if (in.width != kScreenWidth || in.height != kScreenHeight ||
        !png_image_finish_read(&in, nullptr, screen.data(), 0, nullptr)) {
        png_image_free(&in);
        std::cerr << "brinemark_make_screenshot: " << argv[1] << " is no 320x200 screen\n";
        return 1;
    }
    std::vector<uint8_t> shot(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        const int row = y * kScreenHeight / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const int column = x * kScreenWidth / kWidth;
            const uint8_t* from = &screen[(static_cast<size_t>(row) * kScreenWidth + column) * 3];
            uint8_t* to = &shot[(static_cast<size_t>(y) * kWidth + x) * 3];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = kWidth;
    out.height = kHeight;
    out.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&out, argv[2], 0, shot.data(), 0, nullptr)) {
        std::cerr << "brinemark_make_screenshot: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
