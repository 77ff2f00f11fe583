#include "host/web/web_files.h"

#include <emscripten.h>

#include <limits>

namespace bm {

namespace {

// The page keeps the files (Module.brinemarkPage.files). A size of -1 is a file it does not have.
EM_JS(double, bmPageFileSize, (const char* name),
      { return Module.brinemarkPage.files.size(UTF8ToString(name)); });
// Copies up to `length` bytes from `offset` on into `out`; the count copied.
EM_JS(int, bmPageFileRead, (const char* name, double offset, uint8_t* out, int length), {
    return Module.brinemarkPage.files.read(UTF8ToString(name), offset, HEAPU8.subarray(out, out + length));
});
// Writes the bytes at `offset` of the player's file (the whole file when `whole`) and stores the
// file in IndexedDB.
EM_JS(void, bmPageFileWrite, (const char* name, double offset, const uint8_t* bytes, int length, int whole), {
    Module.brinemarkPage.files.write(UTF8ToString(name), offset, HEAPU8.slice(bytes, bytes + length),
                                     whole != 0);
});

constexpr const char* kPlace = "the page's files";

}  // namespace

FileStatus WebFiles::status(const std::string& name) const {
    const double size = bmPageFileSize(name.c_str());
    if (size < 0) return FileStatus{FileKind::Missing, 0, kPlace};
    return FileStatus{FileKind::Regular, static_cast<uint64_t>(size), kPlace};
}

std::vector<uint8_t> WebFiles::read(const std::string& name, uint64_t offset, size_t length) const {
    std::vector<uint8_t> bytes(length);
    const double size = bmPageFileSize(name.c_str());
    if (size < 0) throw FileError{FileFault::NotFound, name + ": not among " + kPlace};
    const int wanted = static_cast<int>(std::min<size_t>(length, std::numeric_limits<int>::max()));
    const int count = bmPageFileRead(name.c_str(), static_cast<double>(offset), bytes.data(), wanted);
    bytes.resize(static_cast<size_t>(count));
    return bytes;
}

void WebFiles::writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) {
    bmPageFileWrite(name.c_str(), static_cast<double>(offset), bytes.data(), static_cast<int>(bytes.size()),
                    0);
}

void WebFiles::replace(const std::string& name, std::span<const uint8_t> bytes, bool) {
    // Every file is stored whole in its own transaction: as safe as it gets in a browser.
    bmPageFileWrite(name.c_str(), 0, bytes.data(), static_cast<int>(bytes.size()), 1);
}

}  // namespace bm
