/*
 * Turns the text of a voyage log into a Voyage and back, adds lines to a log while a game runs,
 * and presses a log's keys again at their steps. Reading goes from readVoyageFile through
 * parseVoyage to LogReader, which takes the lines in order: the version line, the head, the keys
 * and perhaps an end line. Writing goes through VoyageWriter, with lines made by the voyage...Line
 * functions in the form LogReader takes. Other functions order a directory's logs, number a new
 * one and choose the one to go on with. Steps tie keys to moments of play and must not fall from
 * one key to the next.
 */
#include "voyage/voyage_log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/files.h"

namespace bm {

namespace {

// The space at the end belongs to the line: the number follows it directly, and both firstLine and
// ownLogNumber compare with the whole text.
constexpr std::string_view kVersionLine = "brinemark voyage ";
constexpr std::string_view kExtension = ".voyage";

// Gives two digits even for small values, so that record bytes can stand without separators: 27
// becomes "1B", 7 becomes "07".
std::string hexByte(uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 15]};
}

// Takes exactly two hex digits, in either case. The check of `end` refuses text such as "1G",
// where from_chars reads the 1 and stops without an error.
std::optional<uint8_t> parseHexByte(std::string_view text) {
    unsigned value = 0;
    if (text.size() != 2) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + 2, value, 16);
    if (error != std::errc() || end != text.data() + 2) return std::nullopt;
    return static_cast<uint8_t>(value);
}

