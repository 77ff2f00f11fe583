// The game's files: random-access files of 128-byte records with named fields, sequential number
// files, and picture files (a 7-byte header and the screen memory). The bytes come from the host's
// file store; here are the formats and the old machine's errors.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace bm {

// A line for the player beside the screen (see Host::report).
using Reporter = std::function<void(const std::string& line)>;

enum class FileAccess : uint8_t {
    ReadWrite,  // as the old machine opened a random file: a missing one is created empty
    ReadOnly,   // a file the game only reads: one that is missing or unusable reads as empty
};

class RandomFile {
  public:
    static constexpr size_t kRecordSize = 128;
    // The old machine numbered a random file's records 1 to 16,777,215.
    static constexpr int kLastRecordNumber = 16777215;
    // A record ending beyond this many bytes would not have fitted on the old machine's largest
    // disk (32 MB): writing it is a full disk.
    static constexpr uint64_t kLargestDisk = 32ULL * 1024 * 1024;

    // Opens the file. With ReadWrite, a missing file is created empty; one that cannot be created,
    // or a name that is no regular file, is left as it is and reported, and the file then reads as
    // empty and keeps no record written to it. With ReadOnly nothing is ever created.
    RandomFile(FileStore& files, std::string name, FileAccess access = FileAccess::ReadWrite,
               Reporter report = {});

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
    // Up to `count` records from record n (from 1) in one read, 128 bytes each (a short last
    // record padded with zero bytes); fewer where the file ends, none when n lies beyond it.
    std::vector<uint8_t> readRecords(int n, int count);
    // Fills the buffer with one record of bytes (what getRecord does with the file's).
    void setBuffer(const uint8_t* record);
    // Writes the buffer as record n, the rest of the file as it was: a crash or full disk leaves
    // the old file or the new one, never a damaged one. A write the host refuses (a read-only
    // file, a directory that may not be written) is reported and the game plays on.
    void putRecord(int n);
    void close() {}

    const std::vector<uint8_t>& buffer() const { return buffer_; }

  private:
    void playOnWithout(const std::string& why);
    void checkRecordNumber(int n) const;

    FileStore& files_;
    std::string name_;
    FileAccess access_;
    Reporter report_;
    bool usable_ = true;    // false: reads as empty, and a record written is not kept
    std::string unusable_;  // why not, for the report of a record not kept
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kRecordSize, 0);
    std::vector<std::pair<size_t, size_t>> fields_;  // offset, width
};

// A 16-bit integer packed into 2 bytes, low byte first, and back. Unpacking a text shorter than 2
// bytes is an "Illegal function call".
std::string packInteger(int16_t value);
int16_t unpackInteger(std::string_view bytes);

class SequentialFile {
  public:
    // "File not found" when it exists nowhere (or is no regular file). The file is read in pieces
    // as far as the numbers are taken, never whole.
    SequentialFile(const FileStore& files, std::string name);
    // The next number; numbers are separated by commas, spaces or line ends. "Input past end"
    // after the last.
    double readNumber();
    // The next number rounded into a 16-bit integer ("Overflow" when it does not fit).
    int16_t readInteger();
    void close() {}

  private:
    // The character at the read position, or -1 at the end (of the file or at its end-of-file mark).
    int peek();

    const FileStore& files_;
    std::string name_;
    std::vector<uint8_t> piece_;
    uint64_t pieceStart_ = 0;
    size_t position_ = 0;  // within piece_
    bool ended_ = false;
    size_t numbersRead_ = 0;  // for the message when the file ends too soon
};

// The most of a picture file that a load reads: its 7-byte header and a screen of data.
inline constexpr size_t kPictureHeaderSize = 7;
inline constexpr size_t kPictureMaxData = 16384;
inline constexpr size_t kPictureReadLimit = kPictureHeaderSize + kPictureMaxData;

// Picture files: header byte 0xFD, segment, offset and length words, then the screen memory.
// Reading takes the header and at most 16,384 bytes of data; a file of its header or less has none.
// A damaged file still loads as far as it has data, and what is wrong with it (too short for any
// data, cut before the length its header names, a first byte that is not 0xFD) is reported.
std::vector<uint8_t> readPictureFile(const FileStore& files, const std::string& name,
                                     const Reporter& report = {});
// The bytes of a picture file holding this memory, as the old machine saved the screen.
std::vector<uint8_t> pictureFileBytes(const uint8_t* memory, size_t length);

// The platform error for a failed file operation: the old machine's message, the host's detail.
[[noreturn]] void failWith(const FileError& error);

}  // namespace bm
