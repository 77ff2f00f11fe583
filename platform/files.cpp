#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace bm {

namespace {

// The first byte of a saved screen.
constexpr uint8_t kPictureMark = 0xFD;
// A sequential file is read in pieces of this size, as far as its numbers are taken.
constexpr size_t kSequentialPiece = 4096;
// The longest number text kept; the old machine read no longer items, and the rest of a longer
// one is passed over.
constexpr size_t kLongestNumber = 255;

std::string notFound(const std::string& name, const FileStatus& status) {
    if (status.kind == FileKind::Other) return name + ": " + status.place + " is not a regular file";
    return name + ": not found in " + status.place;
}

// A file that must exist to be read: "File not found" with where it was looked for.
void requireRegular(const FileStore& files, const std::string& name) {
    const FileStatus status = files.status(name);
    if (status.kind != FileKind::Regular) fail(err::kFileNotFound, notFound(name, status));
}

}  // namespace

void failWith(const FileError& error) {
    switch (error.fault) {
        case FileFault::NotFound:
        case FileFault::NotAFile:
            fail(err::kFileNotFound, error.detail);
        case FileFault::Full:
            fail(err::kDiskFull, error.detail);
        case FileFault::Denied:
        case FileFault::Failed:
            break;
    }
    fail(err::kDeviceIoError, error.detail);
}

// ---- Random-access files ----

RandomFile::RandomFile(FileStore& files, std::string name, FileAccess access, Reporter report)
    : files_(files), name_(std::move(name)), access_(access), report_(std::move(report)) {
    const FileStatus status = files_.status(name_);
    if (status.kind == FileKind::Regular) return;
    if (status.kind == FileKind::Other) {
        playOnWithout(notFound(name_, status) + "; it is left as it is");
        return;
    }
    if (access_ == FileAccess::ReadOnly) {
        playOnWithout(notFound(name_, status));
        return;
    }
    try {
        files_.createEmpty(name_);
    } catch (const FileError& error) {
        if (error.fault != FileFault::Denied && error.fault != FileFault::NotAFile) failWith(error);
        playOnWithout(error.detail);
    }
}

void RandomFile::playOnWithout(const std::string& why) {
    usable_ = false;
    unusable_ = why;
    if (report_) report_(why + " (the game plays on without it)");
}

void RandomFile::checkRecordNumber(int n) const {
    if (n < 1 || n > kLastRecordNumber)
        fail(err::kBadRecordNumber, name_ + ": record " + std::to_string(n) + " (records are 1 to " +
                                        std::to_string(kLastRecordNumber) + ")");
}

void RandomFile::defineFields(std::initializer_list<int> widths) {
    std::vector<std::pair<size_t, size_t>> fields;
    size_t offset = 0;
    for (const int width : widths) {
        if (width < 0 || offset + static_cast<size_t>(width) > kRecordSize) fail("Field overflow");
        fields.emplace_back(offset, static_cast<size_t>(width));
        offset += static_cast<size_t>(width);
    }
    fields_ = std::move(fields);
}

std::string RandomFile::field(size_t index) const {
    if (index >= fields_.size()) fail(err::kIllegalFunctionCall);
    const auto [offset, width] = fields_[index];
    return std::string(buffer_.begin() + static_cast<std::ptrdiff_t>(offset),
                       buffer_.begin() + static_cast<std::ptrdiff_t>(offset + width));
}

