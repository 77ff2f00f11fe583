// The help library "h.dat": the subjects of help.txt laid out as 128-byte records. Each subject's
// run starts at its fixed record and ends with its "@" record before the next subject begins.
#include <string>

#include "assets/sources.h"

namespace bm::assets {

namespace {

// The few letters beyond ASCII that the texts may use, as code page 437 bytes.
std::string toCodePage437(const std::string& utf8, int lineNumber) {
    static const std::map<std::string, char> kLetters = {
        {"å", '\x86'}, {"Å", '\x8F'}, {"æ", '\x91'}, {"Æ", '\x92'}, {"ø", '\x9B'},
        {"Ø", '\x9D'}, {"é", '\x82'}, {"ö", '\x94'}, {"ä", '\x84'}, {"ü", '\x81'}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        auto it = kLetters.find(utf8.substr(i, length));
        if (it == kLetters.end())
            throw SourceError("help.txt line " + std::to_string(lineNumber) +
                              ": a letter the PC cannot show");
        out += it->second;
        i += length;
    }
    return out;
}

struct Subject {
    int number = 0;  // 1..10, the index of its first record
    std::vector<std::string> lines;
};

// A subject begins with a line "::subject N" and ends with its "@" line; lines before the first
// subject are the file's own notes.
std::vector<Subject> readSubjects(const std::filesystem::path& file) {
    std::vector<Subject> subjects;
    bool open = false;
    int lineNumber = 0;
    for (const auto& raw : sourceLines(readSourceText(file))) {
        ++lineNumber;
        if (raw.rfind("::subject ", 0) == 0) {
            if (open)
                throw SourceError("help.txt line " + std::to_string(lineNumber) + ": subject without \"@\"");
            Subject s;
            s.number = std::stoi(raw.substr(10));
            if (s.number < 1 || s.number > 10 || s.number != static_cast<int>(subjects.size()) + 1)
                throw SourceError("help.txt line " + std::to_string(lineNumber) +
                                  ": subjects must run 1 to 10");
            subjects.push_back(s);
            open = true;
            continue;
        }
        if (!open) continue;
        const std::string line = toCodePage437(raw, lineNumber);
        if (line.size() > static_cast<size_t>(kHelpLineWidth))
            throw SourceError("help.txt line " + std::to_string(lineNumber) +
                              " is longer than 40 characters");
        subjects.back().lines.push_back(line);
        if (!line.empty() && line[0] == '@') open = false;
    }
    if (open) throw SourceError("help.txt: the last subject has no \"@\"");
    if (subjects.size() != 10) throw SourceError("help.txt must have ten subjects");
    return subjects;
}

// No page may run so long that its first lines scroll away before the reader is asked for a key:
// 22 lines fill rows 1..22 and leave rows 23 and 24 for the prompt.
void checkPages(const Subject& s) {
    int run = 0;
    for (const auto& line : s.lines) {
        const char first = line.empty() ? ' ' : line[0];
        if (first == '@' || first == '%' || first == '#') {
            run = 0;
            continue;
        }
        if (++run > 22)
            throw SourceError("help subject " + std::to_string(s.number) +
                              " has a page of more than 22 lines");
    }
}

void putRecord(std::vector<uint8_t>& bytes, int record, const std::string& text) {
    const size_t at = static_cast<size_t>(record - 1) * kHelpRecordSize;
    if (bytes.size() < at + kHelpRecordSize) bytes.resize(at + kHelpRecordSize, 0);
    for (int i = 0; i < kHelpLineWidth; ++i)
        bytes[at + 2 + static_cast<size_t>(i)] =
            static_cast<uint8_t>(i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ');
}

}  // namespace

std::vector<uint8_t> helpFileBytes(const std::filesystem::path& file) {
    const auto subjects = readSubjects(file);
    std::vector<uint8_t> bytes;
    int next = 1;
    for (const auto& s : subjects) {
        checkPages(s);
        const int first = kHelpSubjectStart[s.number - 1];
        for (; next < first; ++next) putRecord(bytes, next, "");
        const int last = first + static_cast<int>(s.lines.size()) - 1;
        if (s.number < 10 && last >= kHelpSubjectStart[s.number])
            throw SourceError("help subject " + std::to_string(s.number) + " needs records " +
                              std::to_string(first) + ".." + std::to_string(last) +
                              " and runs into subject " + std::to_string(s.number + 1) + " at record " +
                              std::to_string(kHelpSubjectStart[s.number]));
        for (const auto& line : s.lines) putRecord(bytes, next++, line);
    }
    return bytes;
}

}  // namespace bm::assets
