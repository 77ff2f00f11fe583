// "h.dat": the ten subjects at their records, each closed by its "@" record, in short pages.
#include <unistd.h>

#include <cstdlib>

#include "data_files.h"

namespace bm::testing {
namespace {

// Indexes 0..8 are the menu keys 1..9 and index 9 is key 0. The numbers repeat subjectStart in
// ports/help_library.h without its unused element 0, so the two tables must change together.
constexpr int kSubjectStart[10] = {1, 45, 57, 78, 141, 164, 184, 205, 235, 245};

// The records of subject i (0..9), from its first record up to and including its "@" record.
std::vector<std::string> subjectLines(const std::vector<uint8_t>& file, int i) {
    std::vector<std::string> lines;
    // One past the last record to look at. Records count from 1, so for the last subject a file of
    // 260 records gives 261.
    const int end = i < 9 ? kSubjectStart[i + 1] : static_cast<int>(file.size() / 128) + 1;
    for (int r = kSubjectStart[i]; r < end; ++r) {
        lines.push_back(helpLine(file, r));
        if (lines.back()[0] == '@') return lines;
    }
    // This records a failure without stopping, so the caller still gets the lines collected so
    // far.
    ADD_FAILURE() << "subject " << i + 1 << " has no \"@\" record before the next subject";
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(HelpFile, HasEverySubjectAtItsRecordClosedByItsMarker) {
    const auto file = readBytes(dataFile("h.dat"));
    ASSERT_EQ(file.size() % 128, 0u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("subject " + std::to_string(i + 1));
        const auto lines = subjectLines(file, i);
        // Must stay ahead of lines[0]: a file that ends before record 245 gives no lines at all
        // for the last subject.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NE(lines[0][0], '@') << "a subject starts with its text";
        // Read as unsigned, characters from 128 up pass; where char is signed they would be
        // negative and fail.
        for (const auto& line : lines)
            for (unsigned char c : line) EXPECT_GE(c, 32) << "no control characters in: " << line;
    }
}

TEST(HelpFile, PagesAreShortEnoughThatNothingScrollsAway) {
    const auto file = readBytes(dataFile("h.dat"));
    for (int i = 0; i < 10; ++i) {
        int run = 0;
        for (const auto& line : subjectLines(file, i)) {
            if (line[0] == '@' || line[0] == '%' || line[0] == '#') {
                // showSubject clears the screen after "%" and "#", so the next line starts again
                // at the top.
                run = 0;
                continue;
            }
            ++run;
            // Each line fills one 40-column row; 22 of them leave three of the screen's 25 rows
            // free.
            EXPECT_LE(run, 22) << "subject " << i + 1 << " at: " << line;
        }
    }
}

TEST(HelpFile, ShowsTheBattleIllustrationAndTheProgramInformation) {
    const auto file = readBytes(dataFile("h.dat"));
    int pictures = 0;
    // Index 3 is menu subject 4; its "#" record is what makes showSubject call battleDemo.
    for (const auto& line : subjectLines(file, 3)) pictures += line[0] == '#';
    EXPECT_EQ(pictures, 1) << "the cannon battle subject shows the battle screen once";
    const std::string info = joined(subjectLines(file, 9));
    for (const char* text :
         {"Brinemark", "by Vantrel", "Version 1 Release 4", "F11", "Alt+M", "F12", "Alt+C"})
        EXPECT_NE(info.find(text), std::string::npos) << text;
}

// The generator refuses help texts whose subject would run into the next one.
TEST(HelpFile, GeneratorRefusesASubjectThatDoesNotFit) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(BRINEMARK_SOURCE_DIR) / "assets";
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path work =
        fs::temp_directory_path() / ("brinemark_help_overflow_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "out");
    for (const char* name : {"sprites.txt", "lettering.txt"}) fs::copy_file(source / name, work / name);
    // Subject 9 has ten records (235..244); give it eleven.
    auto help = readBytes(source / "help.txt");
    std::string text(help.begin(), help.end());
    const size_t at = text.find("::subject 9\n");
    ASSERT_NE(at, std::string::npos);
    // The heading with its line end is 12 characters, so the ten blank lines land directly below
    // it, ahead of the subject's own text.
    text.insert(at + 12, std::string(10, '\n'));
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the generator reads it.
    std::ofstream(work / "help.txt", std::ios::binary) << text;

    const fs::path generator = fs::path(BRINEMARK_BUILD_DIR) / "assets" / "brinemark_make_data";
    const std::string command = generator.string() + " " + work.string() + " " + (work / "out").string() +
                                " 2>" + (work / "message").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    const auto message = readBytes(work / "message");
    // A generator that could not be started would also give a nonzero status; the message shows
    // that subject 9 was the reason.
    EXPECT_NE(std::string(message.begin(), message.end()).find("subject 9"), std::string::npos);
    EXPECT_FALSE(fs::exists(work / "out" / "h.dat"));
    fs::remove_all(work);
}

}  // namespace
}  // namespace bm::testing
