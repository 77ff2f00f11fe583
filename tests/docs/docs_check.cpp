/*
 * Turns the key source into sections of rows, renders those rows as Markdown, roff or HTML, and
 * compares the result line by line with the marked blocks in each document. checkKeys drives that
 * path: parseKeySource, then crossCheck within the source, then checkCopies for each entry of
 * keyCopies, writing corrected text back on request. checkManualPage is a separate path that
 * reduces a roff page to plain text by section and compares the options found there with those in
 * the usage text. Faults travel as Finding values in returned lists, so one run can report many,
 * and the file-level tables and regular expressions are constant.
 */
#include "docs/docs_check.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace bm::docs {
namespace {

namespace fs = std::filesystem;

// The shape each section must have. The parser holds rows to the column count, and the renderer
// picks a table or a list by it.
struct SectionKind {
    std::string_view name;
    size_t columns;
    std::array<std::string_view, 2> headings;  // of a Markdown table
};
// The order here is the order in which missing sections are reported. The legend has one column,
// so its headings stay empty and are not printed.
constexpr std::array<SectionKind, 3> kSectionKinds = {{
    {"game", 2, {"Where", "Keys"}},
    {"window", 2, {"Keys", "What they do"}},
    {"legend", 1, {"", ""}},
}};

// The pointer goes into the constant table, so it stays valid for the whole run; null means the
// name is not one of the three.
const SectionKind* sectionKind(std::string_view name) {
    for (const SectionKind& kind : kSectionKinds)
        if (kind.name == name) return &kind;
    return nullptr;
}

// Carriage returns count as blanks here, so a marker line that ends in "\r\n" is still recognised.
// A text of blanks alone gives an empty string.
std::string trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// A final newline ends the last line and does not start an empty one: "a\n\nb\n" gives "a", "",
// "b". Whether that newline was there is lost, which is why joinLines has to be told.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        // Without a further newline, find gives npos and min brings it back to the end of the
        // text, so the last line is kept and the loop then stops.
        const size_t end = std::min(text.find('\n', begin), text.size());
        lines.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The inverse of splitLines when finalNewline says whether the text ended in a newline;
// checkCopies relies on this to give back an unchanged file byte for byte.
std::string joinLines(const std::vector<std::string>& lines, bool finalNewline) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || finalNewline) text += '\n';
    }
    return text;
}

// What is wrong with the braces of a text, if anything.
std::optional<std::string> braceProblem(std::string_view text) {
    // Keys do not nest, so one flag and the place of the last "{" are enough. The first problem
    // found is the one returned.
    bool open = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            if (open) return "a \"{\" inside a key";
            open = true;
            start = i;
        } else if (text[i] == '}') {
            if (!open) return "a \"}\" that closes no key";
            // The closing brace directly after the opening one means nothing stands between them.
            // keysNamed matches only keys with at least one character, so an empty one must be
            // refused here.
            if (i == start + 1) return "an empty key \"{}\"";
            open = false;
        }
    }
    if (open) return "a key whose \"}\" is missing";
    return std::nullopt;
}

