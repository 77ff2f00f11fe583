/*
 * Runs check() and unlistedSources() on a temporary copy of the source folders, first as the
 * sources stand and then with one change planted at a time. The copy is made once and shared by
 * the tests of the fixture, so each change is held by an object that undoes it at the end of its
 * scope, before the next case starts. A case compares the whole result with what it expects, so a
 * violation or an unlisted source already in the tree shows up in the planted cases too. Two
 * further tests leave the copy alone and hold the rule table against the planted cases and the
 * hacking guide.
 */
#include "layering/layering.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace bm::layering {
namespace {

namespace fs = std::filesystem;

// Reads to the end of the file, line ends included, so that what is saved can be written back. A
// file that cannot be opened gives an empty string, not an error.
std::string readText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy of the sources to plant includes and files in.
struct SourceCopy : ::testing::Test {
    // Runs once before the first test of the fixture, not before each one: copying the tree for
    // every test would be slow. The price is that a test which leaves the copy changed changes it
    // for the tests after it.
    static void SetUpTestSuite() {
        // The process id keeps two runs of the tests at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("brinemark-layering-" + std::to_string(::getpid()));
        // A run that was killed may have left a folder under a process id that is now used again.
        // Without this its files would still be there, and copy_file throws when the target
        // exists.
        fs::remove_all(root);
        fs::create_directories(root);
        const fs::path source(BRINEMARK_SOURCE_DIR);
        for (const std::string_view folder : kSourceFolders) {
            if (!fs::is_directory(source / folder)) continue;
            fs::create_directories(root / folder);
            // The web test's npm packages are not the project's sources.
            for (auto entry = fs::recursive_directory_iterator(source / folder);
                 entry != fs::recursive_directory_iterator(); ++entry) {
                // The path below the source root, put under the copy's root: source/game/game.h
                // becomes root/game/game.h. A folder is visited before what it holds, so the
                // target folder is there by the time its files are copied.
                const fs::path to = root / entry->path().lexically_relative(source);
                // Has to be asked before the general folder case, which would create the folder
                // and let the iterator walk down into it. Nothing below it is visited, so no file
                // is copied to a folder that was not made.
                if (entry->is_directory() && entry->path().filename() == "node_modules")
                    entry.disable_recursion_pending();
                else if (entry->is_directory())
                    fs::create_directories(to);
                else if (entry->is_regular_file())
                    fs::copy_file(entry->path(), to);
            }
        }
        // The top CMakeLists.txt lies in none of the source folders, so the loop does not bring it
        // along.
        fs::copy_file(source / "CMakeLists.txt", root / "CMakeLists.txt");
    }
    // Runs once after the last test of the fixture, and takes away anything still left in the
    // copy.
    static void TearDownTestSuite() { fs::remove_all(root); }
    static fs::path root;
};
// Empty until SetUpTestSuite has run, so only tests of the fixture may use it. It is static
// because the set-up of the suite is, with no test object to hold it.
fs::path SourceCopy::root;

// A file of the copy with text added at its end (and some taken out), put back as it was when the
// plant goes; a file that was not there is made, and removed again.
class Plant {
  public:
    // Saves the old text before it opens the file for writing, since opening it empties it. Only
    // the first occurrence of the removed text is taken out. If there is none, the constructor
    // returns before writing anything: the file stays as it was, the added text is not planted
    // either, and the caller has to ask missing().
    Plant(const fs::path& file, const std::string& added, const std::string& removed = "") : file_(file) {
        if (fs::exists(file)) text_ = readText(file);
        std::string text = text_.value_or("");
        if (!removed.empty()) {
            const size_t at = text.find(removed);
            if (at == std::string::npos) {
                missing_ = true;
                return;
            }
            text.erase(at, removed.size());
        }
        // The newline in front keeps the added line from running on from a last line that has no
        // line end. The stream is a temporary, closed at the end of the statement, so the text is
        // in the file by the time the constructor returns.
        std::ofstream(file) << text << "\n" << added << "\n";
    }
    // Two plants on the same file must go in the reverse of the order they were made, as local
    // variables do: the later one saved the text with the earlier one's change in it.
    ~Plant() {
        if (text_)
            std::ofstream(file_) << *text_;
        else
            fs::remove(file_);
    }
    // A copy would undo the change when it goes, while the first object still counts on it.
    Plant(const Plant&) = delete;
    Plant& operator=(const Plant&) = delete;
    bool missing() const { return missing_; }  // the text to take out was not there