void RandomFile::lset(size_t index, std::string_view text) {
    if (index >= fields_.size()) fail(err::kIllegalFunctionCall);
    const auto [offset, width] = fields_[index];
    for (size_t i = 0; i < width; ++i)
        buffer_[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

void RandomFile::rset(size_t index, std::string_view text) {
    if (index >= fields_.size()) fail(err::kIllegalFunctionCall);
    const auto [offset, width] = fields_[index];
    if (text.size() >= width) {  // too long: cut on the right, as a left-aligned text would be
        lset(index, text);
        return;
    }
    const size_t pad = width - text.size();
    for (size_t i = 0; i < width; ++i)
        buffer_[offset + i] = i < pad ? ' ' : static_cast<uint8_t>(text[i - pad]);
}

int RandomFile::recordCount() const {
    if (!usable_) return 0;
    const FileStatus status = files_.status(name_);
    if (status.kind != FileKind::Regular) return 0;
    const uint64_t records = (status.size + kRecordSize - 1) / kRecordSize;
    return static_cast<int>(std::min<uint64_t>(records, std::numeric_limits<int>::max()));
}

void RandomFile::getRecord(int n) {
    checkRecordNumber(n);
    std::fill(buffer_.begin(), buffer_.end(), 0);
    if (!usable_) return;
    std::vector<uint8_t> bytes;
    try {
        // Only the record itself is read; what lies past the end of the file stays zero.
        bytes = files_.read(name_, static_cast<uint64_t>(n - 1) * kRecordSize, kRecordSize);
    } catch (const FileError& error) {
        if (error.fault == FileFault::Failed || error.fault == FileFault::Full) failWith(error);
        playOnWithout(error.detail);  // gone meanwhile, no regular file, or not to be read
        return;
    }
    std::copy_n(bytes.begin(), std::min(bytes.size(), kRecordSize), buffer_.begin());
}

std::vector<uint8_t> RandomFile::readRecords(int n, int count) {
    checkRecordNumber(n);
    if (!usable_ || count <= 0) return {};
    std::vector<uint8_t> bytes;
    try {
        bytes = files_.read(name_, static_cast<uint64_t>(n - 1) * kRecordSize,
                            static_cast<size_t>(count) * kRecordSize);
    } catch (const FileError& error) {
        if (error.fault == FileFault::Failed || error.fault == FileFault::Full) failWith(error);
        playOnWithout(error.detail);  // as getRecord: gone meanwhile, no regular file, not to be read
        return {};
    }
    bytes.resize((bytes.size() + kRecordSize - 1) / kRecordSize * kRecordSize, 0);
    return bytes;
}

void RandomFile::setBuffer(const uint8_t* record) {
    std::copy_n(record, kRecordSize, buffer_.begin());
}

void RandomFile::putRecord(int n) {
    checkRecordNumber(n);
    if (access_ == FileAccess::ReadOnly) fail(err::kBadFileMode, name_ + ": opened for reading only");
    const uint64_t offset = static_cast<uint64_t>(n - 1) * kRecordSize;
    if (offset + kRecordSize > kLargestDisk)
        fail(err::kDiskFull,
             name_ + ": record " + std::to_string(n) + " lies beyond the largest disk of 32 MB");
    if (!usable_) {
        if (report_) report_(unusable_ + " (the record is not kept)");
        return;
    }
    try {
        files_.writeAt(name_, offset, buffer_);
    } catch (const FileError& error) {
        if (error.fault != FileFault::Denied && error.fault != FileFault::NotAFile) failWith(error);
        // The player's wish (a read-only file) or the system's: the file stays as it is.
        if (report_) report_(error.detail + " (the record is not kept)");
    }
}

// ---- Integers in text fields ----

std::string packInteger(int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    return std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

int16_t unpackInteger(std::string_view bytes) {
    if (bytes.size() < 2) fail(err::kIllegalFunctionCall);
    const auto low = static_cast<uint8_t>(bytes[0]);
    const auto high = static_cast<uint8_t>(bytes[1]);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// ---- Sequential number files ----

SequentialFile::SequentialFile(const FileStore& files, std::string name)
    : files_(files), name_(std::move(name)) {
    requireRegular(files_, name_);
}

int SequentialFile::peek() {
    if (ended_) return -1;
    if (position_ >= piece_.size()) {
        pieceStart_ += piece_.size();
        position_ = 0;
        try {
            piece_ = files_.read(name_, pieceStart_, kSequentialPiece);
        } catch (const FileError& error) {
            failWith(error);
        }
        if (piece_.empty()) {
            ended_ = true;
            return -1;
        }
    }
    // An end-of-file mark ends the text, as the old machine's files were closed with one.
    if (piece_[position_] == 0x1A) {
        ended_ = true;
        return -1;
    }
    return piece_[position_];
}

double SequentialFile::readNumber() {
    auto blank = [](int c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
    // Blanks and line ends before a number are skipped; one comma ends the number before it.
    while (blank(peek())) ++position_;
    if (peek() < 0) {
        // Named as every other file that stops the game is: which file, where, and why.
        const std::string where = files_.status(name_).place;
        fail(err::kInputPastEnd, name_ + ": " + where +
                                     (numbersRead_ == 0 ? " holds no number"
                                                        : " ends after " + std::to_string(numbersRead_) +
                                                              (numbersRead_ == 1 ? " number" : " numbers")) +
                                     ", and the game reads more");
    }
    ++numbersRead_;
    std::string token;
    for (int c = peek(); c >= 0 && !blank(c) && c != ','; c = peek()) {
        if (token.size() < kLongestNumber) token += static_cast<char>(c);
        ++position_;
    }
    // The separator after the number is used up with it: blanks up to a comma or a line end.
    while (peek() == ' ' || peek() == '\t') ++position_;
    if (peek() == ',') ++position_;
    double value = 0.0;
    if (!parseNumber(token, value)) value = std::strtod(token.c_str(), nullptr);  // the number it starts with
    return value;
}

int16_t SequentialFile::readInteger() {
    return toInteger(static_cast<float>(readNumber()));
}

// ---- Picture files ----

namespace {

// What is wrong with the start of a picture file, or nothing for a whole one. `bytes` is what was
// read of it: the header and at most a screen of data.
std::string pictureDamage(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "is empty, no picture data";
    if (bytes.size() <= kPictureHeaderSize)
        return "holds " + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes") +
               ", no picture data";
    if (bytes[0] != kPictureMark) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        return std::string("begins with 0x") + kHex[bytes[0] >> 4] + kHex[bytes[0] & 0xF] +
               ", not a picture's 0xFD";
    }
    const size_t named = std::min<size_t>(bytes[5] | (bytes[6] << 8), kPictureMaxData);
    const size_t data = bytes.size() - kPictureHeaderSize;
    if (data < named)
        return "is cut short: " + std::to_string(data) + " of the " + std::to_string(named) +
               " bytes of picture data its header names";
    return "";
}

}  // namespace

std::vector<uint8_t> readPictureFile(const FileStore& files, const std::string& name,
                                     const Reporter& report) {
    // Read at once: where the file is and what it is are asked only when something is wrong.
    std::vector<uint8_t> bytes;
    try {
        bytes = files.read(name, 0, kPictureReadLimit);
    } catch (const FileError& error) {
        if (error.fault == FileFault::NotFound || error.fault == FileFault::NotAFile)
            requireRegular(files, name);
        failWith(error);
    }
    // The game plays on with what there is; the player is told the picture is damaged.
    if (report) {
        if (const std::string damage = pictureDamage(bytes); !damage.empty())
            report(name + ": " + files.status(name).place + " " + damage + " (the screen shows what it had)");
    }
    if (bytes.size() <= kPictureHeaderSize) return {};
    // The data goes to the screen from its start whatever segment and offset the header names.
    bytes.erase(bytes.begin(), bytes.begin() + kPictureHeaderSize);
    return bytes;
}

std::vector<uint8_t> pictureFileBytes(const uint8_t* memory, size_t length) {
    std::vector<uint8_t> bytes(kPictureHeaderSize + length);
    bytes[0] = kPictureMark;
    bytes[2] = 0xB8;  // segment B800, offset 0
    bytes[5] = static_cast<uint8_t>(length & 0xFF);
    bytes[6] = static_cast<uint8_t>((length >> 8) & 0xFF);
    if (length > 0) std::copy_n(memory, length, bytes.begin() + kPictureHeaderSize);
    return bytes;
}

}  // namespace bm
