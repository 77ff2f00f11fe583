#include "host/window/screenshot.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <vector>

#include "host/view/screen_view.h"

namespace bm {

namespace {

bool writeIndexedPng(std::FILE* file, const FrameView& frame) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    std::vector<uint8_t> numbers(kScreenPixels);
    decodeScreen(frame.memory, numbers.data());
    std::vector<png_bytep> rows(kScreenHeight);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = numbers.data() + y * kScreenWidth;
    const auto colours = frameColours(frame.background, frame.palette);
    std::array<png_color, 4> palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = png_color{static_cast<png_byte>(colours[i] >> 16),
                               static_cast<png_byte>(colours[i] >> 8), static_cast<png_byte>(colours[i])};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Two bits a pixel: the colour numbers themselves, with the frame's four colours as palette.
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_set_packing(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string screenshotName(const std::tm& when, int take) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
    std::string name = std::string("brinemark-") + stamp;
    if (take > 1) name += "-" + std::to_string(take);
    return name + ".png";
}

std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& dir, const FrameView& frame,
                                                    const std::tm& when) {
    for (int take = 1; take < 1000; ++take) {
        const std::filesystem::path path = dir / screenshotName(when, take);
        // "x": the file is made new or not at all, so an earlier picture is never replaced.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (file == nullptr) {
            std::error_code error;
            if (std::filesystem::exists(path, error)) continue;
            return std::nullopt;
        }
        const bool written = writeIndexedPng(file, frame);
        if (std::fclose(file) != 0 || !written) {
            std::error_code error;
            std::filesystem::remove(path, error);
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

}  // namespace bm
