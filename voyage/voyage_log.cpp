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

constexpr std::string_view kVersionLine = "brinemark voyage ";
constexpr std::string_view kExtension = ".voyage";

std::string hexByte(uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 15]};
}

std::optional<uint8_t> parseHexByte(std::string_view text) {
    unsigned value = 0;
    if (text.size() != 2) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + 2, value, 16);
    if (error != std::errc() || end != text.data() + 2) return std::nullopt;
    return static_cast<uint8_t>(value);
}

std::optional<uint64_t> parseCount(std::string_view text) {
    uint64_t value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The words of a line, split at single spaces.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t begin = 0;
    for (;;) {
        const size_t space = line.find(' ', begin);
        out.push_back(line.substr(begin, space - begin));
        if (space == std::string_view::npos) return out;
        begin = space + 1;
    }
}

bool validClock(std::string_view t) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    for (const size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (t[i] < '0' || t[i] > '9') return false;
    return (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6' && t[6] < '6';
}

// One line of the log into the voyage; the message says what is wrong with it.
std::optional<std::string> readLine(std::string_view line, Voyage& voyage, bool& ended) {
    const std::vector<std::string_view> w = words(line);
    if (ended) return "a line after the end of the voyage";
    if (!w[0].empty() && w[0].front() >= '0' && w[0].front() <= '9') {
        const auto step = parseCount(w[0]);
        const auto character = w.size() == 3 ? parseHexByte(w[1]) : std::nullopt;
        const auto scanCode = w.size() == 3 ? parseHexByte(w[2]) : std::nullopt;
        if (!step || !character || !scanCode) return "not a key";
        if (!voyage.keys.empty() && *step < voyage.keys.back().step) return "a key before the one above it";
        voyage.keys.push_back(VoyageKey{*step, KeyEvent{*character, *scanCode}});
        return std::nullopt;
    }
    if ((w[0] == "closed" || w[0] == "over") && w.size() == 2) {
        const auto step = parseCount(w[1]);
        if (!step) return "not a step count";
        voyage.end = w[0] == "over" ? VoyageEnd::Over : VoyageEnd::Closed;
        voyage.endStep = *step;
        ended = true;
        return std::nullopt;
    }
    return "not a line of a voyage log";
}

std::optional<std::string> readHeaderLine(std::string_view line, Voyage& voyage) {
    const std::vector<std::string_view> w = words(line);
    if (w.size() != 2) return "not a line of the log's head";
    if (w[0] == "edition") {
        voyage.edition = w[1];
    } else if (w[0] == "clock") {
        if (!validClock(w[1])) return "not a time of day";
        voyage.clock = w[1];
    } else if (w[0] == "model") {
        const auto model = parseHexByte(w[1]);
        if (!model) return "not a model byte";
        voyage.model = *model;
    } else if (w[0] == "record") {
        if (w[1] == "none") return std::nullopt;
        if (w[1] == "empty") {
            voyage.record.emplace();
            return std::nullopt;
        }
        if (w[1].size() % 2 != 0) return "not the bytes of a record file";
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < w[1].size(); i += 2) {
            const auto byte = parseHexByte(w[1].substr(i, 2));
            if (!byte) return "not the bytes of a record file";
            bytes.push_back(*byte);
        }
        voyage.record = std::move(bytes);
    } else {
        return "not a line of the log's head";
    }
    return std::nullopt;
}

uint64_t fnv1a(uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

}  // namespace

std::string voyageHeader(const Voyage& voyage) {
    std::string text = std::string(kVersionLine) + std::to_string(kVoyageVersion) + "\n";
    text += "edition " + voyage.edition + "\n";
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

std::string voyageClockLine(const std::string& clock) {
    return "clock " + clock + "\n";
}

std::string voyageKeyLine(const VoyageKey& key) {
    return std::to_string(key.step) + " " + hexByte(key.key.character) + " " + hexByte(key.key.scanCode) +
           "\n";
}

std::string voyageEndLine(VoyageEnd end, uint64_t step) {
    return std::string(end == VoyageEnd::Over ? "over " : "closed ") + std::to_string(step) + "\n";
}

std::variant<Voyage, VoyageError> parseVoyage(std::string_view text) {
    Voyage voyage;
    // A last line without its line end was cut off while it was written.
    const size_t whole = text.rfind('\n');
    text = whole == std::string_view::npos ? std::string_view{} : text.substr(0, whole + 1);
    size_t lineNumber = 0;
    bool inHead = true;
    bool ended = false;
    bool haveEdition = false;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find('\n', begin);
        std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNumber == 1) {
            if (line.substr(0, kVersionLine.size()) != kVersionLine) return VoyageError{"not a voyage log"};
            const auto version = parseCount(line.substr(kVersionLine.size()));
            if (!version || *version != static_cast<uint64_t>(kVoyageVersion))
                return VoyageError{"a voyage log of version " +
                                   std::string(line.substr(kVersionLine.size())) +
                                   ", which this edition cannot read (it reads version " +
                                   std::to_string(kVoyageVersion) + ")"};
            continue;
        }
        const std::string_view word = line.substr(0, line.find(' '));
        const bool headLine = word == "edition" || word == "model" || word == "record";
        std::optional<std::string> problem;
        if (word == "clock") {
            // Given when the game first asked for the time, in the head or among the keys.
            if (ended) {
                problem = "a line after the end of the voyage";
            } else if (!voyage.clock.empty()) {
                problem = "a second time of day";
            } else {
                problem = readHeaderLine(line, voyage);
            }
        } else if (headLine) {
            problem = inHead ? readHeaderLine(line, voyage) : "a line of the head among the keys";
            if (word == "edition") haveEdition = true;
        } else {
            if (!haveEdition) return VoyageError{"the log's head is incomplete"};
            inHead = false;
            problem = readLine(line, voyage, ended);
        }
        if (problem) return VoyageError{"line " + std::to_string(lineNumber) + ": " + *problem};
    }
    if (lineNumber == 0) return VoyageError{"not a voyage log (it is empty or cut off in its first line)"};
    if (!haveEdition) return VoyageError{"the log's head is incomplete (cut off before its first key)"};
    return voyage;
}

