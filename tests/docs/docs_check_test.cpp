/*
 * Tests the checks on small texts held in memory, without touching the real documents. One sample
 * key source feeds the parser, legend and copy tests; the copy tests render fresh files from it,
 * damage them in one place and look at the finding and the corrected text. The manual page test
 * works likewise from one sample page and varies the usage and the data files. Most tests run
 * through a table of cases, where the expected message is only a part of the full one.
 */
#include "docs/docs_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace bm::docs {
namespace {

const char* const kSource =
    "# a comment\n"
    "[game]\n"
    "Sea chart | {8} north, {2} south; {Esc} ends the game\n"
    "Cannon battle | {1}-{9} aim, {F} fires\n"
    "\n"
    "[window]\n"
    "{Alt+Enter} or {F11} | full screen\n"
    "{F12} | a screenshot\n"
    "\n"
    "[legend]\n"
    "Chart: {8} {2}; {Esc} ends\n"
    "Battle: {1}-{9} aim, {F} fire; {F11} full screen\n";

// An empty list gives an empty string, so comparing with "" tests for no findings and prints them
// all when there are some.
std::string describeAll(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) text += describe(f) + "\n";
    return text;
}

// Uses EXPECT because gtest's ASSERT macros can only stand in functions that return void.
KeySource source() {
    KeySource parsed = parseKeySource(kSource);
    EXPECT_EQ(describeAll(parsed.problems), "");
    return parsed;
}

TEST(KeySource, ReadsEachSectionsRows) {
    const KeySource parsed = source();
    ASSERT_EQ(parsed.sections.size(), 3U);
    EXPECT_EQ(parsed.sections[0].name, "game");
    ASSERT_EQ(parsed.sections[0].rows.size(), 2U);
    EXPECT_EQ(parsed.sections[0].rows[1].columns,
              (std::vector<std::string>{"Cannon battle", "{1}-{9} aim, {F} fires"}));
    EXPECT_EQ(parsed.sections[0].rows[1].line, 4);
    EXPECT_EQ(parsed.sections[2].rows[0].columns, (std::vector<std::string>{"Chart: {8} {2}; {Esc} ends"}));
}

