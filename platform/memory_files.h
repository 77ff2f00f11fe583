// Files kept in memory: the store of the tests and the fuzzers, and a start for a host that keeps
// its files somewhere other than a disk. It can stand in for a full or failing disk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace bm {

class MemoryFileStore : public FileStore {
  public:
    // A regular file of these bytes.
    void put(const std::string& name, std::vector<uint8_t> bytes);
    // A name that is no regular file (a directory, say): read and written, it is refused.
    void putOther(const std::string& name);
    void remove(const std::string& name);
    // The bytes of a regular file, or nothing.
    std::optional<std::vector<uint8_t>> bytes(const std::string& name) const;
    bool has(const std::string& name) const { return files_.count(name) != 0; }

    // All files together may hold at most this many bytes: a write beyond fails as a full disk.
    void setCapacity(uint64_t bytes) { capacity_ = bytes; }
    // Every write from now on fails with this fault (nothing: writes go through again).
    void failWrites(std::optional<FileFault> fault) { writeFault_ = fault; }
    // The writes done so far, and how many of them asked for a durable file.
    int writes() const { return writes_; }
    int durableWrites() const { return durableWrites_; }
    // The bytes handed out by reads so far.
    uint64_t bytesRead() const { return bytesRead_; }

    FileStatus status(const std::string& name) const override;
    std::vector<uint8_t> read(const std::string& name, uint64_t offset, size_t length) const override;
    void writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) override;
    void replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) override;

  private:
    struct Entry {
        bool regular = true;
        std::vector<uint8_t> bytes;
    };
    // The file as it would be after the write, checked against the faults and the capacity.
    void store(const std::string& name, std::vector<uint8_t> bytes);

    std::map<std::string, Entry> files_;
    std::optional<uint64_t> capacity_;
    std::optional<FileFault> writeFault_;
    int writes_ = 0;
    int durableWrites_ = 0;
    mutable uint64_t bytesRead_ = 0;
};

}  // namespace bm