std::variant<Voyage, VoyageError> readVoyageFile(const std::filesystem::path& path) {
    std::error_code kindError;
    const std::filesystem::file_status kind = std::filesystem::status(path, kindError);
    if (!kindError && kind.type() == std::filesystem::file_type::directory)
        return VoyageError{path.string() + ": not a voyage log (it is a directory, not a file)"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return VoyageError{"cannot read " + path.string() + ": " + std::strerror(errno)};
    std::ostringstream text;
    text << in.rdbuf();
    auto result = parseVoyage(text.str());
    if (auto* error = std::get_if<VoyageError>(&result))
        error->message = path.string() + ": " + error->message;
    return result;
}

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
            status.reset();
        }
        if (!status || status->kind != FileKind::Regular) {
            hash = fnv1a(hash, std::string_view("\0missing", 8));
            continue;
        }
        // The size the file has, and the bytes read of it: for a file within the limit, all of it.
        hash = fnv1a(hash, std::to_string(status->size) + ":");
        hash = fnv1a(hash, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d-%016llX", rulesEdition, static_cast<unsigned long long>(hash));
    return text;
}

std::vector<std::filesystem::path> voyageFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == kExtension && it->is_regular_file(error)) found.push_back(it->path());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // 20261224-183000.voyage before 20261224-183000-2.voyage before 20261224-183001.voyage
        const std::string x = a.stem().string();
        const std::string y = b.stem().string();
        const std::string xs = x.substr(0, 15);
        const std::string ys = y.substr(0, 15);
        if (xs != ys) return xs < ys;
        if (x.size() != y.size()) return x.size() < y.size();
        return x < y;
    });
    return found;
}

std::string voyageFileName(const std::tm& started) {
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &started);
    return std::string(text) + std::string(kExtension);
}

// ---- the writer ----

VoyageWriter VoyageWriter::inDirectory(const std::filesystem::path& dir, const std::tm& started) {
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
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate =
            n == 1 ? name : stem + "-" + std::to_string(n) + std::string(kExtension);
        const std::filesystem::path path = dir / candidate;
        // "x": never replaces a log that is there already.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (file == nullptr && errno == EEXIST) continue;
        writer.path_ = path;
        if (file == nullptr) {
            writer.fail(std::strerror(errno));
            return writer;
        }
        writer.file_ = file;
        break;
    }
    if (writer.file_ == nullptr) return writer;
    std::vector<std::filesystem::path> logs = voyageFiles(dir);
    for (size_t i = 0; i + kVoyagesKept < logs.size(); ++i) std::filesystem::remove(logs[i], error);
    return writer;
}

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

VoyageWriter::VoyageWriter(VoyageWriter&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), path_(std::move(other.path_)) {}

VoyageWriter& VoyageWriter::operator=(VoyageWriter&& other) noexcept {
    if (this != &other) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

void VoyageWriter::write(std::string_view text) {
    if (file_ == nullptr) return;
    // Handed to the system line by line: a kill loses nothing written, and a full disk or a
    // broken file ends the log, never the game.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        const std::string why = std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        fail(why);
    }
}

void VoyageWriter::fail(const std::string& why) {
    std::fprintf(stderr, "brinemark: no voyage log is kept (%s: %s); the game plays on\n", path_.c_str(),
                 why.c_str());
}

// ---- recording and playing ----

void VoyageRecorder::press(KeyEvent key) {
    writer_.write(voyageKeyLine(VoyageKey{keyboard_.steps(), key}));
    keyboard_.press(key);
}

VoyagePlayer::VoyagePlayer(const Voyage& voyage, std::function<void()> atEnd)
    : voyage_(voyage), atEnd_(std::move(atEnd)) {}

void VoyagePlayer::beforeStep(uint64_t step, KeySink& keys) {
    if (stopped_) return;
    while (next_ < voyage_.keys.size() && voyage_.keys[next_].step <= step)
        keys.press(voyage_.keys[next_++].key);
    if (playedOut() && voyage_.end != VoyageEnd::Open && step >= voyage_.endStep) finish();
}

void VoyagePlayer::gameWaits() {
    if (!stopped_ && playedOut() && voyage_.end == VoyageEnd::Open) finish();
}

void VoyagePlayer::finish() {
    if (finished_) return;
    finished_ = true;
    if (atEnd_) atEnd_();
}

std::vector<VoyageKey> VoyagePlayer::played() const {
    return {voyage_.keys.begin(), voyage_.keys.begin() + static_cast<std::ptrdiff_t>(next_)};
}

}  // namespace bm