// The first table adds one line to a good source, and the second gives whole sources of its own
// for faults that must come earlier or lie in what is absent.
TEST(KeySource, NamesTheLineThatDoesNotRead) {
    const struct {
        const char* lines;  // put after the whole source
        int line;           // 0: the file as a whole
        const char* says;
    } cases[] = {
        {"[game]\n", 13, "[game] a second time"},
        {"[keys]\n", 13, "no such section as [keys]"},
        {"F12 | a | screenshot\n", 13, "[legend] takes 1 column, this line has 3"},
        {"[legend]\n", 13, "[legend] a second time"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const KeySource parsed = parseKeySource(std::string(kSource) + c.lines);
        // An empty expectation marks the control case: the source with nothing added must read
        // without problems.
        if (*c.says == '\0') {
            EXPECT_TRUE(parsed.problems.empty()) << describeAll(parsed.problems);
            continue;
        }
        ASSERT_FALSE(parsed.problems.empty()) << c.lines;
        // The first problem is the one compared. Findings for lines come before those for missing
        // sections, so further findings do not disturb the case.
        EXPECT_EQ(parsed.problems[0].line, c.line) << c.lines;
        EXPECT_NE(parsed.problems[0].message.find(c.says), std::string::npos) << describeAll(parsed.problems);
    }
    // Each text has the other headings in place, so the fault under test comes first. In the last
    // one [window] is absent, which belongs to no line and gives 0.
    const struct {
        const char* text;
        int line;
        const char* says;
    } alone[] = {
        {"Sea chart | {8} north\n[game]\n[window]\n[legend]\n", 1, "outside the sections"},
        {"[game]\nSea chart | {8 north\n[window]\n[legend]\n", 2, "\"}\" is missing"},
        {"[game]\nSea chart | 8} north\n[window]\n[legend]\n", 2, "closes no key"},
        {"[game]\nSea chart | {} north\n[window]\n[legend]\n", 2, "empty key"},
        {"[game]\nSea chart | {{8}} north\n[window]\n[legend]\n", 2, "inside a key"},
        {"[game]\nSea chart |\n[window]\n[legend]\n", 2, "an empty column"},
        {"[game]\n[legend]\n", 0, "no section [window]"},
    };
    for (const auto& c : alone) {
        const KeySource parsed = parseKeySource(c.text);
        ASSERT_FALSE(parsed.problems.empty()) << c.text;
        EXPECT_EQ(parsed.problems[0].line, c.line) << c.text;
        EXPECT_NE(parsed.problems[0].message.find(c.says), std::string::npos) << describeAll(parsed.problems);
    }
}

// The same text is given in several formats to show where they part: Markdown keeps a chord whole
// and a range's hyphen plain, while HTML splits the chord and uses an en dash.
TEST(KeyText, EachFormatShowsKeysChordsAndRanges) {
    const struct {
        const char* text;
        Format format;
        const char* shown;
    } cases[] = {
        {"{F1} the help", Format::Markdown, "`F1` the help"},
        {"{F1} the help", Format::Roff, "\\fBF1\\fP the help"},
        {"{F1} the help", Format::Html, "<kbd>F1</kbd> the help"},
        {"{1}-{9} aim", Format::Markdown, "`1`-`9` aim"},
        {"{1}-{9} aim", Format::Roff, "\\fB1\\fP\\(en\\fB9\\fP aim"},
        {"{1}-{9} aim", Format::Html, "<kbd>1</kbd>&ndash;<kbd>9</kbd> aim"},
        // A dash that joins no two keys is the text's own.
        {"{1} - two-way", Format::Html, "<kbd>1</kbd> - two-way"},
        {"{Alt+M} mute", Format::Markdown, "`Alt+M` mute"},
        {"{Alt+M} mute", Format::Roff, "\\fBAlt+M\\fP mute"},
        {"{Alt+M} mute", Format::Html, "<kbd>Alt</kbd>+<kbd>M</kbd> mute"},
        {"{+} and {-}", Format::Roff, "\\fB+\\fP and \\fB\\-\\fP"},
        {"{+} and {-}", Format::Html, "<kbd>+</kbd> and <kbd>-</kbd>"},
        {"a & b <c>", Format::Html, "a &amp; b &lt;c&gt;"},
        {"a \\ b", Format::Roff, "a \\e b"},
    };
    for (const auto& c : cases) EXPECT_EQ(renderText(c.text, c.format), c.shown) << c.text;
}

// Both columns begin with a character that starts a roff request, and each lands on its own line,
// so each must get the zero-width mark.
TEST(KeyText, ARoffLineNeverBeginsAsARequest) {
    KeySection section{"game", {{1, {".hidden", "'quoted"}}}};
    EXPECT_EQ(renderSection(section, Format::Roff),
              (std::vector<std::string>{".TP", "\\&.hidden", "\\&'quoted"}));
}

// A null expectation means that the legend must pass. The others name a key in braces, because
// that is how the message shows it.
TEST(KeyLegend, NamesEveryKeyOfTheGameAndNoStrangeOne) {
    EXPECT_EQ(describeAll(crossCheck(source())), "");
    const struct {
        const char* legend;
        const char* says;
    } cases[] = {
        // {Esc} is left out.
        {"Chart: {8} {2}\nBattle: {1}-{9} aim, {F} fire\n", "leaves out {Esc}"},
        // The range gives {1} to {9}; one to {8} leaves out {9}.
        {"Chart: {8} {2}; {Esc} ends\nBattle: {1}-{8} aim, {F} fire\n", "leaves out {9}"},
        {"Chart: {8} {2}; {Esc} ends\nBattle: {1}-{9} aim, {F} fire, {Tab} next\n", "names {Tab}"},
        // A key of the window only, such as F12, may stay out, and may stand in.
        {"Chart: {8} {2}; {Esc} ends\nBattle: {1}-{9} aim, {F} fire; {F12} screenshot\n", nullptr},
    };
    for (const auto& c : cases) {
        // Keeps the source up to its legend heading and puts the case's own legend in place, so
        // [game] and [window] are the same in every case.
        const std::string text =
            std::string(kSource).substr(0, std::string(kSource).find("[legend]")) + "[legend]\n" + c.legend;
        const KeySource parsed = parseKeySource(text);
        ASSERT_TRUE(parsed.problems.empty()) << describeAll(parsed.problems);
        const std::string found = describeAll(crossCheck(parsed));
        if (c.says == nullptr) {
            EXPECT_EQ(found, "") << c.legend;
        } else {
            EXPECT_NE(found.find(c.says), std::string::npos) << c.legend << "found:\n" << found;
        }
    }
}

// A file of each format with fresh copies of the sections it holds, and prose around them.
struct CopyFile {
    // The helpers write the markers out by hand and do not take them from the checker, so a change
    // to the marker text there makes these tests fail.
    Format format;
    std::vector<std::string> sections;
    // An HTML copy stands indented in its list, as the page's legend does.
    std::string indent() const { return format == Format::Html ? "  " : ""; }
    std::string begin(const std::string& name) const {
        return format == Format::Roff ? ".\\\" begin keys: " + name
                                      : indent() + "<!-- begin keys: " + name + " -->";
    }
    std::string end() const {
        return format == Format::Roff ? ".\\\" end keys" : indent() + "<!-- end keys -->";
    }
    // Each section adds its begin marker, its rendered rows, its end marker and a line "Between.".
    // With "game" and "window" in Markdown that makes 15 lines, the window's copy at indices 8 to
    // 13.
    std::vector<std::string> lines(const KeySource& keys) const {
        std::vector<std::string> out{"Before the keys."};
        for (const std::string& name : sections) {
            out.push_back(begin(name));
            for (const KeySection& section : keys.sections)
                if (section.name == name)
                    for (const std::string& line : renderSection(section, format, indent()))
                        out.push_back(line);
            out.push_back(end());
            out.emplace_back("Between.");
        }
        return out;
    }
};

// Ends every line with a newline, the last too, so corrected text must keep the final newline to
// compare equal.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(KeyCopies, AFreshCopyPassesAndADriftedOneIsNamedAtItsLine) {
    const KeySource keys = source();
    using Edit = std::function<void(std::vector<std::string>&)>;
    const struct {
        const char* what;
        Edit edit;
        int line;  // of the finding; -1: none expected
        const char* says;
    } cases[] = {
        {"nothing changed", [](std::vector<std::string>&) {}, -1, ""},
        {"prose outside the markers changed", [](std::vector<std::string>& l) { l[0] = "Other words."; }, -1,
         ""},
        {"a word of a row changed",
         [](std::vector<std::string>& l) { l[4].replace(l[4].find("north"), 5, "south"); }, 5, "it says"},
        {"the last row gone", [](std::vector<std::string>& l) { l.erase(l.begin() + 5); }, 6, "has \""},
        {"a row more", [](std::vector<std::string>& l) { l.insert(l.begin() + 6, "| Fog | `y` |"); }, 7,
         "has no"},
        {"the end marker gone", [](std::vector<std::string>& l) { l.erase(l.begin() + 6); }, 2,
         "no \"end keys\" line"},
        {"a section left out", [](std::vector<std::string>& l) { l.erase(l.begin() + 8, l.begin() + 14); }, 0,
         "no copy of the keys' section \"window\""},
        {"a copy of a section it does not hold",
         [](std::vector<std::string>& l) { l[8].replace(l[8].find("window"), 6, "legend"); }, 9,
         "is no section"},
    };
    // The Markdown file: line 1 prose, 2 the begin marker, 3 and 4 the table's head, 5 and 6 the
    // rows, 7 the end marker, 8 prose, 9 the window's begin marker.
    const CopyFile markdown{Format::Markdown, {"game", "window"}};
    const std::vector<std::string> fresh = markdown.lines(keys);
    for (const auto& c : cases) {
        // Each case edits its own copy, so the damage does not carry over to the next.
        std::vector<std::string> lines = fresh;
        c.edit(lines);
        const CopyCheck check =
            checkCopies("README.md", joined(lines), Format::Markdown, markdown.sections, keys);
        if (c.line < 0) {
            EXPECT_EQ(describeAll(check.findings), "") << c.what;
            // With no findings the corrected text must equal the input, edited prose included;
            // this is what keeps writing from changing words outside the markers.
            EXPECT_EQ(check.corrected, joined(lines)) << c.what;
            continue;
        }
        ASSERT_FALSE(check.findings.empty()) << c.what;
        // Only the first finding is compared, since some edits cause two: without the end marker,
        // "game" is also reported as having no copy.
        EXPECT_EQ(check.findings[0].line, c.line) << c.what << ": " << describeAll(check.findings);
        EXPECT_NE(check.findings[0].message.find(c.says), std::string::npos)
            << c.what << ": " << describeAll(check.findings);
    }
}

