/*
 * Installs the built game under a scratch prefix and examines the resulting tree from outside: the
 * expected files are there, two standard validators accept the desktop entry and the metainfo, and
 * the icons and screenshots decode to the right sizes. All later steps read from that one install,
 * so its failure ends the test at once. The list of files serves twice, for the existence check
 * and, by index, to find what the validators and the metainfo search read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/data_files.h"
#include "x_session.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using testing_x::runProgram;

TEST(Install, PutsTheGameOnTheDesktopAsADesktopProgramAndItsFilesValidate) {
    const fs::path build = BRINEMARK_BUILD_DIR;
    // Under a prefix chosen at install time: everything, the data included, goes below it.
    const auto prefix = testing_x::installUnder(build, build / "tests" / "install-prefix");
    ASSERT_TRUE(prefix) << "cmake --install failed";
    const char* app = "org.brinemark.Brinemark";
    // The first three entries keep their places: files[1] and files[2] are picked out by index
    // further down, so new files go at the end.
    std::vector<fs::path> files = {
        "bin/brinemark",
        fs::path("share/applications") / (std::string(app) + ".desktop"),
        fs::path("share/metainfo") / (std::string(app) + ".metainfo.xml"),
        "share/man/man6/brinemark.6.gz",
        "share/doc/brinemark/copyright",
        "share/brinemark/screenshots/chart.png",
    };
    for (const char* name : kDataFiles) files.push_back(fs::path("share/brinemark") / name);
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_TRUE(
            fs::is_regular_file(*prefix / "share/icons/hicolor" / dir / "apps" / (std::string(app) + ".png")))
            << dir;
    }
    for (const fs::path& f : files) EXPECT_TRUE(fs::is_regular_file(*prefix / f)) << f;

    const auto desktop = runProgram({"desktop-file-validate", (*prefix / files[1]).string()}, {},
                                    std::chrono::seconds(20), true);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->status, 0) << desktop->output;
    EXPECT_EQ(desktop->output, "");  // not even a hint
    // With --no-net appstreamcli leaves the addresses in the metainfo alone, so the result does
    // not depend on a connection. Unlike the desktop entry, its output may hold remarks as long as
    // the status is 0.
    const auto metainfo = runProgram({"appstreamcli", "validate", "--no-net", (*prefix / files[2]).string()},
                                     {}, std::chrono::seconds(60), true);
    ASSERT_TRUE(metainfo);
    EXPECT_EQ(metainfo->status, 0) << metainfo->output;

    // The icon is the ship drawn on the sea at each stated size, sharp down to the smallest: only
    // the game's four colours, never a blend of them.
    for (const int size : {16, 24, 64}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const auto icon =
            testing_x::readPng(*prefix / "share/icons/hicolor" / dir / "apps" / (std::string(app) + ".png"));
        ASSERT_TRUE(icon) << dir;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        EXPECT_EQ(icon->at(0, 0), 0x0000AAu);
        // More than a fortieth of the picture must be white, which shows that the ship is there at
        // all: 256 / 40 gives 6, so at least 7 pixels at size 16, and at least 103 at size 64.
        EXPECT_GT(std::count(icon->pixels.begin(), icon->pixels.end(), 0xFFFFFFu), size * size / 40) << dir;
        for (const uint32_t pixel : icon->pixels)
            ASSERT_TRUE(pixel == 0x0000AA || pixel == 0x00AAAA || pixel == 0xAA00AA || pixel == 0xFFFFFF)
                << dir << " has the blended colour " << std::hex << pixel;
    }

    // The metainfo names the licence and the screenshots that come with the game.
    std::ifstream metainfoFile(*prefix / files[2]);
    const std::string xml((std::istreambuf_iterator<char>(metainfoFile)), {});
    EXPECT_NE(xml.find("<project_license>MIT</project_license>"), std::string::npos);
    for (const char* shot : {"title.png", "chart.png", "battle.png"}) {
        // The slash before the name and the closing tag after it pin down the whole file name, so
        // a longer name that merely ends in "chart.png" does not count.
        EXPECT_NE(xml.find(std::string("/") + shot + "</image>"), std::string::npos) << shot;
        const auto picture = testing_x::readPng(*prefix / "share/brinemark/screenshots" / shot);
        ASSERT_TRUE(picture) << shot;
        EXPECT_EQ(picture->width, 960);
        EXPECT_EQ(picture->height, 720);
    }
}

}  // namespace
}  // namespace bm