// Takes decimal digits and nothing else: no sign, no space, nothing after the number. A number too
// large for 64 bits is an error of from_chars and is refused, not wrapped.
std::optional<uint64_t> parseCount(std::string_view text) {
    uint64_t value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The words of a line, split at single spaces.
std::vector<std::string_view> words(std::string_view line) {
    // There is at least one word, if an empty one, so callers may use the first without a check.
    // Two spaces in a row give an empty word between them, which then fails as a number or a word.
    std::vector<std::string_view> out;
    size_t begin = 0;
    for (;;) {
        const size_t space = line.find(' ', begin);
        // At the last word `space` is npos, and the huge count that results is cut by substr to
        // the rest of the line.
        out.push_back(line.substr(begin, space - begin));
        if (space == std::string_view::npos) return out;
        begin = space + 1;
    }
}

// The shape and the digits come first, so that the arithmetic below sees digits only.
bool validClock(std::string_view t) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    for (const size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (t[i] < '0' || t[i] > '9') return false;
    // "23:59:59" gives 2 * 10 + 3 = 23 and passes, "24:00:00" gives 24 and does not. For minutes
    // and seconds the tens digit alone decides.
    return (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6' && t[6] < '6';
}

// "2026-12-24 18:30:07"
bool validBegan(std::string_view t) {
    // The date is checked for its shape; the time, from character 11 on, goes through validClock.
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ') return false;
    for (const size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (t[i] < '0' || t[i] > '9') return false;
    return validClock(t.substr(11));
}

// The bound of 2^50 keeps the cast to a signed number positive, so that a time read here is never
// taken for -1, which stands for no time given.
std::optional<int64_t> parseMillis(std::string_view text) {
    const auto value = parseCount(text);
    if (!value || *value > (uint64_t{1} << 50)) return std::nullopt;
    return static_cast<int64_t>(*value);
}

// Reads the log line by line, keeping what each says and what it must be followed by.
class LogReader {
  public:
    // Returns what is wrong, or nothing when the line is accepted; the other readers of lines here
    // do the same. It must run first, because the version it stores decides which head words and
    // how many words in a key line are allowed.
    std::optional<std::string> firstLine(std::string_view line) {
        if (line.substr(0, kVersionLine.size()) != kVersionLine) return "not a voyage log";
        const std::string_view number = line.substr(kVersionLine.size());
        const auto version = parseCount(number);
        if (!version || *version < 1 || *version > static_cast<uint64_t>(kVoyageVersion))
            return "a voyage log of version \"" + quotedText(number, 20) +
                   "\", which this edition cannot read (it reads versions 1 to " +
                   std::to_string(kVoyageVersion) + ")";
        voyage_.version = static_cast<int>(*version);
        return std::nullopt;
    }

    // Sorts a line into head or body by its first word. The first body line closes the head, and
    // from then on a head word is refused; the clock line alone may stand in either part.
    std::optional<std::string> line(std::string_view line) {
        if (ended_) return "a line after the end of the voyage";
        const std::string_view word = line.substr(0, line.find(' '));
        if (word == "clock") {
            // Given when the game first asked for the time, in the head or among the keys.
            if (!voyage_.clock.empty()) return "a second time of day";
            // Does not touch inHead_: a clock line neither ends the head nor opens it again.
            return headLine(line);
        }
        if (isHeadWord(word)) return inHead_ ? headLine(line) : "a line of the head among the keys";
        // A key line is known by the digit it begins with. Any other unknown word is refused at
        // once in the head, and by bodyLine after it.
        const bool bodyWord = (!word.empty() && word.front() >= '0' && word.front() <= '9') ||
                              word == "closed" || word == "over";
        if (inHead_ && !bodyWord) return "not a line of the log's head: \"" + quotedText(line) + "\"";
        if (inHead_) {
            // Checked before the first key is taken, so that no key is ever stored for a voyage
            // that lacks its edition, model or record.
            if (auto missing = headIncomplete()) return missing;
            inHead_ = false;
        }
        return bodyLine(line);
    }

    // What the head lacks, or nothing.
    std::optional<std::string> headIncomplete() const {
        if (!haveEdition_) return "the log's head is incomplete (it has no edition line)";
        if (!haveModel_) return "the log's head is incomplete (it has no model line)";
        if (!haveRecord_) return "the log's head is incomplete (it has no record line)";
        return std::nullopt;
    }

    // Moves the voyage out, so it is called once, after the last line.
    Voyage take() { return std::move(voyage_); }

  private:
    bool isHeadWord(std::string_view word) const {
        if (word == "edition" || word == "model" || word == "record") return true;
        // In a log of version 1 these words are unknown, and such a line is refused as not
        // belonging to the head.
        return voyage_.version >= 2 && (word == "number" || word == "began" || word == "continues");
    }

    // Splits at the first space only: the value keeps any further spaces, which a began line needs
    // between its date and time. Words that allow no space check `single`.
    std::optional<std::string> headLine(std::string_view line) {
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return "not a line of the log's head";
        const std::string_view word = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        const bool single = value.find(' ') == std::string_view::npos && !value.empty();
        // Marks the word as seen and tells whether it was seen before. The mark is set even if the
        // value then proves bad, which does no harm, since parseVoyage stops at the first problem.
        auto once = [](bool& seen) {
            const bool again = seen;
            seen = true;
            return again;
        };
        if (word == "edition") {
            if (once(haveEdition_)) return "a second edition line";
            if (!single) return "not an edition";
            voyage_.edition = value;
        } else if (word == "clock") {
            if (!validClock(value)) return "not a time of day";
            voyage_.clock = value;
        } else if (word == "model") {
            if (once(haveModel_)) return "a second model line";
            const auto model = parseHexByte(value);
            if (!model) return "not a model byte";
            voyage_.model = *model;
        } else if (word == "number") {
            if (once(haveNumber_)) return "a second number line";
            const auto number = parseCount(value);
            // Zero is refused because a voyage's number of 0 means that it has none; voyageHeader
            // then leaves the line out.
            if (!number || *number == 0) return "not a voyage's number";
            voyage_.number = *number;
        } else if (word == "began") {
            if (once(haveBegan_)) return "a second began line";
            if (!validBegan(value)) return "not a date and time";
            voyage_.began = value;
        } else if (word == "continues") {
            if (once(haveContinues_)) return "a second continues line";
            // The value is a bare name, which continuationOf compares with the names of the logs,
            // so a path with a slash has no place here.
            if (!single || value.find('/') != std::string_view::npos) return "not the name of a log";
            voyage_.continues = value;
        } else {
            // Only the record line is left for this branch, since line() sends nothing here but
            // clock and the words isHeadWord knows.
            if (once(haveRecord_)) return "a second record line";
            return recordLine(value);
        }
        return std::nullopt;
    }

    std::optional<std::string> recordLine(std::string_view value) {
        // "none" leaves the optional without a value, while "empty" below makes a file of no
        // bytes. The two differ for the game: a file that is missing and one that is there but
        // holds nothing.
        if (value == "none") return std::nullopt;
        if (value == "empty") {
            voyage_.record.emplace();
            return std::nullopt;
        }
        // Two digits make a byte, so "0A1B" gives the bytes 0A and 1B, and an odd count is refused
        // before the loop takes pairs.
        if (value.empty() || value.size() % 2 != 0) return "not the bytes of a record file";
        std::vector<uint8_t> bytes;
        bytes.reserve(value.size() / 2);
        for (size_t i = 0; i < value.size(); i += 2) {
            const auto byte = parseHexByte(value.substr(i, 2));
            if (!byte) return "not the bytes of a record file";
            bytes.push_back(*byte);
        }
        voyage_.record = std::move(bytes);
        return std::nullopt;
    }

    // Zero before the first key, so that its distance is measured from the start of the voyage.
    uint64_t lastStep() const { return voyage_.keys.empty() ? 0 : voyage_.keys.back().step; }

    // Reads a key such as "1200 1B 01 5300" (step, character, scan code, milliseconds) or an end
    // such as "over 5000 61000". The time is optional, and from version 2 on only.
    std::optional<std::string> bodyLine(std::string_view line) {
        const std::vector<std::string_view> w = words(line);
        const bool timed = voyage_.version >= 2;
        if (!w[0].empty() && w[0].front() >= '0' && w[0].front() <= '9') {
            const auto step = parseCount(w[0]);
            const bool shape = w.size() == 3 || (timed && w.size() == 4);
            // With a wrong number of words both bytes stay without a value, so that w[1] and w[2]
            // are not touched when they do not exist, and the line fails as not a key.
            const auto character = shape ? parseHexByte(w[1]) : std::nullopt;
            const auto scanCode = shape ? parseHexByte(w[2]) : std::nullopt;
            // Without a fourth word the value is -1, no time known; with one that does not parse
            // it is nothing, and the line is refused.
            const auto millis = w.size() == 4 ? parseMillis(w[3]) : std::optional<int64_t>(-1);
            if (!step || !character || !scanCode || !millis) return "not a key";
            // The same step twice is allowed: several keys may arrive within one step, and they
            // keep the order of their lines.
            if (*step < lastStep()) return "a key before the one above it";
            // The check above has ruled out a smaller step, so this unsigned difference cannot
            // wrap. The bound keeps a damaged step count from making a replay run on for ages
            // towards its next key.
            if (*step - lastStep() > kVoyageStepsBetweenKeys) return tooFar(*step);
            voyage_.keys.push_back(VoyageKey{*step, KeyEvent{*character, *scanCode}, *millis});
            return std::nullopt;
        }
        if ((w[0] == "closed" || w[0] == "over") && (w.size() == 2 || (timed && w.size() == 3))) {
            const auto step = parseCount(w[1]);
            const auto millis = w.size() == 3 ? parseMillis(w[2]) : std::optional<int64_t>(-1);
            if (!step || !millis) return "not a step count";
            if (*step < lastStep()) return "the end of the voyage before its last key";
            // The end is held to the same distance from the last key as a further key would be.
            if (*step - lastStep() > kVoyageStepsBetweenKeys) return tooFar(*step);
            voyage_.end = w[0] == "over" ? VoyageEnd::Over : VoyageEnd::Closed;
            voyage_.endStep = *step;
            voyage_.endMillis = *millis;
            ended_ = true;
            return std::nullopt;
        }
        return "not a line of a voyage log: \"" + quotedText(line) + "\"";
    }

    // Called before the key is stored, so lastStep() is still that of the key above: step 900
    // after a key at 200 reads as "700 steps after the key above it".
    std::string tooFar(uint64_t step) const {
        return std::to_string(step - lastStep()) + " steps after " +
               (voyage_.keys.empty() ? std::string("the start") : std::string("the key above it")) +
               ", more than play makes between two keys (" + std::to_string(kVoyageStepsBetweenKeys) + ")";
    }

    Voyage voyage_;
    bool inHead_ = true;
    bool ended_ = false;
    bool haveEdition_ = false;
    bool haveModel_ = false;
    bool haveRecord_ = false;
    bool haveNumber_ = false;
    bool haveBegan_ = false;
    bool haveContinues_ = false;
};

// The FNV-1a hash. Takes the hash so far and returns it with the bytes mixed in, so that several
// pieces can be chained; the product wraps at 64 bits, as the method wants.
uint64_t fnv1a(uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

}  // namespace

// Writes the head in the current log format, whatever version the voyage was read from. Lines
// without a value are left out, but edition, model and record are always there, since
// headIncomplete demands them. The number stands ahead of the record, which can be long, so that
// ownLogNumber finds it near the start.
std::string voyageHeader(const Voyage& voyage) {
    std::string text = std::string(kVersionLine) + std::to_string(kVoyageVersion) + "\n";
    text += "edition " + voyage.edition + "\n";
    if (voyage.number != 0) text += "number " + std::to_string(voyage.number) + "\n";
    if (!voyage.began.empty()) text += "began " + voyage.began + "\n";
    if (!voyage.continues.empty()) text += "continues " + voyage.continues + "\n";
    if (!voyage.clock.empty()) text += voyageClockLine(voyage.clock);
    text += "model " + hexByte(voyage.model) + "\n";
    if (!voyage.record) {
        text += "record none\n";
    } else if (voyage.record->empty()) {
        text += "record empty\n";
    } else {
        text += "record ";
        for (const uint8_t byte : *voyage.record) text += hexByte(byte);
        text += "\n";
    }
    return text;
}

// Kept apart from voyageHeader because the time of day may become known only during play, when its
// line goes among the keys.
std::string voyageClockLine(const std::string& clock) {
    return "clock " + clock + "\n";
}

std::string voyageKeyLine(const VoyageKey& key) {
    std::string line =
        std::to_string(key.step) + " " + hexByte(key.key.character) + " " + hexByte(key.key.scanCode);
    // A key without a time gets three words and not a -1, which parseMillis would refuse.
    if (key.millis >= 0) line += " " + std::to_string(key.millis);
    return line + "\n";
}

std::string voyageEndLine(VoyageEnd end, uint64_t step, int64_t millis) {
    std::string line = std::string(end == VoyageEnd::Over ? "over " : "closed ") + std::to_string(step);
    if (millis >= 0) line += " " + std::to_string(millis);
    return line + "\n";
}

// The time of the end line when there is one, else that of the last key that has a time, else -1
// for a log without times.
int64_t voyageLength(const Voyage& voyage) {
    if (voyage.end != VoyageEnd::Open && voyage.endMillis >= 0) return voyage.endMillis;
    for (auto it = voyage.keys.rbegin(); it != voyage.keys.rend(); ++it)
        if (it->millis >= 0) return it->millis;
    return -1;
}

// Makes text from a file fit for a message on one line: a tab becomes \x09. The backslash is
// escaped too, as \x5C, so that an escape cannot be confused with the same characters in the text.
// `longest` counts characters of the input, so the result may be longer.
std::string quotedText(std::string_view text, size_t longest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == longest) return out + "...";
        const auto c = static_cast<uint8_t>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

// Returns the voyage or the first problem found, with its line number except for the first line,
// whose message speaks of the log as a whole.
std::variant<Voyage, VoyageError> parseVoyage(std::string_view text) {
    if (text.size() > kVoyageSizeLimit)
        return VoyageError{"not a voyage log (larger than " + std::to_string(kVoyageSizeLimit >> 20) +
                           " MB)"};
    // A last line without its line end was cut off while it was written.
    const size_t whole = text.rfind('\n');
    // Keeps the text up to its last line end: "...\n1200 1B 01\n13" loses the "13", which could
    // otherwise be misread as a shorter number. Every line in the loop therefore has its line end,
    // and `end` is never npos.
    text = whole == std::string_view::npos ? std::string_view{} : text.substr(0, whole + 1);
    LogReader reader;
    size_t lineNumber = 0;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\n', begin);
        std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        // The length counts a carriage return, which is taken off only afterwards, so that logs
        // with Windows line ends read as well.
        if (line.size() > kVoyageLineLimit)
            return VoyageError{"line " + std::to_string(lineNumber) + ": longer than " +
                               std::to_string(kVoyageLineLimit) + " characters"};
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::optional<std::string> problem =
            lineNumber == 1 ? reader.firstLine(line) : reader.line(line);
        if (problem && lineNumber == 1) return VoyageError{*problem};
        if (problem) return VoyageError{"line " + std::to_string(lineNumber) + ": " + *problem};
    }
    if (lineNumber == 0) return VoyageError{"not a voyage log (it is empty or cut off in its first line)"};
    // A head without a key after it may have been cut off while it was written.
    if (const auto missing = reader.headIncomplete())
        return VoyageError{*missing + ", cut off before its first key"};
    return reader.take();
}

// Like parseVoyage, but each message begins with the path, with its odd characters escaped.
std::variant<Voyage, VoyageError> readVoyageFile(const std::filesystem::path& path) {
    const std::string shown = quotedText(path.string(), 4096);
    auto refused = [&shown](const std::string& why) { return VoyageError{shown + ": " + why}; };
    std::error_code kindError;
    // The kind is looked at before the file is opened, since opening a pipe can wait for a writer
    // and a device may give bytes without end. Symbolic links are followed, so a link to a log
    // reads as the log.
    const std::filesystem::file_status kind = std::filesystem::status(path, kindError);
    if (kindError) return refused("cannot read it: " + kindError.message());
    switch (kind.type()) {
        case std::filesystem::file_type::regular:
            break;
        case std::filesystem::file_type::directory:
            return refused("not a voyage log (it is a directory, not a file)");
        case std::filesystem::file_type::fifo:
            return refused("not a voyage log (it is a pipe, not a file)");
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block:
            return refused("not a voyage log (it is a device, not a file)");
        default:
            return refused("not a voyage log (it is no regular file)");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return refused(std::string("cannot read it: ") + std::strerror(errno));
    // Read in pieces up to one byte more than a log may hold, which says that the file is too
    // large, whatever size it gave.
    std::string text;
    std::vector<char> buffer(size_t{1} << 16);
    while (in && text.size() <= kVoyageSizeLimit) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last piece is usually shorter than the buffer, and gcount tells how much of it was
        // read; that short read also ends the loop.
        text.append(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    auto result = parseVoyage(text);
    if (auto* error = std::get_if<VoyageError>(&result)) error->message = shown + ": " + error->message;
    return result;
}

// Gives nothing for a file that is missing, not a regular file or fails to read, and an empty
// vector for one that is there without bytes. This is the same difference as between "record none"
// and "record empty".
std::optional<std::vector<uint8_t>> storedFile(const FileStore& files, const std::string& name) {
    try {
        const FileStatus status = files.status(name);
        if (status.kind != FileKind::Regular) return std::nullopt;
        return files.read(name, 0, static_cast<size_t>(status.size));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

namespace {

// How much of a data file the fingerprint reads: of a picture what a load reads (its header and a
// screen), of the others a bound far above what the game's files hold, so that a huge or sparse
// file costs no more than a real one. The data files as the game ships them lie within it, whole.
constexpr size_t kOtherDataReadLimit = size_t{1} << 20;

size_t fingerprintLimit(const std::string& name) {
    return name.ends_with(".pic") ? kPictureReadLimit : kOtherDataReadLimit;
}

}  // namespace

// Makes one word of the rules' number and a hash over the data files' names, sizes and bytes, so
// that it fits the edition line, which allows no space. The order of `dataFiles` counts: the same
// files in another order give another edition.
std::string gameEdition(int rulesEdition, const std::vector<std::string>& dataFiles, const FileStore& files) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (const std::string& name : dataFiles) {
        hash = fnv1a(hash, name);
        std::optional<FileStatus> status;
        std::vector<uint8_t> bytes;
        try {
            status = files.status(name);
            if (status->kind == FileKind::Regular)
                bytes = files.read(
                    name, 0, static_cast<size_t>(std::min<uint64_t>(status->size, fingerprintLimit(name))));
        } catch (const FileError&) {
            // A file that fails to read counts as missing, even if its status was found.
            status.reset();
        }
        if (!status || status->kind != FileKind::Regular) {
            // The length is given because the text starts with a zero byte, at which a plain C
            // string would end: one zero and seven letters make 8. The zero also keeps the mark
            // apart from a size, which starts with a digit.
            hash = fnv1a(hash, std::string_view("\0missing", 8));
            continue;
        }
        // The size the file has, and the bytes read of it: for a file within the limit, all of it.
        hash = fnv1a(hash, std::to_string(status->size) + ":");
        hash = fnv1a(hash, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    char text[32];
    // The longest int has 11 characters; with the hyphen, 16 hex digits and the closing zero that
    // makes 29, within the 32.
    std::snprintf(text, sizeof text, "%d-%016llX", rulesEdition, static_cast<unsigned long long>(hash));
    return text;
}

// The regular files with the log extension, sorted by path; hidden names, which begin with a dot,
// are left out. A directory that cannot be opened gives an empty list, not an error.
std::vector<std::filesystem::path> voyageFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->path().extension() == kExtension && name.front() != '.' && it->is_regular_file(error))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// For example "20261224-183007.voyage". Fields of fixed width make the order of names follow the
// order of starting times.
std::string voyageFileName(const std::tm& started) {
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &started);
    return std::string(text) + std::string(kExtension);
}

// Tells whether a name has the form inDirectory gives. pruneLogs relies on it to leave alone the
// logs that a player has renamed.
bool gameNamedLog(std::string_view name) {
    if (!name.ends_with(kExtension)) return false;
    name.remove_suffix(kExtension.size());
    auto digits = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // 15 characters are 8 digits of date, a hyphen and 6 digits of time. The length is checked
    // first, so that name[8] and the substr calls stay within the name.
    if (name.size() < 15 || !digits(name.substr(0, 8)) || name[8] != '-' || !digits(name.substr(9, 6)))
        return false;
    const std::string_view rest = name.substr(15);
    // -2, -3, ...: a second log begun in the same second.
    return rest.empty() || (rest.size() <= 4 && rest[0] == '-' && digits(rest.substr(1)) && rest[1] != '0');
}

// The form validBegan accepts, so that the line reads back.
std::string beganText(const std::tm& started) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &started);
    return text;
}

// ---- the voyages of a directory ----

std::vector<size_t> newestFirst(const std::vector<VoyageLogEntry>& logs) {
    // Sorts indexes and leaves `logs` as it is, so the result can be used with the other functions
    // that take an index.
    std::vector<size_t> order(logs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Logs that do not read or have no number count as 0 and come after the numbered ones. Among
    // equal numbers the time of writing decides, then the name.
    auto number = [&logs](size_t i) { return logs[i].voyage ? logs[i].voyage->number : 0; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (number(a) != number(b)) return number(a) > number(b);
        if (logs[a].modified != logs[b].modified) return logs[a].modified > logs[b].modified;
        return logs[a].name > logs[b].name;
    });
    return order;
}

// Also counts the logs, so that unnumbered ones have their place: three logs with numbers 0, 0 and
// 2 give max(2, 3) + 1 = 4. An empty directory gives 1, so the result is never the 0 that means no
// number.
uint64_t nextVoyageNumber(const std::vector<VoyageLogEntry>& logs) {
    uint64_t highest = 0;
    for (const VoyageLogEntry& log : logs)
        if (log.voyage) highest = std::max(highest, log.voyage->number);
    // Logs that give no number (version 1) were begun before any that do.
    return std::max<uint64_t>(highest, logs.size()) + 1;
}

// Finds the first log whose continues line names this one. The log itself is skipped, so one that
// names itself does not count as continued.
std::optional<size_t> continuationOf(const std::vector<VoyageLogEntry>& logs, size_t index) {
    for (size_t i = 0; i < logs.size(); ++i)
        if (i != index && logs[i].voyage && logs[i].voyage->continues == logs[index].name) return i;
    return std::nullopt;
}

// The order of the checks decides: a voyage that is over stays Finished even if another log
// continues it, and a log without a time of day is Continued when another names it.
VoyageStanding standingOf(const std::vector<VoyageLogEntry>& logs, size_t index) {
    const VoyageLogEntry& log = logs[index];
    if (!log.voyage) return VoyageStanding::Unreadable;
    if (log.voyage->end == VoyageEnd::Over) return VoyageStanding::Finished;
    if (continuationOf(logs, index)) return VoyageStanding::Continued;
    // The game asks for the time of day when the title is left: a log without it holds no play.
    if (log.voyage->clock.empty()) return VoyageStanding::AtTitle;
    return VoyageStanding::Unfinished;
}

// Picks the newest log that is Unfinished. Finished and continued logs are passed without a word;
// those closed at the title and those that do not read are reported in `passedOver`, which may be
// null.
std::optional<size_t> voyageToContinue(const std::vector<VoyageLogEntry>& logs,
                                       std::vector<std::string>* passedOver) {
    std::optional<size_t> found;
    std::vector<size_t> skipped;
    for (const size_t i : newestFirst(logs)) {
        const VoyageStanding standing = standingOf(logs, i);
        if (standing == VoyageStanding::Unfinished) {
            found = i;
            break;
        }
        if (standing == VoyageStanding::AtTitle) skipped.push_back(i);
    }
    // A log that does not read gives no number: it is passed over when it was written since.
    for (size_t i = 0; i < logs.size(); ++i)
        if (!logs[i].voyage && (!found || logs[i].modified >= logs[*found].modified)) skipped.push_back(i);
    if (passedOver != nullptr)
        for (const size_t i : skipped)
            passedOver->push_back(quotedText(logs[i].name, 200) + " is passed over: " +
                                  (logs[i].voyage
                                       ? std::string("it was closed at the title, nothing was played")
                                       : logs[i].problem));
    return found;
}

namespace {

// The head of a log as far as it says that it is a voyage log and its number: the first lines,
// read up to a bound.
std::optional<uint64_t> ownLogNumber(const std::filesystem::path& path) {
    // Three results: nothing for a file that is no voyage log or cannot be opened, 0 for a log
    // without a usable number, else the number. The rest of the log is not parsed, so a damaged
    // one still counts.
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A short file fills only part of the buffer; the zeros after it are cut off.
    head.resize(static_cast<size_t>(in.gcount()));
    if (!head.starts_with(kVersionLine)) return std::nullopt;
    // The line end in front makes sure that the word starts a line. It and "number " are the 8
    // characters skipped below.
    const size_t at = head.find("\nnumber ");
    if (at == std::string::npos) return 0;
    const size_t from = at + 8;
    return parseCount(std::string_view(head).substr(from, head.find('\n', from) - from)).value_or(0);
}

// Removes the oldest of the game's own logs beyond the newest kept: only logs it named itself
// whose head reads as a voyage log; any other file stays, and takes no log's place.
void pruneLogs(const std::filesystem::path& dir) {
    struct Own {
        std::filesystem::path path;
        uint64_t number;
    };
    std::vector<Own> own;
    for (const std::filesystem::path& path : voyageFiles(dir)) {
        if (!gameNamedLog(path.filename().string())) continue;
        // A log without a number is kept in the list as 0, and so goes first when logs are
        // removed.
        if (const auto number = ownLogNumber(path)) own.push_back({path, *number});
    }
    if (own.size() <= kVoyagesKept) return;
    // Oldest first: by number, then (the logs without one) by name, which is their start.
    std::stable_sort(own.begin(), own.end(), [](const Own& a, const Own& b) {
        if (a.number != b.number) return a.number < b.number;
        return a.path.filename().string() < b.path.filename().string();
    });
    std::error_code error;
    // Written as a sum because own.size() - kVoyagesKept would be unsigned: with two logs too
    // many, i takes 0 and 1. A log that cannot be removed is left, and will be tried again when
    // the next voyage begins.
    for (size_t i = 0; i + kVoyagesKept < own.size(); ++i) std::filesystem::remove(own[i].path, error);
}

// The number of a voyage begun in the directory now, from the heads of the logs there.
uint64_t nextNumberIn(const std::filesystem::path& dir) {
    std::vector<VoyageLogEntry> heads;
    for (const std::filesystem::path& path : voyageFiles(dir)) {
        VoyageLogEntry entry;
        if (const auto number = ownLogNumber(path)) {
            entry.voyage.emplace();
            entry.voyage->number = *number;
        }
        // A file whose head does not read is added without a voyage: it has no number but still
        // adds to the count in nextVoyageNumber.
        heads.push_back(std::move(entry));
    }
    return nextVoyageNumber(heads);
}

}  // namespace

// ---- the writer ----

VoyageWriter VoyageWriter::inDirectory(const std::filesystem::path& dir, const std::tm& started,
                                       Voyage head) {
    // Always returns a writer. When no file can be made it has none, the reason is printed, and
    // later writes do nothing, so that the game runs on without a log.
    VoyageWriter writer;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::string name = voyageFileName(started);
    const std::string stem = name.substr(0, name.size() - kExtension.size());
    if (error) {
        // The real reason (a read-only disk, a file in the way), not the missing directory below.
        writer.path_ = dir / name;
        writer.fail(error.message());
        return writer;
    }
    // Taken before the new file exists, so that it does not count itself. It replaces any number
    // in `head`, while a starting time already there is kept.
    head.number = nextNumberIn(dir);
    if (head.began.empty()) head.began = beganText(started);
    // Tries the plain name, then "-2", "-3" and so on, and goes on only while the name is taken;
    // any other error ends the search.
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate =
            n == 1 ? name : stem + "-" + std::to_string(n) + std::string(kExtension);
        const std::filesystem::path path = dir / candidate;
        // "x": never replaces a log that is there already.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (file == nullptr && errno == EEXIST) continue;
        // Set before the failure is reported, since the message names this path.
        writer.path_ = path;
        if (file == nullptr) {
            writer.fail(std::strerror(errno));
            return writer;
        }
        writer.file_ = file;
        break;
    }
    if (writer.file_ == nullptr) return writer;
    // The head is on the disk before anything else happens, so that a log is never found empty.
    writer.write(voyageHeader(head));
    // Comes after the head is written, so that the new log is found with its number. That number
    // is the highest, which makes the new log the last that would be removed.
    pruneLogs(dir);
    return writer;
}

// For a log that goes elsewhere than to a file: `name` serves as its path in messages, and the
// sink returns false when it could not take a text.
VoyageWriter VoyageWriter::toSink(std::string name, std::function<bool(std::string_view)> sink) {
    VoyageWriter writer;
    writer.path_ = std::move(name);
    writer.sink_ = std::move(sink);
    return writer;
}

// Empties a file that is there already, unlike inDirectory, and writes no head: the caller must
// write it first.
VoyageWriter VoyageWriter::atPath(const std::filesystem::path& path) {
    VoyageWriter writer;
    writer.path_ = path;
    writer.file_ = std::fopen(path.c_str(), "wb");
    if (writer.file_ == nullptr) writer.fail(std::strerror(errno));
    return writer;
}

VoyageWriter::~VoyageWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

// The other writer is left without file and sink, so that its destructor does not close the file
// handed over. A moved std::function may keep its content, hence the exchange for the sink too.
VoyageWriter::VoyageWriter(VoyageWriter&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      sink_(std::exchange(other.sink_, nullptr)),
      path_(std::move(other.path_)),
      onFailure_(std::move(other.onFailure_)) {}

VoyageWriter& VoyageWriter::operator=(VoyageWriter&& other) noexcept {
    if (this != &other) {
        // The log written so far is closed before its handle is overwritten; the check above keeps
        // an assignment to itself from closing its own file.
        if (file_ != nullptr) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        sink_ = std::exchange(other.sink_, nullptr);
        path_ = std::move(other.path_);
        onFailure_ = std::move(other.onFailure_);
    }
    return *this;
}

void VoyageWriter::write(std::string_view text) {
    if (sink_ != nullptr) {
        if (!sink_(text)) {
            // Cleared before the failure is reported, so that the sink is not called again and the
            // failure is reported once.
            sink_ = nullptr;
            fail("the line was not taken");
        }
        return;
    }
    if (file_ == nullptr) return;
    // Handed to the system line by line: a kill loses nothing written, and a full disk or a
    // broken file ends the log, never the game.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        // Copied before the file is closed, because fclose may change errno.
        const std::string why = std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        fail(why);
    }
}

// Only reports: the caller must already have let go of the file or sink. The callback runs last,
// when the writer no longer counts on either.
void VoyageWriter::fail(const std::string& why) {
    std::fprintf(stderr, "brinemark: no voyage log is kept (%s: %s); the game plays on\n", path_.c_str(),
                 why.c_str());
    if (onFailure_) onFailure_(why);
}

// ---- recording and playing ----

void VoyageRecorder::press(KeyEvent key) {
    // The step is read and the line written before the keyboard gets the key, so that the log has
    // the key even if the game ends on it. Without a clock the time is -1, and the line leaves it
    // out.
    writer_.write(voyageKeyLine(VoyageKey{keyboard_.steps(), key, millis_ ? millis_() : -1}));
    keyboard_.press(key);
}

VoyagePlayer::VoyagePlayer(const Voyage& voyage, std::function<void()> atEnd)
    : voyage_(voyage), atEnd_(std::move(atEnd)) {}

// Presses all keys due up to `step`, in their order: with keys at 100, 100 and 250, step 100
// presses two and step 250 the third. A log with an end line finishes at the step of that line,
// which may lie well after the last key.
void VoyagePlayer::beforeStep(uint64_t step, KeySink& keys) {
    if (stopped_) return;
    while (next_ < voyage_.keys.size() && voyage_.keys[next_].step <= step)
        keys.press(voyage_.keys[next_++].key);
    if (playedOut() && voyage_.end != VoyageEnd::Open && step >= voyage_.endStep) finish();
}

void VoyagePlayer::gameWaits() {
    // A log without an end line gives no step to stop at, so its end is the first time the game
    // waits for a key when none is left.
    if (!stopped_ && playedOut() && voyage_.end == VoyageEnd::Open) finish();
}

void VoyagePlayer::finish() {
    if (finished_) return;
    // Set before the callback, so that it runs once, even if it leads back here or beforeStep
    // comes past the end again.
    finished_ = true;
    if (atEnd_) atEnd_();
}

std::vector<VoyageKey> VoyagePlayer::played() const {
    // Copies the keys pressed so far, not the whole log: a voyage continued from here begins with
    // just these.
    return {voyage_.keys.begin(), voyage_.keys.begin() + static_cast<std::ptrdiff_t>(next_)};
}

}  // namespace bm