// Damages each rendered line in turn, in all three formats, and expects the whole file back as it
// was fresh.
TEST(KeyCopies, WritingMakesADriftedCopyFreshAgain) {
    const KeySource keys = source();
    for (const CopyFile& file :
         {CopyFile{Format::Markdown, {"game", "window"}}, CopyFile{Format::Roff, {"game", "window"}},
          CopyFile{Format::Html, {"legend"}}}) {
        const std::vector<std::string> fresh = file.lines(keys);
        // The untouched file must pass first, or the findings below would prove nothing about the
        // edit.
        EXPECT_EQ(describeAll(checkCopies("f", joined(fresh), file.format, file.sections, keys).findings),
                  "");
        // Every line of a copy: changed, or taken out.
        for (size_t i = 0; i < fresh.size(); ++i) {
            // Markers and prose are left out: without a marker the copy cannot be found and made
            // again, and prose is not restored from the source.
            if (fresh[i] == file.end() || fresh[i].find("begin keys") != std::string::npos ||
                fresh[i] == "Between.")
                continue;
            // The first line is prose as well.
            if (i == 0) continue;
            for (const bool remove : {false, true}) {
                std::vector<std::string> lines = fresh;
                if (remove) {
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    lines[i] += " more";
                }
                const CopyCheck check = checkCopies("f", joined(lines), file.format, file.sections, keys);
                EXPECT_FALSE(check.findings.empty()) << fresh[i];
                // Compares the whole file, so it also shows that the markers, the prose and the
                // other section come through unchanged.
                EXPECT_EQ(check.corrected, joined(fresh)) << fresh[i];
            }
        }
    }
}