// Works one character at a time on the original text, so the "&" of an inserted "&lt;" is not
// escaped again. Markdown text passes through unchanged; in roff only the backslash is replaced.
std::string escapedText(std::string_view text, Format format) {
    std::string out;
    for (const char c : text) {
        if (format == Format::Html && c == '&') {
            out += "&amp;";
        } else if (format == Format::Html && c == '<') {
            out += "&lt;";
        } else if (format == Format::Html && c == '>') {
            out += "&gt;";
        } else if (format == Format::Roff && c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

// The keys held together in {Alt+M}; {+} is the plus key itself.
std::vector<std::string> chordParts(const std::string& key) {
    std::vector<std::string> parts;
    // Cutting "+" at its plus sign would give two empty parts in place of the one key.
    if (key == "+") return {key};
    size_t begin = 0;
    while (true) {
        const size_t plus = key.find('+', begin);
        // With no plus left, npos less begin is still larger than the remainder, and substr cuts
        // it to the end: "Alt+M" gives "Alt", then "M".
        parts.push_back(key.substr(begin, plus - begin));
        if (plus == std::string::npos) return parts;
        begin = plus + 1;
    }
}

// Only HTML splits a chord, with one kbd element for each part; Markdown and roff show the whole
// name in a single span.
std::string renderedKey(const std::string& key, Format format) {
    switch (format) {
        case Format::Markdown:
            return "`" + key + "`";
        case Format::Html: {
            std::string out;
            for (const std::string& part : chordParts(key)) {
                if (!out.empty()) out += '+';
                out += "<kbd>" + escapedText(part, format) + "</kbd>";
            }
            return out;
        }
        case Format::Roff: {
            // A minus sign, not a hyphen, in a key's name.
            std::string name;
            for (const char c : key) name += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
            return "\\fB" + name + "\\fP";
        }
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return key;
}

// A roff text line must not begin as a request does.
std::string roffLine(std::string line) {
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line.insert(0, "\\&");
    return line;
}

// The begin text is only a prefix, because the section's name follows it; the end text must match
// a whole trimmed line.
struct Markers {
    std::string begin;  // followed by the section's name
    std::string end;
};

// Markdown and HTML share the HTML comment form, while roff uses its own comment request, so the
// markers do not show in the rendered document.
Markers markers(Format format) {
    if (format == Format::Roff) return {".\\\" begin keys: ", ".\\\" end keys"};
    return {"<!-- begin keys: ", "<!-- end keys -->"};
}

// The section a line begins, if it is a "begin keys" line.
std::optional<std::string> beginsSection(const std::string& line, Format format) {
    const std::string text = trimmed(line);
    const Markers m = markers(format);
    if (text.rfind(m.begin, 0) != 0) return std::nullopt;
    std::string name = text.substr(m.begin.size());
    if (format != Format::Roff) {
        // In the comment form the name ends where "-->" starts: "<!-- begin keys: game -->" leaves
        // "game". A line without the closing arrow is not taken as a marker; a roff comment runs
        // to the end of its line and needs none.
        if (name.size() < 3 || name.compare(name.size() - 3, 3, "-->") != 0) return std::nullopt;
        name.erase(name.size() - 3);
    }
    return trimmed(name);
}

bool endsSection(const std::string& line, Format format) {
    return trimmed(line) == markers(format).end;
}

// For messages only; the comparison itself uses the untrimmed lines, indentation included.
std::string quoted(const std::string& line) {
    return "\"" + trimmed(line) + "\"";
}

// Binary mode keeps the bytes as they are, so checkKeys can compare the corrected text with the
// file's own. An empty file gives an empty string, an unreadable one nullopt.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pointer goes into source.sections and holds only until that vector changes.
const KeySection* findSection(const KeySource& source, std::string_view name) {
    for (const KeySection& section : source.sections)
        if (section.name == name) return &section;
    return nullptr;
}

// ---- manual pages ---------------------------------------------------------------------------

// A roff text as plain words: font changes and the zero-width mark gone, \- a minus sign.
std::string plainRoff(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text escapes nothing and is kept like an ordinary character.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '-') {
            out += '-';
            ++i;
        } else if (next == '&') {
            ++i;
        } else if (next == 'f' && i + 2 < text.size()) {
            // Skips the "f" and the one-letter font name; the loop's own step passes the
            // backslash's place, so "\fBF1\fP" becomes "F1".
            i += 2;
        } else {
            // Other escapes keep their backslash, and the character after it is read in the next
            // turn.
            out += text[i];
        }
    }
    return out;
}

// The options a text names (--scale, -h), each once, in order.
std::vector<std::string> optionsNamed(std::string_view text) {
    // The first group demands a start or a character that cannot belong to a word, so the "-known"
    // in "well-known" is no option. It also uses up that character, which is why the name is taken
    // from the second group.
    static const std::regex option("(^|[^A-Za-z0-9_-])(--?[A-Za-z][A-Za-z0-9-]*)");
    std::vector<std::string> found;
    // The iterator refers into this string, so it needs a name that outlives the loop.
    const std::string subject(text);
    for (auto it = std::sregex_iterator(subject.begin(), subject.end(), option); it != std::sregex_iterator();
         ++it) {
        const std::string name = (*it)[2].str();
        if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
    }
    return found;
}

// The manual's sections by name (".SH OPTIONS" is "OPTIONS"), as plain text.
std::vector<std::pair<std::string, std::string>> manualSections(std::string_view page) {
    std::vector<std::pair<std::string, std::string>> sections;
    for (const std::string& line : splitLines(page)) {
        if (line.rfind(".SH ", 0) == 0) {
            std::string name = trimmed(line.substr(4));
            // A title may be quoted in roff, so .SH "SEE ALSO" and .SH SEE ALSO give the same
            // name.
            name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
            sections.emplace_back(name, "");
        } else if (!sections.empty() && line.rfind(".\\\"", 0) != 0) {
            // Request lines are kept along with the prose, since options and file names often
            // stand on lines such as ".B \-\-mute". Lines before the first .SH and comment lines
            // are dropped.
            sections.back().second += plainRoff(line) + "\n";
        }
    }
    return sections;
}

}  // namespace

// Reads line by line with kind as the open section, or null when there is none. Bad lines are
// recorded and reading goes on, so one run names them all; the caller must look at problems before
// using the sections.
KeySource parseKeySource(std::string_view text, const std::string& file) {
    KeySource source;
    const std::vector<std::string> lines = splitLines(text);
    const SectionKind* kind = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Findings count lines from 1, since 0 means the file as a whole.
        const int number = static_cast<int>(i) + 1;
        const std::string line = trimmed(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            kind = sectionKind(name);
            if (kind == nullptr) {
                source.problems.push_back({file, number, "no such section as [" + name + "]"});
            } else if (findSection(source, name) != nullptr) {
                source.problems.push_back({file, number, "[" + name + "] a second time"});
                // Closes the section, so rows below a repeated heading are reported as outside and
                // do not join the section opened last.
                kind = nullptr;
            } else {
                // While kind is set, the last element of sections is the section it describes; the
                // row's push_back below depends on that.
                source.sections.push_back({name, {}});
            }
            continue;
        }
        if (kind == nullptr) {
            source.problems.push_back(
                {file, number, "a line outside the sections [game], [window] and [legend]"});
            continue;
        }
        KeyRow row{number, {}};
        size_t begin = 0;
        while (true) {
            const size_t bar = line.find('|', begin);
            // When the last bar has been passed, the length runs beyond the line and substr cuts
            // it to the end. "Sea chart |" therefore gives two columns, the second of them empty.
            row.columns.push_back(trimmed(std::string_view(line).substr(begin, bar - begin)));
            if (bar == std::string::npos) break;
            begin = bar + 1;
        }
        // The exact count is needed because renderSection chooses its layout by it. A "|" in a
        // legend's text also makes a second column and is refused here.
        if (row.columns.size() != kind->columns) {
            source.problems.push_back({file, number,
                                       "[" + std::string(kind->name) + "] takes " +
                                           std::to_string(kind->columns) + " column" +
                                           (kind->columns == 1 ? "" : "s") + ", this line has " +
                                           std::to_string(row.columns.size())});
            continue;
        }
        // Every column is looked at, so a row with two bad columns gives two findings, but the row
        // is stored only when none is bad.
        bool readable = true;
        for (const std::string& column : row.columns) {
            if (column.empty()) {
                source.problems.push_back({file, number, "an empty column"});
                readable = false;
            } else if (const auto problem = braceProblem(column)) {
                source.problems.push_back({file, number, *problem});
                readable = false;
            }
        }
        if (readable) source.sections.back().rows.push_back(std::move(row));
    }
    // Runs after all the lines, so these findings follow those that belong to a line.
    for (const SectionKind& expected : kSectionKinds)
        if (findSection(source, expected.name) == nullptr)
            source.problems.push_back({file, 0, "no section [" + std::string(expected.name) + "]"});
    return source;
}

