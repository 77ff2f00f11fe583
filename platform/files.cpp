#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace bm {

namespace {

std::vector<uint8_t> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) fail(err::kDeviceIoError);
    const std::streamoff size = in.tellg();
    if (size < 0) fail(err::kDeviceIoError);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) fail(err::kDeviceIoError);
    return bytes;
}

[[noreturn]] void failWrite(int error) {
    fail(error == ENOSPC || error == EDQUOT || error == EFBIG ? err::kDiskFull : err::kDeviceIoError);
}

// Closes and removes the temporary file unless the write went through.
struct TemporaryFile {
    std::filesystem::path path;
    int fd = -1;
    bool keep = false;
    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!keep) ::unlink(path.c_str());
    }
};

void syncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;  // the rename is done; a directory that cannot be opened is not worth an error
    ::fsync(fd);
    ::close(fd);
}

constexpr size_t kPictureHeaderSize = 7;
constexpr size_t kPictureMaxData = 16384;

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path directory = path.parent_path();
    std::error_code error;
    if (!directory.empty()) std::filesystem::create_directories(directory, error);

    TemporaryFile temporary;
    temporary.path = path;
    temporary.path += ".tmp";
    temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (temporary.fd < 0) failWrite(errno);

    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(temporary.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failWrite(n < 0 ? errno : ENOSPC);
        written += static_cast<size_t>(n);
    }
    if (::fsync(temporary.fd) != 0) failWrite(errno);
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) failWrite(errno);
    if (::rename(temporary.path.c_str(), path.c_str()) != 0) failWrite(errno);
    temporary.keep = true;
    syncDirectory(directory);
}

// ---- Random-access files ----

RandomFile::RandomFile(const FileMap& files, const std::string& name) : files_(files), name_(name) {
    if (!files_.findForRead(name_)) writeFileAtomically(files_.pathForWrite(name_), {});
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
    const auto path = files_.findForRead(name_);
    if (!path) return 0;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(*path, error);
    if (error) fail(err::kDeviceIoError);
    return static_cast<int>((size + kRecordSize - 1) / kRecordSize);
}

void RandomFile::getRecord(int n) {
    if (n < 1) fail("Bad record number");
    std::fill(buffer_.begin(), buffer_.end(), 0);
    const auto path = files_.findForRead(name_);
    if (!path) return;
    std::ifstream in(*path, std::ios::binary);
    if (!in) fail(err::kDeviceIoError);
    // Only the record itself is read; what lies past the end of the file stays zero.
    in.seekg(static_cast<std::streamoff>(n - 1) * static_cast<std::streamoff>(kRecordSize));
    if (!in) return;
    in.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(kRecordSize));
    if (in.bad()) fail(err::kDeviceIoError);
}

void RandomFile::putRecord(int n) {
    if (n < 1) fail("Bad record number");
    std::vector<uint8_t> bytes;
    if (const auto path = files_.findForRead(name_)) bytes = readWholeFile(*path);
    const size_t start = static_cast<size_t>(n - 1) * kRecordSize;
    if (bytes.size() < start + kRecordSize) bytes.resize(start + kRecordSize, 0);
    std::copy(buffer_.begin(), buffer_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    writeFileAtomically(files_.pathForWrite(name_), bytes);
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

SequentialFile::SequentialFile(const FileMap& files, const std::string& name) {
    const auto path = files.findForRead(name);
    if (!path) fail(err::kFileNotFound);
    const std::vector<uint8_t> bytes = readWholeFile(*path);
    text_.assign(bytes.begin(), bytes.end());
    // An end-of-file mark ends the text, as the old machine's files were closed with one.
    if (const size_t mark = text_.find('\x1A'); mark != std::string::npos) text_.resize(mark);
}

double SequentialFile::readNumber() {
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n' || c == '\t'; };
    // Blanks and line ends before a number are skipped; one comma ends the number before it.
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\r' ||
                                        text_[position_] == '\n' || text_[position_] == '\t'))
        ++position_;
    if (position_ >= text_.size()) fail(err::kInputPastEnd);
    const size_t start = position_;
    while (position_ < text_.size() && !separator(text_[position_])) ++position_;
    const std::string token = text_.substr(start, position_ - start);
    // The separator after the number is used up with it: blanks up to a comma or a line end.
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
    if (position_ < text_.size() && text_[position_] == ',') ++position_;
    double value = 0.0;
    if (!parseNumber(token, value)) value = std::strtod(token.c_str(), nullptr);  // the number it starts with
    return value;
}

int16_t SequentialFile::readInteger() {
    return toInteger(static_cast<float>(readNumber()));
}

// ---- Picture files ----

std::vector<uint8_t> readPictureFile(const FileMap& files, const std::string& name) {
    const auto path = files.findForRead(name);
    if (!path) fail(err::kFileNotFound);
    std::vector<uint8_t> bytes = readWholeFile(*path);
    if (bytes.size() <= kPictureHeaderSize) return {};
    // The data goes to the screen from its start whatever segment and offset the header names.
    const size_t length = std::min(bytes.size() - kPictureHeaderSize, kPictureMaxData);
    return std::vector<uint8_t>(bytes.begin() + kPictureHeaderSize,
                                bytes.begin() + static_cast<std::ptrdiff_t>(kPictureHeaderSize + length));
}

void writePictureFile(const std::filesystem::path& path, const uint8_t* memory, size_t length) {
    std::vector<uint8_t> bytes = {0xFD,
                                  0x00,
                                  0xB8,
                                  0x00,
                                  0x00,
                                  static_cast<uint8_t>(length & 0xFF),
                                  static_cast<uint8_t>((length >> 8) & 0xFF)};
    bytes.insert(bytes.end(), memory, memory + length);
    writeFileAtomically(path, bytes);
}

}  // namespace bm
