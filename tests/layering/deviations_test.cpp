// The deviation check on a small planted project: two deviations in step with their code and
// their tests, then one change each, a marker taken out or planted, and what the check finds.
#include "layering/deviations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace bm::deviations {
namespace {

namespace fs = std::filesystem;

// Built from its parts, so that this file itself carries no marker.
std::string marker(const std::string& name) {
    // In this source a quote follows the space, so a scan of this line reads an empty name and
    // finds no marker.
    return std::string("deviation: ") + name;
}

std::map<std::string, std::string> plantedFiles() {
    return {
        {"docs/FAITHFUL.md",
         "# What is kept\n"
         "\n"
         "## Must match exactly\n"
         "\n"
         "- Every text.\n"
         "\n"
         "## Deliberate deviations\n"
         "\n"
         "Each item starts with its marker.\n"
         "\n"
         "- `" +
             marker("wide-money") +
             "` Money is kept beyond 32767,\n"
             "  over two lines.\n"
             "- `" +
             marker("gusts-held-on-screen") + "` Gusts stop at the edges.\n"},
        {"game/game_state.h", "    // " + marker("wide-money") + "\n    int32_t taels = 600;\n"},
        {"ports/port_services.cpp", "// " + marker("wide-money") + "\n"},
        {"ports/harbour.cpp", "int a;\n// " + marker("gusts-held-on-screen") + "\n"},
        {"tests/game/port_services_test.cpp", "// " + marker("wide-money") + "\n"},
        {"tests/scenarios/gusts.txt", "# " + marker("gusts-held-on-screen") + "\nkeys: 6\n"},
    };
}

struct Expected {
    std::string file;
    int line;
    std::string part;  // of the message
};

struct Case {
    const char* name;
    std::string file;
    std::string from;  // replaced by `to`; when empty, `to` is added at the end of the file
    std::string to;
    // Must list every finding, as the test compares the count too. Empty means that the change
    // leaves the project in step.
    std::vector<Expected> expected;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in place of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Plants a fresh copy of the project on disk for each case, since check() reads real files, and
// takes it away afterwards.
class Planted : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        // The process id and the case's name keep tests that run at the same time out of each
        // other's folder.
        root = fs::temp_directory_path() /
               ("brinemark-deviations-" + std::to_string(::getpid()) + "-" + GetParam().name);
        // Files left by an earlier process with the same id would otherwise be scanned along with
        // the planted ones.
        fs::remove_all(root);
        for (const auto& [file, text] : plantedFiles()) write(file, text);
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& file, const std::string& text) const {
        fs::create_directories((root / file).parent_path());
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before check() reads it. An existing file is replaced.
        std::ofstream(root / file, std::ios::binary) << text;
    }
    std::string read(const std::string& file) const {
        // A file that is not there reads as empty text, which lets a case such as
        // UnknownMarkerInTheCode plant a new one by appending.
        std::ifstream in(root / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root;
};

TEST_P(Planted, FindsWhatIsOutOfStep) {
    const Case& c = GetParam();
    std::string text = read(c.file);
    if (c.from.empty()) {
        text += c.to;
    } else {
        const size_t at = text.find(c.from);
        // Stops the test when the planted text does not hold `from`; replace() would throw at
        // npos, and the message would not show the text sought.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
    }
    write(c.file, text);

    const std::vector<Finding> findings = check(root);
    std::string all;
    for (const Finding& f : findings) all += describe(f) + "\n";
    // With the size checked here and each expected finding looked up below, a surplus finding
    // fails the test too, whatever the order. `all` goes into the messages so that a failure shows
    // what came out.
    EXPECT_EQ(findings.size(), c.expected.size()) << all;
    for (const Expected& e : c.expected) {
        const bool found = std::any_of(findings.begin(), findings.end(), [&e](const Finding& f) {
            return f.file == e.file && f.line == e.line && f.message.find(e.part) != std::string::npos;
        });
        EXPECT_TRUE(found) << e.file << ":" << e.line << ": " << e.part << "\nfound:\n" << all;
    }
}

// The check's constant of the same name is local to its own source, so the path is spelled again
// here.
const std::string kFaithful = "docs/FAITHFUL.md";

// Each case's name becomes part of the test's name and of its folder, so it must be unique and
// made of letters, digits or underscores. In SectionRenamed the two items lie outside the section,
// so their markers turn into mentions; with no item known, these 2, the 5 markers in code and
// tests and the missing section make 8 findings. In BadlyFormedName the appended line is the
// third, as the file has two. In NoMarkers the last name is empty, since 'M' cannot start one.
INSTANTIATE_TEST_SUITE_P(
    Changes, Planted,
    ::testing::Values(
        Case{"InStep", "ports/harbour.cpp", "", "", {}},
        Case{"CodeMarkerTakenOut",
             "ports/harbour.cpp",
             "// " + marker("gusts-held-on-screen"),
             "// Gusts stop at the edges.",
             {{kFaithful, 13, "gusts-held-on-screen is marked nowhere in the code"}}},
        // One of two places of the code keeps the marker: the deviation is still found in the code.
        Case{"OneOfTwoCodePlacesTakenOut", "game/game_state.h", "// " + marker("wide-money"), "//", {}},
        Case{"TestMarkerTakenOut",
             "tests/scenarios/gusts.txt",
             "# " + marker("gusts-held-on-screen") + "\n",
             "",
             {{kFaithful, 13, "gusts-held-on-screen is held by no test"}}},
        Case{"ItemWithoutItsMarker",
             kFaithful,
             "- `" + marker("gusts-held-on-screen") + "` ",
             "- ",
             {{kFaithful, 13, "starts without its marker"},
              {"ports/harbour.cpp", 2, "gusts-held-on-screen names no item"},
              {"tests/scenarios/gusts.txt", 1, "gusts-held-on-screen names no item"}}},
        Case{"MarkerWithoutBackquotes",
             kFaithful,
             "- `" + marker("wide-money") + "` ",
             "- " + marker("wide-money") + " ",
             {{kFaithful, 11, "starts without its marker"},
              {kFaithful, 11, "wide-money names no item"},
              {"game/game_state.h", 1, "wide-money names no item"},
              {"ports/port_services.cpp", 1, "wide-money names no item"},
              {"tests/game/port_services_test.cpp", 1, "wide-money names no item"}}},
        Case{"TwoItemsOfOneName",
             kFaithful,
             marker("gusts-held-on-screen"),
             marker("wide-money"),
             {{kFaithful, 13, "wide-money names a second item (the first on line 11)"},
              {"ports/harbour.cpp", 2, "gusts-held-on-screen names no item"},
              {"tests/scenarios/gusts.txt", 1, "gusts-held-on-screen names no item"}}},
        Case{"UnknownMarkerInTheCode",
             "events/fog.cpp",
             "",
             "void treasureChest();  // " + marker("wide-treasure") + "\n",
             {{"events/fog.cpp", 1, "wide-treasure names no item of \"Deliberate deviations\""}}},
        Case{"UnknownMarkerInATest",
             "tests/game/fog_test.cpp",
             "",
             "\n// " + marker("made-up") + "\n",
             {{"tests/game/fog_test.cpp", 2, "made-up names no item"}}},
        Case{"BadlyFormedName",
             "ports/harbour.cpp",
             "",
             "// " + marker("gusts--held") + "\n",
             {{"ports/harbour.cpp", 3, "a name is lower-case words joined by single hyphens"}}},
        // Elsewhere in FAITHFUL.md a marker may point to an item, but not to one that is not there.
        Case{"MentionsElsewhereInFaithful",
             kFaithful,
             "- Every text.",
             "- Every text (see " + marker("wide-money") + "), not " + marker("lost-item") + ".",
             {{kFaithful, 5, "lost-item names no item"}}},
        // Not markers: a longer word, another case, another extension, the web test's packages.
        Case{"NoMarkers",
             "ports/harbour.cpp",
             "",
             "// nodeviation: made-up, Deviation: made-up, " + std::string("deviation: Made-up") + "\n",
             {}},
        Case{"PackagesOfTheWebTestAreNotRead",
             "tests/web/node_modules/x/index.js",
             "",
             "// " + marker("made-up") + "\n",
             {}},
        Case{"SectionRenamed",
             kFaithful,
             "## Deliberate deviations",
             "## Deviations",
             {{kFaithful, 0, "has no section \"## Deliberate deviations\""},
              {kFaithful, 11, "wide-money names no item"},
              {kFaithful, 13, "gusts-held-on-screen names no item"},
              {"game/game_state.h", 1, "names no item"},
              {"ports/harbour.cpp", 2, "names no item"},
              {"ports/port_services.cpp", 1, "names no item"},
              {"tests/game/port_services_test.cpp", 1, "names no item"},
              {"tests/scenarios/gusts.txt", 1, "names no item"}}}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace bm::deviations