  private:
    fs::path file_;
    // The text before the plant. No value means there was no file, which is not the same as an
    // empty file: the first is removed again, the second is written back empty.
    std::optional<std::string> text_;
    bool missing_ = false;
};

// Needs the copy without plants. Each violation is a failure of its own that does not stop the
// test, so one run lists them all.
TEST_F(SourceCopy, TheSourcesKeepTheLayers) {
    for (const Violation& v : check(root)) ADD_FAILURE() << describe(v);
}

// An include planted at the end of a file (made when it is not there), with a line added to a
// CMakeLists.txt where the case needs one, and the rows of rules() it breaks: none for an allowed one.
struct IncludeCase {
    // Relative to the root of the copy. The file may be new, but its folder must exist.
    const char* file;
    const char* line;
    // Names of rows, not their texts, in the order check() is expected to report them: an include
    // of SDL.h in the view gives "SDL" and then "view".
    std::vector<std::string_view> broken;
    // Set together with cmakeLine or not at all. The line can change which rows are broken: once
    // the view's library links SDL2, the same include in screen_view.cpp breaks "view" alone.
    const char* cmakeFile = nullptr;
    const char* cmakeLine = nullptr;
};

// Built on the first call and shared by two tests: one plants the cases, the other looks in them
// for each rule's name. A new row in rules() that has places therefore needs a case here that
// breaks it.
const std::vector<IncludeCase>& includeCases() {
    static const std::vector<IncludeCase> cases = {
        // The platform includes nothing of the project outside it, however the include is spelt.
        {"platform/display.cpp", "#include \"game/game.h\"", {"platform"}},
        {"platform/files.cpp", "#include \"host/disk/disk_files.h\"", {"platform"}},
        {"platform/display.cpp", "#include \"../game/game.h\"", {"platform"}},
        {"platform/display.cpp", "#include <game/game.h>", {"platform"}},
        {"platform/display.cpp", "#include \"../../outside.h\"", {"platform"}},
        {"platform/machine.cpp", "#include \"play/play_loop.h\"", {"platform"}},
        {"platform/machine.h", "#include \"voyage/voyage_log.h\"", {"platform"}},
        {"platform/display.cpp", "#include \"./display.h\"", {}},
        {"platform/display.cpp", "#include <cstdio>", {}},
        // game/: only the platform and itself.
        {"game/sailing.cpp", "#include \"ports/harbour.h\"", {"game"}},
        {"game/sailing.cpp", "#include \"play/play_loop.h\"", {"game"}},
        {"game/startup.cpp", "#include \"voyage/voyage_log.h\"", {"game"}},
        {"game/sailing.cpp", "#include \"host/headless/headless_host.h\"", {"game"}},
        {"game/sailing.cpp", "#include \"../host/headless/headless_host.h\"", {"game"}},
        {"game/sailing.cpp", "#include <host/headless/headless_host.h>", {"game"}},
        {"game/game.h", "#include \"assets/sources.h\"", {"game"}},
        {"game/sailing.cpp", "#include \"platform/machine.h\"", {}},
        {"game/sailing.cpp", "#include \"../platform/machine.h\"", {}},
        {"game/sailing.cpp", "#include \"game/question.h\"", {}},
        {"game/sailing.cpp", "#include <vector>", {}},
        // The other game folders: the platform, game/ and their own, never each other or play/.
        {"combat/boarding.cpp", "#include \"ports/harbour.h\"", {"game folders"}},
        {"ports/harbour.cpp", "#include \"combat/boarding.h\"", {"game folders"}},
        {"events/fog.cpp", "#include \"../combat/encounters.h\"", {"game folders"}},
        {"ports/port_services.h", "#include <events/fog.h>", {"game folders"}},
        {"ports/harbour.cpp", "#include \"play/play_loop.h\"", {"game folders"}},
        {"ports/harbour.cpp", "#include \"apps/headless_options.h\"", {"game folders"}},
        {"combat/gunnery.cpp", "#include \"host/view/screen_view.h\"", {"game folders"}},
        {"ports/port_services.cpp", "#include \"ports/harbour.h\"", {}},
        {"combat/gunnery.cpp", "#include \"./boarding.h\"", {}},
        {"events/fog.cpp", "#include \"game/question.h\"", {}},
        {"combat/gunnery.cpp", "#include \"platform/sound.h\"", {}},
        // play/: the platform, every game folder and itself.
        {"play/play_loop.cpp", "#include \"host/headless/headless_host.h\"", {"play"}},
        {"play/play_loop.cpp", "#include \"voyage/voyage_host.h\"", {"play"}},
        {"play/play_loop.h", "#include \"apps/headless_options.h\"", {"play"}},
        {"play/play_loop.cpp", "#include \"combat/gunnery.h\"", {}},
        {"play/play_loop.cpp", "#include \"events/fog.h\"", {}},
        {"play/play_loop.cpp", "#include \"platform/machine.h\"", {}},
        // voyage/: the platform and itself.
        {"voyage/voyage_log.cpp", "#include \"game/game.h\"", {"voyage"}},
        {"voyage/voyage_host.cpp", "#include \"host/disk/disk_files.h\"", {"voyage"}},
        {"voyage/voyage_host.h", "#include \"play/play_loop.h\"", {"voyage"}},
        {"voyage/voyage_host.cpp", "#include \"platform/machine.h\"", {}},
        // host/: the platform and the other hosts, nothing of the game, voyage/ or apps/.
        {"host/headless/headless_host.cpp", "#include \"game/game.h\"", {"host"}},
        {"host/window/window_host.cpp", "#include \"ports/harbour.h\"", {"host"}},
        {"host/key_script/key_script.cpp", "#include \"../../combat/boarding.h\"", {"host"}},
        {"host/speaker/speaker_synth.h", "#include <events/fog.h>", {"host"}},
        {"host/window/window_host.cpp", "#include \"play/play_loop.h\"", {"host"}},
        {"host/disk/disk_files.cpp", "#include \"voyage/voyage_log.h\"", {"host"}},
        {"host/headless/headless_host.cpp", "#include \"apps/headless_options.h\"", {"host"}},
        {"host/window/window_host.cpp", "#include \"host/disk/disk_files.h\"", {}},
        {"host/headless/headless_host.cpp", "#include \"platform/machine.h\"", {}},
        {"host/web/web_host.cpp", "#include \"host/view/screen_view.h\"", {}},
        // album/: the game, the play loop, the voyage logs and the headless host, no other host.
        {"album/voyage_pictures.cpp", "#include \"host/window/window_host.h\"", {"album"}},
        {"album/voyage_pictures.h", "#include \"host/disk/disk_files.h\"", {"album"}},
        {"album/voyage_pictures.cpp", "#include \"apps/headless_options.h\"", {"album"}},
        {"album/voyage_pictures.cpp", "#include \"play/play_loop.h\"", {}},
        {"album/voyage_pictures.cpp", "#include \"host/headless/headless_host.h\"", {}},
        {"album/voyage_pictures.cpp", "#include \"voyage/voyage_host.h\"", {}},
        {"album/voyage_pictures.cpp", "#include \"ports/harbour.h\"", {}},
        // The page's host: never the headless host's or the disk's files.
        {"host/web/web_host.cpp", "#include \"host/headless/headless_host.h\"", {"web"}},
        {"host/web/web_files.cpp", "#include \"../disk/disk_files.h\"", {"web"}},
        {"host/web/web_host.h", "#include <host/disk/disk_files.h>", {"web"}},
        {"host/web/web_host.cpp", "#include \"host/key_script/key_script.h\"", {}},
        // The generators: the platform, the game's two shared tables and assets/.
        {"assets/make_data.cpp", "#include \"game/game.h\"", {"assets"}},
        {"assets/chart_picture.cpp", "#include \"ports/harbour.h\"", {"assets"}},
        {"assets/fontgen/fontgen.cpp", "#include \"host/disk/disk_files.h\"", {"assets"}},
        {"assets/sources.h", "#include \"../voyage/voyage_log.h\"", {"assets"}},
        {"assets/make_data.cpp", "#include \"game/data_files.h\"", {}},
        {"assets/chart_picture.cpp", "#include \"game/chart_data.h\"", {}},
        {"assets/fontgen/fontgen.cpp", "#include \"assets/fontgen/box_drawing.h\"", {}},
        {"assets/preview.cpp", "#include \"platform/display.h\"", {}},
        {"assets/fontgen/fontgen.cpp", "#include <fstream>", {}},
        {"assets/make_data.cpp", "#include <filesystem>", {}},
        // The programs: anything but the tests and benchmarks.
        {"apps/headless_main.cpp", "#include \"tests/game/scripted_game.h\"", {"programs"}},
        {"apps/main.cpp", "#include \"bench/window/pacing.h\"", {"programs"}},
        {"dist/make_icon.cpp", "#include \"../tests/platform/fake_host.h\"", {"programs"}},
        {"apps/headless_main.cpp", "#include \"play/play_loop.h\"", {}},
        {"apps/headless_main.cpp", "#include \"voyage/voyage_host.h\"", {}},
        {"apps/main.cpp", "#include \"game/game.h\"", {}},
        {"apps/web_main.cpp", "#include \"host/web/web_host.h\"", {}},
        {"dist/make_icon.cpp", "#include \"platform/adapter_colours.h\"", {}},
        // The tests and benchmarks: anything.
        {"tests/game/sailing_test.cpp", "#include \"host/window/window_host.h\"", {}},
        {"bench/sailing_bench.cpp", "#include \"tests/game/scripted_game.h\"", {}},
        {"tests/host/headless_host_test.cpp", "#include <unistd.h>", {}},
        // Below the hosts: no operating-system header, and none of the host's standard headers.
        {"platform/machine.cpp", "#include <unistd.h>", {"below the hosts"}},
        {"platform/files.cpp", "#include <fcntl.h>", {"below the hosts"}},
        {"combat/gunnery.cpp", "#include <sys/stat.h>", {"below the hosts"}},
        {"play/play_loop.cpp", "#include <pthread.h>", {"below the hosts"}},
        {"platform/sound.cpp", "#  include <chrono>", {"below the hosts"}},
        {"events/fog.cpp", "#include <thread>", {"below the hosts"}},
        {"events/fog.cpp", "#include <fstream>", {"below the hosts"}},
        {"game/assets.cpp", "#include <filesystem>", {"below the hosts"}},
        {"ports/end_of_game.cpp", "#include <ctime>", {"below the hosts"}},
        {"game/game.h", "#include <time.h>", {"below the hosts"}},
        {"platform/random.cpp", "#include <random>", {"below the hosts"}},
        {"game/sailing.cpp", "#include <iostream>", {"below the hosts"}},
        {"play/play_loop.h", "#include <iostream>", {"below the hosts"}},
        {"host/headless/headless_host.cpp", "#include <chrono>", {}},
        {"host/disk/disk_files.cpp", "#include <sys/types.h>", {}},
        {"apps/headless_main.cpp", "#include <random>", {}},
        // voyage/ reads and writes its log files itself, and nothing more of the host's.
        {"voyage/voyage_log.cpp", "#include <chrono>", {"voyage files"}},
        {"voyage/voyage_host.cpp", "#include <thread>", {"voyage files"}},
        {"voyage/voyage_log.h", "#include <random>", {"voyage files"}},
        {"voyage/voyage_host.cpp", "#include <iostream>", {"voyage files"}},
        {"voyage/voyage_log.cpp", "#include <unistd.h>", {"voyage files"}},
        {"voyage/voyage_log.cpp", "#include <sys/stat.h>", {"voyage files"}},
        {"voyage/voyage_log.cpp", "#include <fstream>", {}},
        {"voyage/voyage_host.cpp", "#include <filesystem>", {}},
        {"voyage/voyage_log.cpp", "#include <ctime>", {}},
        // SDL only where the build links SDL2: its name does not make a file the window's.
        {"apps/headless_main.cpp", "#include <SDL.h>", {"SDL"}},
        {"apps/headless_options.h", "#include <SDL.h>", {"SDL"}},
        {"host/headless/headless_host.cpp", "#include <SDL2/SDL_audio.h>", {"SDL"}},
        {"host/web/web_host.cpp", "#include <SDL.h>", {"SDL"}},
        {"platform/display.cpp", "#include <SDL.h>", {"SDL"}},
        {"tests/game/startup_test.cpp", "#include <SDL.h>", {"SDL"}},
        {"bench/window/key_latency.cpp", "#include <SDL.h>", {"SDL"}},
        {"host/sdl_window.cpp", "#include <SDL.h>", {"SDL"}},
        {"host/disk/sdl_disk.cpp",
         "#include <SDL.h>",
         {"SDL"},
         "host/disk/CMakeLists.txt",
         "target_sources(brinemark_host_disk PRIVATE sdl_disk.cpp)"},
        {"host/window/window_host.cpp", "#include <SDL.h>", {}},
        {"host/window/folders.h", "#include <SDL2/SDL.h>", {}},
        {"tests/window/view_test.cpp", "#include <SDL.h>", {}},
        {"tests/window/x_session.h", "#include <SDL.h>", {}},
        {"bench/window/pacing.cpp", "#include <SDL.h>", {}},
        {"apps/main.cpp", "#include <SDL.h>", {}},
        {"host/window/planted.cpp",
         "#include <SDL.h>",
         {},
         "host/window/CMakeLists.txt",
         "target_sources(brinemark_host_window PRIVATE planted.cpp)"},
        {"host/speaker/speaker_synth.cpp",
         "#include <SDL.h>",
         {},
         "host/speaker/CMakeLists.txt",
         "target_link_libraries(brinemark_host_speaker PUBLIC SDL2::SDL2)"},
        // The view is shared with the page: no SDL even if its library linked it.
        {"host/view/screen_view.cpp", "#include <SDL.h>", {"SDL", "view"}},
        {"host/view/screen_view.h", "#include \"SDL.h\"", {"SDL", "view"}},
        {"host/view/screen_view.cpp",
         "#include <SDL.h>",
         {"view"},
         "host/view/CMakeLists.txt",
         "target_link_libraries(brinemark_host_view PRIVATE SDL2::SDL2)"},
    };
    return cases;
}

// Turns the short name used in the cases into the text that a violation carries. An unknown name
// is recorded as a failure and gives an empty text, so the loop over the cases goes on.
std::string textOf(std::string_view name) {
    for (const Rule& rule : rules())
        if (rule.name == name) return std::string(rule.text);
    ADD_FAILURE() << "no rule named " << name;
    return {};
}

// Plants each case, runs check() over the whole copy and compares the texts of the broken rules
// with the expected ones. An allowed include expects an empty list, so it fails if any rule at all
// is reported.
TEST_F(SourceCopy, APlantedIncludeBreaksTheRulesThatForbidIt) {
    for (const IncludeCase& c : includeCases()) {
        const std::string what = std::string(c.file) + ": " + c.line;
        const fs::path file = root / c.file;
        // Plant makes a file but no folder, and a stream that cannot open its file says nothing.
        // With a mistyped folder an allowed case would then pass with nothing planted.
        ASSERT_TRUE(fs::exists(file.parent_path())) << what;
        std::vector<Violation> found;
        {
            // The plants last only to the end of this block, so the next case starts from the
            // unplanted copy. The result is declared outside it to outlive them.
            const Plant include(file, c.line);
            std::optional<Plant> cmake;
            // Built in place, because a Plant cannot be copied into the optional.
            if (c.cmakeFile != nullptr) cmake.emplace(root / c.cmakeFile, c.cmakeLine);
            found = check(root);
        }
        std::vector<std::string> expected;
        for (const std::string_view name : c.broken) expected.push_back(textOf(name));
        std::vector<std::string> broken;
        for (const Violation& v : found) {
            // The violation must come from the planted line, not from an include elsewhere that
            // happens to break the same rule. The include is looked for inside the line because it
            // is only the part in quotes or brackets: "<chrono>" within "#  include <chrono>".
            EXPECT_EQ(v.file, c.file) << what << ": " << describe(v);
            EXPECT_NE(std::string(c.line).find(v.include), std::string::npos) << what << ": " << describe(v);
            broken.push_back(v.rule);
        }
        // Compares number and order as well as the texts, so a rule reported twice for one include
        // fails here.
        EXPECT_EQ(broken, expected) << what;
    }
}

// Every row that forbids something is planted at least once.
TEST(LayeringRules, EachForbiddingRowIsPlanted) {
    std::set<std::string_view> planted;
    for (const IncludeCase& c : includeCases()) planted.insert(c.broken.begin(), c.broken.end());
    std::set<std::string_view> names;
    for (const Rule& rule : rules()) {
        // textOf() returns the first row of a name, so a second row with the same name could never
        // be the one a case expects.
        EXPECT_TRUE(names.insert(rule.name).second) << "two rules named " << rule.name;
        if (rule.places.empty()) continue;  // it forbids nothing
        EXPECT_EQ(planted.count(rule.name), 1u) << rule.name << " is never planted";
    }
}

// The rules are those of docs/HACKING.md: the bullets of its section "The layers and what each may
// include", in their order, word for word but for the backquotes.
TEST(LayeringRules, AreTheRulesOfTheHackingGuide) {
    // Read from the source tree, since docs is not among the folders that are copied.
    std::ifstream in(fs::path(BRINEMARK_SOURCE_DIR) / "docs" / "HACKING.md");
    // While the guide is read, an empty string at the end marks that the last item is finished.
    std::vector<std::string> bullets;
    bool inSection = false;
    bool inCode = false;
    std::string line;
    while (std::getline(in, line)) {
        // A heading of the next level down, "### ", does not match, since its third character is
        // not a space, and so leaves the section open. Any other "## " heading closes it.
        if (line.rfind("## ", 0) == 0) inSection = line == "## The layers and what each may include";
        // Followed outside the section too, so that the state is right when the section starts.
        // The closing fence is no longer in code when it reaches the tests below, and ends an open
        // item like any other plain line.
        if (line.rfind("```", 0) == 0) inCode = !inCode;
        if (!inSection || inCode) continue;
        // An item wrapped over several lines is joined with single spaces: "- a b" followed by "
        // c" gives "a b c". A line that is neither a bullet nor indented, a blank one included,
        // ends the item, and indented text after that is not added to it.
        if (line.rfind("- ", 0) == 0)
            bullets.push_back(line.substr(2));
        else if (line.rfind("  ", 0) == 0 && !bullets.empty() && !bullets.back().empty())
            bullets.back() += " " + line.substr(line.find_first_not_of(' '));
        else if (!bullets.empty() && !bullets.back().empty())
            bullets.emplace_back();  // the end of an item
    }
    // Drops the end marks, leaving one string for each bullet.
    bullets.erase(std::remove(bullets.begin(), bullets.end(), std::string()), bullets.end());
    for (std::string& b : bullets) b.erase(std::remove(b.begin(), b.end(), '`'), b.end());
    std::vector<std::string> texts;
    for (const Rule& rule : rules()) texts.emplace_back(rule.text);
    // Order and number count too: a rule added, moved or reworded in one place needs the same
    // change in the other. Where the guide breaks its lines does not matter.
    EXPECT_EQ(bullets, texts);
}

TEST_F(SourceCopy, EverySourceIsNamedByTheBuild) {
    for (const std::string& file : unlistedSources(root))
        ADD_FAILURE() << file << " is named by no CMakeLists.txt";
}

// Each case changes one CMakeLists.txt, adds the source if it is not there, and expects
// unlistedSources() to report that source alone or nothing.
TEST_F(SourceCopy, ASourceNoCMakeListsNamesIsFound) {
    const struct {
        const char* source;  // planted, unless it is already there
        const char* cmakeFile;
        const char* added;    // to the CMakeLists.txt
        // The space in front is part of the text: it keeps the match from starting in the middle
        // of a longer file name that ends the same way.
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
        // The newer folders: each library's own, the play loop, the voyage logs, the font converter.
        {"host/view/planted.cpp", "host/view/CMakeLists.txt", "", "", true},
        {"host/view/screen_view.cpp", "host/view/CMakeLists.txt", "", " screen_view.cpp", true},
        {"host/web/planted.cpp", "host/web/CMakeLists.txt",
         "target_sources(brinemark_host_web PRIVATE planted.cpp)", "", false},
        {"play/planted.cpp", "play/CMakeLists.txt", "", "", true},
        {"play/planted.cpp", "play/CMakeLists.txt", "target_sources(brinemark_play PRIVATE planted.cpp)", "",
         false},
        {"voyage/voyage_log.cpp", "voyage/CMakeLists.txt", "", " voyage_log.cpp", true},
        {"assets/fontgen/planted.cpp", "assets/CMakeLists.txt", "", "", true},
        {"assets/fontgen/box_drawing.cpp", "assets/CMakeLists.txt", "", " fontgen/box_drawing.cpp", true},
        {"assets/fontgen/planted.cpp", "assets/CMakeLists.txt",
         "add_executable(p ${CMAKE_CURRENT_SOURCE_DIR}/fontgen/planted.cpp)", "", false},
        // Named only where the web build is made.
        {"apps/planted.cpp", "apps/CMakeLists.txt",
         "if(EMSCRIPTEN)\n  add_executable(p planted.cpp)\nendif()", "", false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.source) + " with " + c.cmakeFile + " + \"" + c.added + "\"";
        std::vector<std::string> unlisted;
        {
            std::optional<Plant> source;
            // A source already in the copy is left as it is; the cases that take a name out of a
            // CMakeLists.txt rely on such files.
            if (!fs::exists(root / c.source)) source.emplace(root / c.source, "int planted();");
            // Made for every case. With nothing to add or take out it only puts blank lines at the
            // end of the file.
            const Plant cmake(root / c.cmakeFile, c.added, c.removed);
            // Without this a case whose text to take out has since changed would be judged on an
            // untouched CMakeLists.txt. Leaving the test here still runs the destructors, so the
            // copy is put back. The message has no space after "no" because the removed text
            // brings its own.
            ASSERT_FALSE(cmake.missing()) << c.cmakeFile << " names no" << c.removed;
            unlisted = unlistedSources(root);
        }
        // The whole list is compared, so a planted name must not hide or add any other source:
        // with " package_test.cpp" taken out, the result has to be tests/window/package_test.cpp
        // and nothing else.
        const std::vector<std::string> expected =
            c.unlisted ? std::vector<std::string>{c.source} : std::vector<std::string>{};
        EXPECT_EQ(unlisted, expected) << what;
    }
}

}  // namespace
}  // namespace bm::layering
