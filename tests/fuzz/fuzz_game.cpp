#include "fuzz_game.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace bm::fuzz {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWrittenFiles[] = {"rec.dat", "rec.dat.tmp", "temp.pic", "temp.pic.tmp"};

struct Directory {
    fs::path path;
    Directory() {
        std::error_code error;
        const fs::path memory = "/dev/shm";
        const fs::path base = fs::is_directory(memory, error) ? memory : fs::temp_directory_path();
        path = base / ("brinemark-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(path, error);
        fs::create_directories(path);
    }
    ~Directory() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
};

}  // namespace

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

const fs::path& gameDirectory() {
    static const Directory directory;
    return directory.path;
}

void placeFile(const std::string& name, const uint8_t* data, size_t size) {
    const fs::path& dir = gameDirectory();
    std::error_code error;
    for (const char* written : kWrittenFiles) fs::remove(dir / written, error);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(static_cast<bool>(out.flush()), "the input could not be written into the game directory");
}

std::vector<uint8_t> fileBytes(const std::string& name) {
    std::ifstream in(gameDirectory() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FuzzGame::FuzzGame(const std::string& keys)
    : host(HeadlessHost::Options{gameDirectory(), "00:00:00", 0xFF}), m(host), game(m) {
    host.setScript(keys);
}

}  // namespace bm::fuzz
