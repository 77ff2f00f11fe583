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

TEST(Screenshot, IsTheExactScreenAsAnIndexedPictureAndNeverReplacesOne) {
    const fs::path dir = fs::temp_directory_path() / ("bm-shots-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<uint8_t> memory(kScreenMemoryBytes, 0);
    memory[0] = 0b00011011;    // row 0: colours 0, 1, 2, 3
    memory[8192 + 79] = 0x03;  // row 1, pixel 319: colour 3
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 22;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    std::ofstream(dir / "brinemark-20261222-090507.png") << "an older picture";

    const auto first = saveScreenshot(dir, FrameView{memory.data(), 1, 1}, when);
    const auto second = saveScreenshot(dir, FrameView{memory.data(), 1, 0}, when);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "brinemark-20261222-090507-2.png");
    EXPECT_EQ(second->filename(), "brinemark-20261222-090507-3.png");
    std::ifstream older(dir / "brinemark-20261222-090507.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older picture");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, first->c_str()));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
    EXPECT_EQ(image.colormap_entries, 4u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto pixel = [&](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
        return uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
    };
    EXPECT_EQ(pixel(0, 0), 0x0000AAu);
    EXPECT_EQ(pixel(1, 0), 0x00AAAAu);
    EXPECT_EQ(pixel(2, 0), 0xAA00AAu);
    EXPECT_EQ(pixel(3, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(319, 1), 0xFFFFFFu);
    EXPECT_EQ(pixel(319, 0), 0x0000AAu);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bm
