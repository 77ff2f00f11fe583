/*
 * Saves screenshots from a hand-made screen memory, reads the files back with libpng and compares
 * them pixel by pixel. Two pixels' worth of places are marked, the start of row 0 and the end of
 * row 1, so that a wrong row order or bit order shows. Files planted beforehand occupy some of the
 * names, which checks that saving moves on to a free number and leaves older pictures untouched.
 */
#include "host/window/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "host/view/screen_view.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    unsigned width = 0;
    unsigned height = 0;
    // Stays 0 for a file without a palette, so comparing it with 4 also proves that the picture is
    // an indexed one.
    unsigned colours = 0;  // palette entries
    std::vector<uint8_t> bytes;
    // Gives 0xRRGGBB from rows stored top down without padding: pixel (319, 1) starts at byte (320
    // + 319) * 3 = 1917. The caller keeps x and y inside the picture.
    uint32_t at(unsigned x, unsigned y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    }
};

std::optional<Rgb> readRgb(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    Rgb rgb{image.width,
            image.height,
            (image.format & PNG_FORMAT_FLAG_COLORMAP) ? image.colormap_entries : 0,
            {}};
    // Asks libpng to expand the palette to plain RGB. This overwrites the format found in the
    // file, so the palette must be looked at before it, and the buffer's size, which depends on
    // the format, worked out after it.
    image.format = PNG_FORMAT_RGB;
    rgb.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.bytes.data(), 0, nullptr)) return std::nullopt;
    return rgb;
}

TEST(Screenshot, IsTheExactScreenAsAnIndexedPictureAndNeverReplacesOne) {
    const fs::path dir = fs::temp_directory_path() / ("bm-shots-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<uint8_t> memory(kScreenMemoryBytes, 0);
    memory[0] = 0b00011011;    // row 0: colours 0, 1, 2, 3
    // Odd rows start at byte 8192. A row is 80 bytes of four pixels, so byte 79 holds pixels 316
    // to 319 and its lowest two bits are the last one.
    memory[8192 + 79] = 0x03;  // row 1, pixel 319: colour 3
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 are December 2026, as the
    // file names below show.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 22;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    std::ofstream(dir / "brinemark-20261222-090507.png") << "an older picture";

    // The enlargement of the third take is there already: that take is skipped whole.
    std::ofstream(dir / "brinemark-20261222-090507-3-1280x960.png") << "an older enlargement";
    // The plain name is taken, so the first take becomes number 2. Number 3 has its enlargement's
    // name taken, so the second take becomes number 4 and no exact picture numbered 3 appears.
    const auto first = saveScreenshot(dir, FrameView{memory.data(), 1, 1}, when);
    const auto second = saveScreenshot(dir, FrameView{memory.data(), 1, 0}, when);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->exact.filename(), "brinemark-20261222-090507-2.png");
    EXPECT_EQ(first->enlarged.filename(), "brinemark-20261222-090507-2-1280x960.png");
    EXPECT_EQ(second->exact.filename(), "brinemark-20261222-090507-4.png");
    EXPECT_FALSE(fs::exists(dir / "brinemark-20261222-090507-3.png"));
    std::ifstream older(dir / "brinemark-20261222-090507.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older picture");

    const auto exact = readRgb(first->exact);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->width, 320u);
    EXPECT_EQ(exact->height, 200u);
    EXPECT_EQ(exact->colours, 4u);
    auto pixel = [&](unsigned x, unsigned y) { return exact->at(x, y); };
    EXPECT_EQ(pixel(0, 0), 0x0000AAu);
    EXPECT_EQ(pixel(1, 0), 0x00AAAAu);
    EXPECT_EQ(pixel(2, 0), 0xAA00AAu);
    EXPECT_EQ(pixel(3, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(319, 1), 0xFFFFFFu);
    // The pixel above the marked one keeps colour 0, which shows that the byte at 8192 landed in
    // row 1 and not in row 0.
    EXPECT_EQ(pixel(319, 0), 0x0000AAu);

    // The enlargement: every screen pixel 4 wide and 4 or 5 tall (200 rows over 960), nothing
    // blended, in the same four colours.
    const auto large = readRgb(first->enlarged);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 1280u);
    EXPECT_EQ(large->height, 960u);
    EXPECT_EQ(large->colours, 4u);
    int mismatched = 0;
    // Mismatches are counted instead of checked one by one, as a shifted picture would print over
    // a million failures. The division rounds down: y = 4 gives 800 / 960 = 0 and y = 5 gives 1000
    // / 960 = 1, while y = 10 is the first of row 2.
    for (unsigned y = 0; y < 960; ++y)
        for (unsigned x = 0; x < 1280; ++x) mismatched += large->at(x, y) != pixel(x / 4, y * 200 / 960);
    EXPECT_EQ(mismatched, 0);
    // Row 1 of the screen (its last pixel white) is rows 5 to 9 of the enlargement.
    for (const auto& [y, white] : {std::pair{4u, false}, {5u, true}, {9u, true}, {10u, false}})
        EXPECT_EQ(large->at(1279, y) == 0xFFFFFFu, white) << y;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bm