// Copies plain text with escapes and turns each brace pair into a rendered key. Key names go to
// renderedKey unescaped, because each format treats them in its own way.
std::string renderText(std::string_view text, Format format) {
    std::string out;
    // True only for the character directly after a closing brace, which tells the dash in
    // "{1}-{9}" from the one in "{1} - two-way".
    bool afterKey = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            const size_t close = text.find('}', i);
            // parseKeySource refuses such a text; for other callers the rest is shown as plain
            // text, its "{" included.
            if (close == std::string_view::npos) return out + escapedText(text.substr(i), format);
            out += renderedKey(std::string(text.substr(i + 1, close - i - 1)), format);
            i = close;
            afterKey = true;
            continue;
        }
        // A dash is a range only with a key on both sides. "{1}-{9}" becomes an en dash in HTML
        // and roff; Markdown keeps the hyphen.
        if (text[i] == '-' && afterKey && i + 1 < text.size() && text[i + 1] == '{') {
            out += format == Format::Html ? "&ndash;" : format == Format::Roff ? "\\(en" : "-";
        } else {
            out += escapedText(text.substr(i, 1), format);
        }
        afterKey = false;
    }
    return out;
}

// The result must match a copy exactly, line for line, so a change of spacing or markup here makes
// every existing copy in that format differ until it is written again.
std::vector<std::string> renderSection(const KeySection& section, Format format, const std::string& indent) {
    const SectionKind* kind = sectionKind(section.name);
    // An unknown name counts as one column, which keeps the heading code below from reading a null
    // kind.
    const size_t columns = kind != nullptr ? kind->columns : 1;
    std::vector<std::string> lines;
    if (format == Format::Markdown && columns == 2) {
        lines.push_back("| " + std::string(kind->headings[0]) + " | " + std::string(kind->headings[1]) +
                        " |");
        lines.emplace_back("| --- | --- |");
    }
    for (const KeyRow& row : section.rows) {
        std::vector<std::string> texts;
        texts.reserve(row.columns.size());
        for (const std::string& column : row.columns) texts.push_back(renderText(column, format));
        switch (format) {
            case Format::Markdown:
                if (texts.size() == 2) {
                    lines.push_back("| " + texts[0] + " | " + texts[1] + " |");
                } else {
                    lines.push_back("- " + texts[0]);
                }
                break;
            case Format::Roff:
                // Two columns make a tagged paragraph, where the line after .TP is the tag and the
                // next its body; one column makes a bulleted item.
                lines.emplace_back(texts.size() == 2 ? ".TP" : ".IP \\(bu 2");
                // Each column gets a line of its own, so each can be mistaken for a request and
                // needs roffLine.
                for (const std::string& text : texts) lines.push_back(roffLine(text));
                break;
            case Format::Html:
                lines.push_back(texts.size() == 2 ? "<li>" + texts[0] + ": " + texts[1] + "</li>"
                                                  : "<li>" + texts[0] + "</li>");
                break;
        }
    }
    for (std::string& line : lines) line.insert(0, indent);
    return lines;
}

