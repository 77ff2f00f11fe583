// The checks that keep the documents in step with their one source:
//
// - the keys: docs/keys.txt says them once; the README's key summary, the player's manual, the
//   manual page and the web page's legend hold copies of its sections, each between a line
//   "begin keys: SECTION" and a line "end keys" (in an HTML or roff comment), which must be the
//   section as made for that file's format;
// - a manual page: every option of the program's usage stands in its SYNOPSIS and OPTIONS, it
//   names no option the program does not take, and its FILES names every data file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bm::docs {

enum class Format { Markdown, Roff, Html };

// One line of a section of docs/keys.txt, cut at its "|"s, each column trimmed.
struct KeyRow {
    int line = 0;
    std::vector<std::string> columns;
};

struct KeySection {
    std::string name;
    std::vector<KeyRow> rows;
};

// Something wrong, at a line of a file (0 when it is the file as a whole).
struct Finding {
    std::string file;
    int line = 0;
    std::string message;
};

struct KeySource {
    std::vector<KeySection> sections;
    std::vector<Finding> problems;  // lines that do not read; the copies are not checked then
};

// The sections of docs/keys.txt: [game] (where | keys), [window] (keys | what they do), [legend]
// (one text each).
KeySource parseKeySource(std::string_view text, const std::string& file = "docs/keys.txt");

// A text with its keys in braces as `format` shows it: {F1} as `F1`, \fBF1\fP or <kbd>F1</kbd>;
// {Alt+M} keys held together; {1}-{9} a range.
std::string renderText(std::string_view text, Format format);

// The lines a copy of the section holds, in `format`; `indent` begins each line (the indentation
// of the copy's "begin keys" line in an HTML file).
std::vector<std::string> renderSection(const KeySection& section, Format format,
                                       const std::string& indent = "");

// The keys a section names ({1}-{9} counts as each of its digits); each once, in order.
std::vector<std::string> keysNamed(const KeySection& section);

// Where the source and the legend part: a key of [game] the legend leaves out, or a key in the
// legend that neither [game] nor [window] has.
std::vector<Finding> crossCheck(const KeySource& source, const std::string& file = "docs/keys.txt");

struct CopyCheck {
    std::vector<Finding> findings;
    std::string corrected;  // the text with every copy made afresh (as far as its markers read)
};

// The copies of `sections` in one file's text.
CopyCheck checkCopies(const std::string& file, std::string_view text, Format format,
                      const std::vector<std::string>& sections, const KeySource& source);

// The files that hold copies, relative to the source root, with the sections each holds.
struct KeyCopies {
    const char* file;
    Format format;
    std::vector<std::string> sections;
};
const std::vector<KeyCopies>& keyCopies();

// docs/keys.txt against every copy under the source root; with `write`, every copy that differs
// is made afresh (the findings still say what was wrong).
std::vector<Finding> checkKeys(const std::filesystem::path& root, bool write);

// A manual page against the usage its program prints and the data files the game reads.
std::vector<Finding> checkManualPage(const std::string& file, std::string_view page, std::string_view usage,
                                     const std::vector<std::string>& dataFiles);

// "file:line: message".
std::string describe(const Finding& finding);

}  // namespace bm::docs
