// The game's files: random-access files of 128-byte records with named fields, sequential number
// files, and picture files (a 7-byte header and the screen memory).
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace bm {

class RandomFile {
  public:
    static constexpr size_t kRecordSize = 128;

    // Opens for reading and writing; a missing file is created empty (in the writable directory).
    RandomFile(const FileMap& files, const std::string& name);

    // Divides the record buffer into fields of these widths, in order from its first byte.
    void defineFields(std::initializer_list<int> widths);
    // The bytes of a field as text.
    std::string field(size_t index) const;
    // Assigns text to a field, padded with spaces on the right (lset) or left (rset), cut to width.
    void lset(size_t index, std::string_view text);
    void rset(size_t index, std::string_view text);

    // The records the file holds: its length in records, a short last record counted as one.
    int recordCount() const;
    // Reads record n (from 1) into the buffer; a record wholly past the end reads as zero bytes.
    void getRecord(int n);
    // Writes the buffer as record n. The file is replaced whole and safely: a crash or full disk
    // leaves the old file or the new one, never a damaged one.
    void putRecord(int n);
    void close() {}

    const std::vector<uint8_t>& buffer() const { return buffer_; }

  private:
    const FileMap& files_;
    std::string name_;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kRecordSize, 0);
    std::vector<std::pair<size_t, size_t>> fields_;  // offset, width
};

// A 16-bit integer packed into 2 bytes, low byte first, and back. Unpacking a text shorter than 2
// bytes is an "Illegal function call".
std::string packInteger(int16_t value);
int16_t unpackInteger(std::string_view bytes);

class SequentialFile {
  public:
    // "File not found" when it exists nowhere.
    SequentialFile(const FileMap& files, const std::string& name);
    // The next number; numbers are separated by commas, spaces or line ends. "Input past end"
    // after the last.
    double readNumber();
    // The next number rounded into a 16-bit integer ("Overflow" when it does not fit).
    int16_t readInteger();
    void close() {}

  private:
    std::string text_;
    size_t position_ = 0;
};

// Picture files: header byte 0xFD, segment, offset and length words, then the screen memory.
std::vector<uint8_t> readPictureFile(const FileMap& files, const std::string& name);
void writePictureFile(const std::filesystem::path& path, const uint8_t* memory, size_t length);

// Writes a whole file safely: a temporary file in the same directory, flushed, renamed over the old.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace bm