// Reads the source's brace notation, not rendered text, so it gives the same keys whatever the
// output format.
std::vector<std::string> keysNamed(const KeySection& section) {
    std::vector<std::string> keys;
    auto add = [&keys](const std::string& key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    // The second key is optional, and the dash must touch both braces, the same rule by which
    // renderText recognises a range.
    static const std::regex key(R"(\{([^}]+)\}(-\{([^}]+)\})?)");
    for (const KeyRow& row : section.rows) {
        for (const std::string& column : row.columns) {
            for (auto it = std::sregex_iterator(column.begin(), column.end(), key);
                 it != std::sregex_iterator(); ++it) {
                const std::string first = (*it)[1].str();
                // Empty when the match is a single key, and then the digit test fails on its size.
                const std::string last = (*it)[3].str();
                const auto digit = [](const std::string& k) {
                    return k.size() == 1 && k[0] >= '0' && k[0] <= '9';
                };
                if (digit(first) && digit(last) && first[0] <= last[0]) {
                    // "{1}-{9}" gives nine keys. Ends that are not single digits, or that run
                    // downwards, are not expanded: "{F1}-{F4}" adds just F1 and F4.
                    for (char d = first[0]; d <= last[0]; ++d) add(std::string(1, d));
                } else {
                    add(first);
                    if (!last.empty()) add(last);
                }
            }
        }
    }
    return keys;
}

std::vector<Finding> crossCheck(const KeySource& source, const std::string& file) {
    std::vector<Finding> findings;
    const KeySection* game = findSection(source, "game");
    const KeySection* window = findSection(source, "window");
    const KeySection* legend = findSection(source, "legend");
    // A missing section is already among the parser's problems, and comparing without it would
    // only add misleading findings.
    if (game == nullptr || window == nullptr || legend == nullptr) return findings;
    const std::vector<std::string> legendKeys = keysNamed(*legend);
    const std::vector<std::string> gameKeys = keysNamed(*game);
    const std::vector<std::string> windowKeys = keysNamed(*window);
    auto has = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    // A key can be missing from the whole legend, so there is no exact line to give; the first row
    // stands for all, or 0 when there are no rows.
    const int legendLine = legend->rows.empty() ? 0 : legend->rows.front().line;
    for (const std::string& key : gameKeys)
        if (!has(legendKeys, key))
            findings.push_back({file, legendLine, "the legend leaves out {" + key + "}, a key of [game]"});
    // Window keys are allowed in the legend but not demanded, hence this check is wider than the
    // one above.
    for (const std::string& key : legendKeys)
        if (!has(gameKeys, key) && !has(windowKeys, key))
            findings.push_back(
                {file, legendLine, "the legend names {" + key + "}, which [game] and [window] do not"});
    return findings;
}

// Goes through the text once, building the findings and the corrected text together. Lines outside
// a readable copy go into the corrected text as they are, so prose is not touched.
CopyCheck checkCopies(const std::string& file, std::string_view text, Format format,
                      const std::vector<std::string>& sections, const KeySource& source) {
    CopyCheck result;
    std::vector<std::string> lines = splitLines(text);
    const bool finalNewline = !text.empty() && text.back() == '\n';
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (size_t i = 0; i < lines.size(); ++i) {
        out.push_back(lines[i]);
        const std::optional<std::string> name = beginsSection(lines[i], format);
        if (!name) continue;
        const int beginLine = static_cast<int>(i) + 1;
        size_t end = i + 1;
        // Stops at another begin marker as well, so a copy without its end does not swallow the
        // next section.
        while (end < lines.size() && !endsSection(lines[end], format) && !beginsSection(lines[end], format))
            ++end;
        if (end == lines.size() || !endsSection(lines[end], format)) {
            result.findings.push_back(
                {file, beginLine, "the keys' section \"" + *name + "\" has no \"end keys\" line"});
            // i still stands on the begin marker, so the following lines are copied unchanged and
            // a marker among them is read in its own turn.
            continue;
        }
        const KeySection* section = findSection(source, *name);
        const bool wanted = std::find(sections.begin(), sections.end(), *name) != sections.end();
        if (section == nullptr || !wanted) {
            result.findings.push_back(
                {file, beginLine, "\"" + *name + "\" is no section of the keys this file holds"});
            continue;
        }
        // Only closed and wanted copies reach this point, so a section whose end marker is missing
        // is also reported below as having no copy. A repeated copy is reported and left as it
        // stands.
        if (!seen.insert(*name).second) {
            result.findings.push_back(
                {file, beginLine, "a second copy of the keys' section \"" + *name + "\""});
            continue;
        }
        // The begin marker's own indentation decides that of the whole copy, so a list may be
        // moved deeper in its page by moving the marker and writing again.
        const std::string indent = lines[i].substr(0, lines[i].find_first_not_of(" \t"));
        const std::vector<std::string> expected = renderSection(*section, format, indent);
        const std::vector<std::string> found(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                             lines.begin() + static_cast<std::ptrdiff_t>(end));
        if (found != expected) {
            // Only the first difference is reported, since one added row would shift all those
            // after it.
            size_t at = 0;
            while (at < found.size() && at < expected.size() && found[at] == expected[at]) ++at;
            const int line = beginLine + 1 + static_cast<int>(at);
            std::string message = "the keys' section \"" + *name + "\" differs from docs/keys.txt: ";
            // The lists are known to differ, so when one has run out the other still has a line at
            // this index and can be quoted.
            if (at == found.size()) {
                message += "here docs/keys.txt has " + quoted(expected[at]) + " as well";
            } else if (at == expected.size()) {
                message += "docs/keys.txt has no " + quoted(found[at]);
            } else {
                message +=
                    "it says " + quoted(found[at]) + " where docs/keys.txt makes " + quoted(expected[at]);
            }
            result.findings.push_back({file, line, message});
        }
        // The begin marker is already in out; the rendered lines replace the found ones, and the
        // file's own end marker is kept.
        out.insert(out.end(), expected.begin(), expected.end());
        out.push_back(lines[end]);
        // Resumes after the end marker, so the old lines are not copied too.
        i = end;
    }
    const Markers m = markers(format);
    // Spells out the markers in the file's own format, so they can be put in by hand; writing
    // cannot place a copy that has none.
    for (const std::string& name : sections) {
        if (seen.count(name) != 0) continue;
        std::string message = "no copy of the keys' section \"" + name + "\" (between \"";
        message += m.begin;
        message += name;
        message += format == Format::Roff ? "" : " -->";
        message += "\" and \"";
        message += m.end;
        message += "\")";
        result.findings.push_back({file, 0, message});
    }
    result.corrected = joinLines(out, finalNewline);
    return result;
}

// Built at the first call and kept, so the reference stays good. A document that is to hold copies
// must be entered here to be checked.
const std::vector<KeyCopies>& keyCopies() {
    static const std::vector<KeyCopies> copies = {
        {"README.md", Format::Markdown, {"game", "window"}},
        {"docs/window.md", Format::Markdown, {"game", "window"}},
        {"dist/brinemark.6", Format::Roff, {"game", "window"}},
        {"host/web/page/index.html", Format::Html, {"legend"}},
    };
    return copies;
}

std::vector<Finding> checkKeys(const fs::path& root, bool write) {
    const std::optional<std::string> sourceText = readFile(root / "docs/keys.txt");
    if (!sourceText) return {{"docs/keys.txt", 0, "cannot be read"}};
    const KeySource source = parseKeySource(*sourceText);
    // Stops before any document is opened, so a source that does not read cannot be written into
    // the copies.
    if (!source.problems.empty()) return source.problems;
    std::vector<Finding> findings = crossCheck(source);
    for (const KeyCopies& copy : keyCopies()) {
        const std::optional<std::string> text = readFile(root / copy.file);
        if (!text) {
            findings.push_back({copy.file, 0, "cannot be read"});
            continue;
        }
        CopyCheck check = checkCopies(copy.file, *text, copy.format, copy.sections, source);
        findings.insert(findings.end(), check.findings.begin(), check.findings.end());
        // A file that is already right is not opened for writing. The findings were gathered
        // before this, so they tell what was wrong even when it has now been mended.
        if (write && check.corrected != *text) {
            std::ofstream out(root / copy.file, std::ios::binary | std::ios::trunc);
            out << check.corrected;
            // Output is buffered, so a full disk may show only at the flush.
            if (!out.flush()) findings.push_back({copy.file, 0, "cannot be written"});
        }
    }
    return findings;
}

// Compares in both directions: what the usage names must stand in both sections, and what the
// sections name must be in the usage.
std::vector<Finding> checkManualPage(const std::string& file, std::string_view page, std::string_view usage,
                                     const std::vector<std::string>& dataFiles) {
    std::vector<Finding> findings;
    const auto sections = manualSections(page);
    auto section = [&sections](std::string_view name) -> std::optional<std::string> {
        // If a title occurs twice, the first section is the one used.
        for (const auto& [title, text] : sections)
            if (title == name) return text;
        return std::nullopt;
    };
    const std::vector<std::string> taken = optionsNamed(usage);
    // Collects the options of SYNOPSIS and OPTIONS together, so one that stands in both is
    // reported once if the usage lacks it. Other sections may name other programs' options.
    std::vector<std::string> named;
    for (const char* name : {"SYNOPSIS", "OPTIONS"}) {
        const std::optional<std::string> text = section(name);
        if (!text) {
            findings.push_back({file, 0, std::string("no ") + name + " section"});
            continue;
        }
        const std::vector<std::string> here = optionsNamed(*text);
        for (const std::string& option : taken)
            if (std::find(here.begin(), here.end(), option) == here.end())
                findings.push_back({file, 0, std::string("the ") + name + " leaves out " + option});
        for (const std::string& option : here)
            if (std::find(named.begin(), named.end(), option) == named.end()) named.push_back(option);
    }
    // Every program takes -h and --help, whether its usage says so or not.
    for (const std::string& option : named)
        if (std::find(taken.begin(), taken.end(), option) == taken.end() && option != "-h" &&
            option != "--help")
            findings.push_back({file, 0, "names " + option + ", which the program's usage does not"});
    const std::optional<std::string> files = section("FILES");
    if (!files) {
        findings.push_back({file, 0, "no FILES section"});
    } else {
        // The name may stand anywhere in the section, on a request line too; a "\-" in it has
        // already become "-".
        for (const std::string& data : dataFiles)
            if (files->find(data) == std::string::npos)
                findings.push_back({file, 0, "the FILES leave out the data file " + data});
    }
    return findings;
}

std::string describe(const Finding& finding) {
    std::ostringstream out;
    out << finding.file;
    // Gives "README.md:5: ..." for a line, and "README.md: ..." for the file as a whole.
    if (finding.line > 0) out << ':' << finding.line;
    out << ": " << finding.message;
    return out.str();
}

}  // namespace bm::docs
