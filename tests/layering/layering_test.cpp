#include "layering/layering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace bm::layering {
namespace {

namespace fs = std::filesystem;

// A copy of the sources to plant includes in.
struct SourceCopy : ::testing::Test {
    static void SetUpTestSuite() {
        root = fs::temp_directory_path() / ("brinemark-layering-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* folder : {"platform", "game", "ports", "combat", "events", "host", "apps", "assets",
                                   "dist", "tests", "bench"})
            if (fs::exists(fs::path(BRINEMARK_SOURCE_DIR) / folder))
                fs::copy(fs::path(BRINEMARK_SOURCE_DIR) / folder, root / folder, fs::copy_options::recursive);
        fs::copy_file(fs::path(BRINEMARK_SOURCE_DIR) / "CMakeLists.txt", root / "CMakeLists.txt");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    static fs::path root;
};
fs::path SourceCopy::root;

TEST_F(SourceCopy, TheSourcesKeepTheLayers) {
    for (const Violation& v : check(root)) ADD_FAILURE() << describe(v);
}

TEST_F(SourceCopy, APlantedIncludeIsFoundOnlyWhereARuleForbidsIt) {
    const struct {
        const char* file;
        const char* line;
        bool forbidden;
    } cases[] = {
        {"platform/display.cpp", "#include \"game/game.h\"", true},
        {"platform/files.cpp", "#include \"host/disk/disk_files.h\"", true},
        // Climbing out of the folder or naming it in angle brackets reaches the same files.
        {"platform/display.cpp", "#include \"../game/game.h\"", true},
        {"platform/display.cpp", "#include <game/game.h>", true},
        {"platform/display.cpp", "#include \"../../outside.h\"", true},
        {"game/sailing.cpp", "#include \"../host/headless/headless_host.h\"", true},
        {"game/sailing.cpp", "#include <host/headless/headless_host.h>", true},
        {"platform/sound.cpp", "#  include <chrono>", true},
        {"platform/machine.cpp", "#include <unistd.h>", true},
        {"game/sailing.cpp", "#include \"host/headless/headless_host.h\"", true},
        {"ports/harbour.cpp", "#include \"apps/whatever.h\"", true},
        {"combat/gunnery.cpp", "#include <sys/stat.h>", true},
        {"events/fog.cpp", "#include <fstream>", true},
        {"events/fog.cpp", "#include <thread>", true},
        {"apps/headless_main.cpp", "#include <SDL.h>", true},
        {"host/headless_host.cpp", "#include <SDL2/SDL_audio.h>", true},
        {"tests/game/startup_test.cpp", "#include <SDL.h>", true},
        // Allowed: the window host and its tests with SDL, the hosts with the system, the font tool.
        {"host/sdl_view.cpp", "#include <SDL.h>", false},
        {"tests/window/view_test.cpp", "#include <SDL.h>", false},
        {"host/headless_host.cpp", "#include <chrono>", false},
        {"platform/fontgen/fontgen.cpp", "#include <fstream>", false},
        {"game/sailing.cpp", "#include \"platform/machine.h\"", false},
        {"game/sailing.cpp", "#include <vector>", false},
        {"game/sailing.cpp", "#include \"../platform/machine.h\"", false},
        {"platform/display.cpp", "#include \"./display.h\"", false},
    };
    for (const auto& c : cases) {
        const fs::path file = root / c.file;
        ASSERT_TRUE(fs::exists(file)) << c.file;
        const fs::path saved = file.string() + ".saved";
        fs::copy_file(file, saved, fs::copy_options::overwrite_existing);
        std::ofstream(file, std::ios::app) << "\n" << c.line << "\n";
        const std::vector<Violation> found = check(root);
        fs::rename(saved, file);
        if (!c.forbidden) {
            EXPECT_TRUE(found.empty())
                << c.file << ": " << c.line << ": " << (found.empty() ? "" : describe(found[0]));
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.line;
        EXPECT_EQ(found[0].file, c.file);
        EXPECT_NE(std::string(c.line).find(found[0].include), std::string::npos) << found[0].include;
    }
}

TEST_F(SourceCopy, EverySourceIsNamedByTheBuild) {
    for (const std::string& file : unlistedSources(root))
        ADD_FAILURE() << file << " is named by no CMakeLists.txt";
}

TEST_F(SourceCopy, ASourceNoCMakeListsNamesIsFound) {
    const struct {
        const char* source;  // planted, unless it is already there
        const char* cmakeFile;
        const char* added;    // to the CMakeLists.txt
        const char* removed;  // from it
        bool unlisted;
    } cases[] = {
        {"tests/window/planted_test.cpp", "tests/CMakeLists.txt", "", "", true},
        {"tests/window/package_test.cpp", "tests/CMakeLists.txt", "", " package_test.cpp", true},
        // A name another folder's test program lists, or one only a comment mentions, is not this one.
        {"tests/host/files_test.cpp", "tests/CMakeLists.txt", "", "", true},
        {"tests/host/planted_test.cpp", "tests/CMakeLists.txt",
         "brinemark_test_folder(window SOURCES planted_test.cpp)", "", true},
        {"host/planted.cpp", "host/CMakeLists.txt", "# planted.cpp is mentioned only here", "", true},
        {"host/planted.cpp", "host/CMakeLists.txt", "add_library(planted STATIC planted.cpp)", "", false},
        {"tests/host/planted_test.cpp", "tests/CMakeLists.txt",
         "brinemark_test_folder(host\n  SOURCES \"planted_test.cpp\")", "", false},
        {"ports/planted.cpp", "game/CMakeLists.txt",
         "target_sources(x PRIVATE ${PROJECT_SOURCE_DIR}/ports/planted.cpp)", "", false},
        {"platform/fontgen/planted.cpp", "platform/CMakeLists.txt",
         "add_executable(p ${CMAKE_CURRENT_SOURCE_DIR}/fontgen/planted.cpp)", "", false},
        // Named only where the web build is made.
        {"apps/planted.cpp", "apps/CMakeLists.txt",
         "if(EMSCRIPTEN)\n  add_executable(p planted.cpp)\nendif()", "", false},
    };
    for (const auto& c : cases) {
        const fs::path source = root / c.source;
        const fs::path cmakeFile = root / c.cmakeFile;
        const bool planted = !fs::exists(source);
        if (planted) std::ofstream(source) << "int planted();\n";
        const fs::path saved = cmakeFile.string() + ".saved";
        fs::copy_file(cmakeFile, saved, fs::copy_options::overwrite_existing);
        std::string text;
        {
            std::ifstream in(cmakeFile);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (*c.removed != '\0') {
            const size_t at = text.find(c.removed);
            ASSERT_NE(at, std::string::npos) << c.cmakeFile << " names no" << c.removed;
            text.erase(at, std::strlen(c.removed));
        }
        std::ofstream(cmakeFile) << text << "\n" << c.added << "\n";
        const std::vector<std::string> unlisted = unlistedSources(root);
        fs::rename(saved, cmakeFile);
        if (planted) fs::remove(source);
        const std::vector<std::string> expected =
            c.unlisted ? std::vector<std::string>{c.source} : std::vector<std::string>{};
        EXPECT_EQ(unlisted, expected) << c.source << " with " << c.cmakeFile << " + \"" << c.added << "\"";
    }
}

}  // namespace
}  // namespace bm::layering
