// The record write survives the program being killed at any moment: a child process writes the
// records of a large record file one after another, and is killed with SIGKILL after a random
// while, again and again. After every kill the file must be one that a whole number of writes
// made, never a mixture or a cut one, and no later than the last write the child had finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "host/disk/disk_files.h"
#include "platform/files.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 2048;  // 256 KiB
constexpr size_t kStampSize = 8;
constexpr const char* kName = "rec.dat";

// The record that write number `generation` makes (generation 0: the file as it starts): its
// number in the first 8 bytes, then a byte that differs from record to record and write to write.
std::string recordText(uint64_t generation, int record) {
    const auto fill = static_cast<char>((generation * 31 + static_cast<uint64_t>(record) * 7) & 0xFF);
    std::string text(RandomFile::kRecordSize, fill);
    std::memcpy(text.data(), &generation, kStampSize);
    return text;
}

// Write number g (from 1) writes record g mod kRecords + 1.
int recordOf(uint64_t generation) {
    return static_cast<int>(generation % kRecords) + 1;
}

// The last write up to `generation` that wrote this record, or 0 when none did.
uint64_t lastWriteOf(uint64_t generation, int record) {
    const auto slot = static_cast<uint64_t>(record - 1);
    if (generation < slot) return 0;
    return generation - (generation - slot) % kRecords;  // 0 for the first record before write 2048
}

std::string fileAfter(uint64_t generation) {
    std::string file;
    for (int r = 1; r <= kRecords; ++r) file += recordText(lastWriteOf(generation, r), r);
    return file;
}

// The number of the write that made this file, or -1 when no whole number of writes made it.
int64_t generationOf(const std::vector<uint8_t>& bytes) {
    constexpr size_t kSize = RandomFile::kRecordSize;
    if (bytes.size() != static_cast<size_t>(kRecords) * kSize) return -1;
    uint64_t newest = 0;
    for (int r = 0; r < kRecords; ++r) {
        uint64_t stamp = 0;
        std::memcpy(&stamp, bytes.data() + static_cast<size_t>(r) * kSize, kStampSize);
        newest = std::max(newest, stamp);
    }
    for (int r = 1; r <= kRecords; ++r) {
        const std::string expected = recordText(lastWriteOf(newest, r), r);
        if (std::memcmp(expected.data(), bytes.data() + static_cast<size_t>(r - 1) * kSize, kSize) != 0)
            return -1;
    }
    return static_cast<int64_t>(newest);
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::error_code error;
    std::vector<uint8_t> bytes(fs::file_size(path, error));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The child: writes after write, from the one after `done`, until it is killed; after each it
// tells the parent through the pipe that the write is done.
[[noreturn]] void writeForever(const fs::path& dir, uint64_t done, int pipeOut) {
    try {
        DiskFiles files(dir);
        RandomFile file(files, kName);
        file.defineFields({static_cast<int>(RandomFile::kRecordSize)});
        for (uint64_t g = done + 1;; ++g) {
            file.lset(0, recordText(g, recordOf(g)));
            file.putRecord(recordOf(g));
            const char written = 'w';
            if (::write(pipeOut, &written, 1) != 1) ::_exit(4);
        }
    } catch (...) {
        ::_exit(3);
    }
}

// Waits for `count` writes of the child to be done.
void awaitWrites(int pipeIn, int count) {
    for (int i = 0; i < count; ++i) {
        char written = 0;
        ASSERT_EQ(::read(pipeIn, &written, 1), 1) << "the writer stopped";
    }
}

TEST(RecordWrite, AKillAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
    // Killing a process tests the rename, not the disk: a memory file system where there is one
    // keeps the few hundred writes quick.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("brinemark-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string start = fileAfter(0);
    DiskFiles(dir).replace(kName, std::span(reinterpret_cast<const uint8_t*>(start.data()), start.size()),
                           true);

    // Each kill comes after a few writes are done, then a random while later: before the next
    // write begins, inside it or after it.
    std::mt19937 random(12);
    std::uniform_int_distribution<int> writesFirst(0, 2);
    std::uniform_int_distribution<int> delayMicros(0, 2000);
    constexpr int kKills = 300;
    uint64_t done = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            writeForever(dir, done, pipe[1]);
        }
        ::close(pipe[1]);
        const int writes = writesFirst(random);
        awaitWrites(pipe[0], writes);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        ::close(pipe[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        const int64_t generation = generationOf(readBytes(dir / kName));
        ASSERT_GE(generation, 0) << "kill " << kill << ": the file is neither the old one nor a new one";
        // A write that was done is never lost.
        ASSERT_GE(static_cast<uint64_t>(generation), done + static_cast<uint64_t>(writes))
            << "kill " << kill << ": a finished write was lost";
        done = static_cast<uint64_t>(generation);
    }
    // A kill may leave one temporary file, which the next write reuses; never a trail of them.
    size_t entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir)) ++entries;
    EXPECT_LE(entries, 2u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bm
