#include "platform/memory_files.h"

#include <algorithm>

namespace bm {

namespace {

constexpr const char* kPlace = "memory";

std::string placeOf(const std::string& name) {
    return std::string(kPlace) + "/" + name;
}

}  // namespace

void MemoryFileStore::put(const std::string& name, std::vector<uint8_t> bytes) {
    // Goes straight into the map, past the write fault, the capacity limit and the write counters.
    files_[name] = Entry{true, std::move(bytes)};
}

void MemoryFileStore::putOther(const std::string& name) {
    files_[name] = Entry{false, {}};
}

void MemoryFileStore::remove(const std::string& name) {
    files_.erase(name);
}

std::optional<std::vector<uint8_t>> MemoryFileStore::bytes(const std::string& name) const {
    const auto it = files_.find(name);
    if (it == files_.end() || !it->second.regular) return std::nullopt;
    return it->second.bytes;
}

FileStatus MemoryFileStore::status(const std::string& name) const {
    const auto it = files_.find(name);
    if (it == files_.end()) return FileStatus{FileKind::Missing, 0, kPlace};
    if (!it->second.regular) return FileStatus{FileKind::Other, 0, placeOf(name)};
    return FileStatus{FileKind::Regular, it->second.bytes.size(), placeOf(name)};
}

std::vector<uint8_t> MemoryFileStore::read(const std::string& name, uint64_t offset, size_t length) const {
    const auto it = files_.find(name);
    if (it == files_.end()) throw FileError{FileFault::NotFound, name + ": not found in " + kPlace};
    if (!it->second.regular)
        throw FileError{FileFault::NotAFile, name + ": " + placeOf(name) + " is not a regular file"};
    const std::vector<uint8_t>& bytes = it->second.bytes;
    // Reading at or past the end gives no bytes and is not an error.
    if (offset >= bytes.size()) return {};
    const auto start = static_cast<size_t>(offset);
    // A read across the end is cut short: offset 8 and length 5 in a 10-byte file give 2 bytes.
    const size_t count = std::min(length, bytes.size() - start);
    bytesRead_ += count;
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                bytes.begin() + static_cast<std::ptrdiff_t>(start + count));
}

void MemoryFileStore::store(const std::string& name, std::vector<uint8_t> bytes) {
    if (writeFault_) throw FileError{*writeFault_, name + ": " + placeOf(name) + ": the write is refused"};
    uint64_t others = 0;
    // The file being written is left out because its new bytes take the place of the old. With a
    // capacity of 100 and another file of 60, it may grow to 40 bytes but not to 41.
    for (const auto& [other, entry] : files_)
        if (other != name) others += entry.bytes.size();
    if (capacity_ && others + bytes.size() > *capacity_)
        throw FileError{FileFault::Full, name + ": " + placeOf(name) + ": No space left on device"};
    ++writes_;
    files_[name] = Entry{true, std::move(bytes)};
}

void MemoryFileStore::writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) {
    const auto it = files_.find(name);
    if (it != files_.end() && !it->second.regular)
        throw FileError{FileFault::NotAFile, name + ": " + placeOf(name) + " is not a regular file"};
    const uint64_t end = offset + bytes.size();
    if (capacity_ && end > *capacity_)  // checked before anything is made that big
        throw FileError{FileFault::Full, name + ": " + placeOf(name) + ": No space left on device"};
    // The change is made on a copy, so the stored file is unchanged if store throws.
    std::vector<uint8_t> file = it != files_.end() ? it->second.bytes : std::vector<uint8_t>{};
    // A gap before the offset is filled with zeros: 2 bytes written at offset 6 of a 4-byte file
    // make it 8 long, with bytes 4 and 5 zero. A write inside the file keeps its length.
    if (file.size() < end) file.resize(static_cast<size_t>(end), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    store(name, std::move(file));
    // Reached only when store succeeded, so a refused write is not counted; a write at an offset
    // always counts as durable.
    ++durableWrites_;
}

void MemoryFileStore::replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) {
    const auto it = files_.find(name);
    if (it != files_.end() && !it->second.regular)
        throw FileError{FileFault::NotAFile, name + ": " + placeOf(name) + " is not a regular file"};
    store(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (durable) ++durableWrites_;
}

}  // namespace bm
