#include <gtest/gtest.h>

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
    const std::vector<fs::path> files = {
        "bin/brinemark",
        "share/brinemark/engel.pic",
        "share/brinemark/aim.pic",
        "share/brinemark/map.pic",
        "share/brinemark/figures.dat",
        "share/brinemark/h.dat",
        fs::path("share/applications") / (std::string(app) + ".desktop"),
        fs::path("share/metainfo") / (std::string(app) + ".metainfo.xml"),
        fs::path("share/icons/hicolor/64x64/apps") / (std::string(app) + ".png"),
        fs::path("share/icons/hicolor/128x128/apps") / (std::string(app) + ".png"),
        fs::path("share/icons/hicolor/256x256/apps") / (std::string(app) + ".png"),
        "share/man/man6/brinemark.6",
    };
    for (const fs::path& f : files) EXPECT_TRUE(fs::is_regular_file(*prefix / f)) << f;

    const auto desktop = runProgram({"desktop-file-validate", (*prefix / files[6]).string()}, {},
                                    std::chrono::seconds(20), true);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->status, 0) << desktop->output;
    EXPECT_EQ(desktop->output, "");  // not even a hint
    const auto metainfo = runProgram({"appstreamcli", "validate", "--no-net", (*prefix / files[7]).string()},
                                     {}, std::chrono::seconds(60), true);
    ASSERT_TRUE(metainfo);
    EXPECT_EQ(metainfo->status, 0) << metainfo->output;

    // The icon is the ship drawn on the sea, at its stated size.
    const auto icon = testing_x::readPng(*prefix / files[8]);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 64);
    EXPECT_EQ(icon->height, 64);
    EXPECT_EQ(icon->at(0, 0), 0x0000AAu);
    EXPECT_GT(std::count(icon->pixels.begin(), icon->pixels.end(), 0xFFFFFFu), 100);
}

}  // namespace
}  // namespace bm