// Holds the awkward cases on purpose: "well-known" and "non-option" have hyphens but are no
// options, "--other" stands outside SYNOPSIS and OPTIONS, and the data files stand on a request
// line. The escaped "\-\-data\-dir" must read as "--data-dir".
const char* const kPage =
    ".TH GAME 6\n"
    ".SH NAME\n"
    "game \\- a game\n"
    ".SH SYNOPSIS\n"
    ".B game\n"
    ".RB [ \\-\\-mute ]\n"
    ".RB [ \\-\\-data\\-dir\n"
    ".IR dir ]\n"
    ".br\n"
    ".BR \\-h | \\-\\-help\n"
    ".SH OPTIONS\n"
    ".TP\n"
    ".B \\-\\-mute\n"
    "Start muted; a well-known non-option.\n"
    ".TP\n"
    ".BI \\-\\-data\\-dir \" dir\"\n"
    "Read the data from\n"
    ".IR dir .\n"
    ".TP\n"
    ".BR \\-h \", \" \\-\\-help\n"
    "Show the options.\n"
    ".SH FILES\n"
    ".I a.pic b.dat\n"
    "The data.\n"
    ".SH SEE ALSO\n"
    "The \\-\\-other option of another program.\n";

TEST(ManualPage, EveryOptionOfTheUsageAndEveryDataFile) {
    const std::vector<std::string> data{"a.pic", "b.dat"};
    // Leaves out -h and --help although the page names both, so the clean result below also tests
    // that those two are allowed.
    const std::string usage = "usage: game [--mute] [--data-dir DIR]\n";
    EXPECT_EQ(describeAll(checkManualPage("game.6", kPage, usage, data)), "");
    // An option new to the usage is missing from both sections and gives two findings, so the same
    // usage appears twice, once for each message. Dropping --mute from the usage tests the other
    // direction.
    const struct {
        const char* usage;
        std::vector<std::string> data;
        const char* says;
    } cases[] = {
        {"usage: game [--mute] [--data-dir DIR] [--resume]\n", data, "the SYNOPSIS leaves out --resume"},
        {"usage: game [--mute] [--data-dir DIR] [--resume]\n", data, "the OPTIONS leaves out --resume"},
        {"usage: game [--data-dir DIR]\n", data, "names --mute, which the program's usage does not"},
        {"usage: game [--mute] [--data-dir DIR]\n",
         {"a.pic", "b.dat", "c.dat"},
         "the FILES leave out the data file c.dat"},
    };
    for (const auto& c : cases) {
        const std::string found = describeAll(checkManualPage("game.6", kPage, c.usage, c.data));
        EXPECT_NE(found.find(c.says), std::string::npos) << c.says << "\nfound:\n" << found;
    }
    // Without an OPTIONS or a FILES section.
    std::string page = kPage;
    // Only the heading changes. The file names are still on the page, now under OTHER, so the
    // check has to go by the section and not by the page as a whole.
    page.replace(page.find(".SH FILES"), 9, ".SH OTHER");
    EXPECT_NE(describeAll(checkManualPage("game.6", page, usage, data)).find("no FILES section"),
              std::string::npos);
}

}  // namespace
}  // namespace bm::docs
