/*
 * Turns one frame into two PNG files, one at the screen's own size and one enlarged.
 * saveScreenshot looks for a take number whose two names are both free and calls writeNew for
 * each; that creates the file and has writeIndexedPng decode the frame, lay out its rows and pass
 * them to writePng. Failures come back as return values, and writeNew and saveScreenshot remove
 * what they had made.
 */
#include "host/window/screenshot.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <vector>

#include "host/view/screen_view.h"

namespace bm {

namespace {

// The screen row shown in row `y` of the enlargement: 200 rows over 960, each 4 or 5 tall.
int sourceRow(int y) {
    // Integer division spreads the uneven height: y 0 to 4 give row 0, y 20 to 23 give row 4 and y
    // 24 gives row 5. The last, y 959, gives 199.
    return y * kScreenHeight / kEnlargedHeight;
}

// A picture of colour numbers as a PNG's rows, with its four colours.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    // Pointers into the caller's pixels, one byte a pixel; those buffers have to outlive writePng.
    std::vector<png_bytep> rows;
    std::array<png_color, 4> palette{};
};

bool writePng(std::FILE* file, const IndexedPicture& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // libpng reports an error by jumping back here. png and info are not changed after this line,
    // so they still hold good then; no object with a destructor may be created below, as the jump
    // would skip it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Two bits a pixel: the colour numbers themselves, with the frame's four colours as palette.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    png_write_info(png, info);
    // The rows hold one byte a pixel; this has libpng pack four of them into each byte.
    png_set_packing(png);
    png_write_image(png, const_cast<png_bytepp>(picture.rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeIndexedPng(std::FILE* file, const FrameView& frame, bool enlarged) {
    std::vector<uint8_t> numbers(kScreenPixels);
    decodeScreen(frame.memory, numbers.data());
    IndexedPicture picture;
    picture.width = enlarged ? kEnlargedWidth : kScreenWidth;
    picture.height = enlarged ? kEnlargedHeight : kScreenHeight;
    std::vector<uint8_t> wide;
    if (enlarged) {
        // Each screen row four times as wide; the rows themselves are repeated below.
        const size_t across = kEnlargedWidth / kScreenWidth;
        wide.resize(static_cast<size_t>(kEnlargedWidth) * kScreenHeight);
        // One division serves the whole buffer: bytes 1280 to 1283, the start of the second wide
        // row, all take number 320, the start of the second screen row.
        for (size_t i = 0; i < wide.size(); ++i) wide[i] = numbers[i / across];
    }
    for (int y = 0; y < picture.height; ++y)
        picture.rows.push_back(enlarged ? wide.data() + static_cast<size_t>(sourceRow(y)) * kEnlargedWidth
                                        : numbers.data() + static_cast<size_t>(y) * kScreenWidth);
    const auto colours = frameColours(frame.background, frame.palette);
    for (size_t i = 0; i < picture.palette.size(); ++i)
        picture.palette[i] =
            png_color{static_cast<png_byte>(colours[i] >> 16), static_cast<png_byte>(colours[i] >> 8),
                      static_cast<png_byte>(colours[i])};
    return writePng(file, picture);
}

// Makes the file new or not at all ("x"), so that an earlier picture is never replaced.
enum class Written { Done, Taken, Failed };
Written writeNew(const std::filesystem::path& path, const FrameView& frame, bool enlarged) {
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) {
        std::error_code error;
        // The open fails alike for a name in use and a folder that cannot be written; this tells
        // whether another take is worth trying.
        return std::filesystem::exists(path, error) ? Written::Taken : Written::Failed;
    }
    const bool written = writeIndexedPng(file, frame, enlarged);
    // fclose stands first so that the file is closed either way; its result counts because
    // buffered bytes may reach the disk only now.
    if (std::fclose(file) != 0 || !written) {
        std::error_code error;
        std::filesystem::remove(path, error);
        return Written::Failed;
    }
    return Written::Done;
}

}  // namespace

std::string screenshotName(const std::tm& when, int take, bool enlarged) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
    std::string name = std::string("brinemark-") + stamp;
    if (take > 1) name += "-" + std::to_string(take);
    return name + (enlarged ? "-1280x960.png" : ".png");
}

std::optional<ScreenshotFiles> saveScreenshot(const std::filesystem::path& dir, const FrameView& frame,
                                              const std::tm& when) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    for (int take = 1; take < 1000; ++take) {
        const ScreenshotFiles files{dir / screenshotName(when, take), dir / screenshotName(when, take, true)};
        // Looked at first, so that a take with only its enlargement's name in use is passed over
        // before anything is written.
        if (std::filesystem::exists(files.enlarged, error)) continue;
        const Written exact = writeNew(files.exact, frame, false);
        if (exact == Written::Taken) continue;
        if (exact == Written::Failed) return std::nullopt;
        const Written large = writeNew(files.enlarged, frame, true);
        if (large == Written::Done) return files;
        // The two pictures stand or fall together, so the exact one goes too; only a name taken
        // since the look above leads to another take.
        std::filesystem::remove(files.exact, error);
        if (large == Written::Failed) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace bm
