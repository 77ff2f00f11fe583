// The Debian package as a player's system receives it: made by CPack from the build, unpacked
// into a scratch root, and checked by lintian.
#include <gtest/gtest.h>

#include <sstream>

#include "game/data_files.h"
#include "x_session.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_x::runProgram;

// Each stage needs the one before it: cpack makes the package, dpkg-deb unpacks it, and the game
// is started from the unpacked tree. ASSERT guards those stages, while single missing files are
// reported with EXPECT so that one run names them all.
TEST(Package, TheDebianPackageHoldsTheGameItsDataAndDesktopFilesAndDependsOnRuntimeLibrariesOnly) {
    const fs::path build = BRINEMARK_BUILD_DIR;
    const fs::path scratch = build / "tests" / "package";
    // An earlier run's package must be gone, because the package is found below by its extension
    // alone.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const auto made = runProgram({"cpack", "-G", "DEB", "-B", (scratch / "out").string(), "--config",
                                  (build / "CPackConfig.cmake").string()},
                                 {}, 240s, true);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 0) << made->output;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(scratch / "out"))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << made->output;

    const fs::path root = scratch / "root";
    // The -x option only extracts the files: no maintainer script runs, nothing is registered with
    // the system and no root rights are needed.
    const auto unpacked = runProgram({"dpkg-deb", "-x", deb.string(), root.string()}, {}, 60s, true);
    ASSERT_TRUE(unpacked);
    ASSERT_EQ(unpacked->status, 0) << unpacked->output;
    const std::string app = "org.brinemark.Brinemark";
    std::vector<fs::path> files = {
        "usr/games/brinemark",
        "usr/share/brinemark/screenshots/title.png",
        "usr/share/brinemark/screenshots/chart.png",
        "usr/share/brinemark/screenshots/battle.png",
        "usr/share/applications/" + app + ".desktop",
        "usr/share/metainfo/" + app + ".metainfo.xml",
        "usr/share/man/man6/brinemark.6.gz",
        "usr/share/doc/brinemark/copyright",
        "usr/share/doc/brinemark/changelog.gz",
    };
    for (const char* name : kDataFiles) files.push_back(fs::path("usr/share/brinemark") / name);
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        files.push_back(fs::path("usr/share/icons/hicolor") / dir / "apps" / (app + ".png"));
    }
    for (const fs::path& f : files) EXPECT_TRUE(fs::is_regular_file(root / f)) << f;

    // The game unpacked there starts and answers, finding nothing missing of its own.
    const auto version = runProgram({(root / "usr/games/brinemark").string(), "--version"}, {}, 20s, true);
    ASSERT_TRUE(version);
    // The version macro is a string literal that the compiler joins to its neighbours. The
    // comparison is exact, so any further line in the captured output fails it.
    EXPECT_EQ(version->output, "brinemark " BRINEMARK_VERSION_TEXT "\n");

    // Prints the one control field, the list of packages that must be installed along with the
    // game.
    const auto depends = runProgram({"dpkg-deb", "-f", deb.string(), "Depends"}, {}, 20s, true);
    ASSERT_TRUE(depends);
    EXPECT_NE(depends->output.find("libsdl2-2.0-0"), std::string::npos) << depends->output;
    EXPECT_NE(depends->output.find("libpng16-16"), std::string::npos) << depends->output;
    EXPECT_NE(depends->output.find("libinih1"), std::string::npos) << depends->output;  // the settings
    // A "-dev" package holds headers for building; a player's system needs the runtime libraries
    // alone.
    EXPECT_EQ(depends->output.find("-dev"), std::string::npos) << depends->output;

    // lintian finds no error (its warnings and notes are advice).
    const auto lint = runProgram({"lintian", "--no-tag-display-limit", deb.string()}, {}, 240s, true);
    ASSERT_TRUE(lint) << "lintian could not be run (make deps installs it)";
    std::istringstream lines(lint->output);
    // rfind with position 0 matches at the start of the line only, so "E: " in the middle of a
    // warning's text does not count as an error.
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    // 127 is the usual status for a command that was not found. Such a run prints no "E: " line
    // and would otherwise pass as a clean report.
    EXPECT_NE(lint->status, 127) << "lintian is not installed (make deps installs it)";
}

}  // namespace
}  // namespace bm
