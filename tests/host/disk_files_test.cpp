// The game's record file on a real disk: damaged, shared through a link, kept read-only, on a full
// file system. Whatever happens the old record stays whole, and nothing that is no regular file
// is replaced.
#include "host/disk/disk_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/memory_files.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("brinemark-disk-" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(dir);
        fs::create_directories(dir / "game");
    }
    ~Scratch() {
        std::error_code ignored;
        fs::permissions(dir / "game", fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

Bytes bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes numbered(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// The game's use of the file: open it, read record 2, write a new record 2.
struct RecordRun {
    std::string error = "no error";
    Bytes read;
    std::vector<std::string> reports;
};

RecordRun readAndWriteRecord(FileStore& files) {
    RecordRun run;
    try {
        RandomFile file(files, "rec.dat", FileAccess::ReadWrite,
                        [&](const std::string& line) { run.reports.push_back(line); });
        file.defineFields({2, 25});
        file.getRecord(2);
        run.read = file.buffer();
        file.rset(0, packInteger(1500));
        file.lset(1, "New");
        file.putRecord(2);
    } catch (const PlatformError& e) {
        run.error = e.message;
    }
    return run;
}

// The file after the run above: its two fields set, the rest of record 2 as read.
Bytes withNewRecord(Bytes old) {
    old.resize(std::max<size_t>(old.size(), 256), 0);
    old[128] = 1500 & 0xFF;
    old[129] = 1500 >> 8;
    const std::string name = "New" + std::string(22, ' ');
    std::copy(name.begin(), name.end(), old.begin() + 130);
    return old;
}

size_t entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(RecordFileOnDisk, ShortFilesReadAsFarAsTheyGoAndGrowByTheRecord) {
    for (const size_t size : {0u, 1u, 129u, 130u, 300u}) {
        Scratch s;
        const fs::path file = s.dir / "game" / "rec.dat";
        const Bytes old = numbered(size);
        writeBytes(file, old);
        DiskFiles files(s.dir / "game");
        const RecordRun run = readAndWriteRecord(files);
        EXPECT_EQ(run.error, "no error") << size;
        Bytes expectedRead(128, 0);
        for (size_t i = 128; i < std::min<size_t>(size, 256); ++i) expectedRead[i - 128] = old[i];
        EXPECT_EQ(run.read, expectedRead) << size;
        EXPECT_EQ(bytesOf(file), withNewRecord(old)) << size;
        EXPECT_EQ(entries(s.dir / "game"), 1u) << size;  // no temporary file left
        EXPECT_TRUE(run.reports.empty()) << size;
    }
}

// Names that must be left as they are: the game plays on without a record file and says so.
TEST(RecordFileOnDisk, WhatIsNoPlainWritableFileIsLeftAsItIs) {
    const struct {
        const char* what;
        void (*make)(const fs::path& file);
        const char* reported;
    } cases[] = {
        {"a directory", [](const fs::path& f) { fs::create_directory(f); }, "is not a regular file"},
        {"a pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         "is not a regular file"},
        {"a link that leads nowhere",
         [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone", f); }, "is not a regular file"},
        {"read-only",
         [](const fs::path& f) {
             writeBytes(f, withNewRecord(Bytes(256, 9)));
             fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "is read-only"},
    };
    for (const auto& c : cases) {
        Scratch s;
        const fs::path file = s.dir / "game" / "rec.dat";
        c.make(file);
        const auto before = fs::symlink_status(file).type();
        const Bytes oldBytes = fs::is_regular_file(file) ? bytesOf(file) : Bytes{};
        DiskFiles files(s.dir / "game");
        const RecordRun run = readAndWriteRecord(files);
        EXPECT_EQ(run.error, "no error") << c.what;
        EXPECT_EQ(fs::symlink_status(file).type(), before) << c.what;
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(bytesOf(file), oldBytes) << c.what;
        }
        EXPECT_EQ(entries(s.dir / "game"), 1u) << c.what;
        ASSERT_FALSE(run.reports.empty()) << c.what;
        EXPECT_NE(run.reports.back().find(c.reported), std::string::npos) << run.reports.back();
        EXPECT_NE(run.reports.back().find("(the record is not kept)"), std::string::npos)
            << run.reports.back();
        EXPECT_NE(run.reports.back().find(file.string()), std::string::npos) << run.reports.back();
    }
}

TEST(RecordFileOnDisk, ALinkedRecordFileIsWrittenThroughToItsTarget) {
    Scratch s;
    fs::create_directories(s.dir / "shared");
    const fs::path target = s.dir / "shared" / "best.dat";
    const fs::path link = s.dir / "game" / "rec.dat";
    writeBytes(target, Bytes(300, 4));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, link);
    DiskFiles files(s.dir / "game");
    const RecordRun run = readAndWriteRecord(files);
    EXPECT_EQ(run.error, "no error");
    EXPECT_EQ(run.read, Bytes(128, 4));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bytesOf(target), withNewRecord(Bytes(300, 4)));
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);  // kept
    EXPECT_EQ(entries(s.dir / "shared"), 1u);
    EXPECT_EQ(entries(s.dir / "game"), 1u);
}

// Whatever stands where the old program's temporary file went, or where a game killed while it
// wrote left its own, the write neither follows nor waits on it: a link's target is not touched,
// a pipe does not stop the game, a stale temporary file goes and one being written stays.
TEST(RecordFileOnDisk, TemporaryFilesAreTheGamesOwnAndNeverFollowed) {
    Scratch s;
    const fs::path game = s.dir / "game";
    const fs::path victim = s.dir / "victim";
    writeBytes(victim, Bytes(10, 5));
    fs::create_symlink(victim, game / "rec.dat.tmp");
    ASSERT_EQ(::mkfifo((game / "temp.pic.tmp").c_str(), 0644), 0);
    // Left by a killed game: unlocked. Being written by another game: locked while it writes.
    writeBytes(game / "rec.dat.aaaaaaaaaaaa.tmp", Bytes(3, 1));
    writeBytes(game / "rec.dat.bbbbbbbbbbbb.tmp", Bytes(3, 2));
    const int writer = ::open((game / "rec.dat.bbbbbbbbbbbb.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    // Not one of the game's temporary names: never removed.
    writeBytes(game / "rec.dat.kept-by-hand.tmp", Bytes(3, 3));

    DiskFiles files(game);
    EXPECT_EQ(readAndWriteRecord(files).error, "no error");
    files.replace("temp.pic", numbered(20), false);

    EXPECT_EQ(bytesOf(victim), Bytes(10, 5));
    EXPECT_TRUE(fs::is_symlink(game / "rec.dat.tmp"));
    EXPECT_FALSE(fs::is_symlink(game / "rec.dat"));
    EXPECT_EQ(bytesOf(game / "rec.dat"), withNewRecord(Bytes{}));
    EXPECT_EQ(fs::status(game / "temp.pic.tmp").type(), fs::file_type::fifo);
    EXPECT_EQ(bytesOf(game / "temp.pic"), numbered(20));
    EXPECT_FALSE(fs::exists(game / "rec.dat.aaaaaaaaaaaa.tmp"));
    EXPECT_TRUE(fs::exists(game / "rec.dat.bbbbbbbbbbbb.tmp"));
    EXPECT_TRUE(fs::exists(game / "rec.dat.kept-by-hand.tmp"));
    // rec.dat, temp.pic, the two planted in the old names, the one being written, the kept one.
    EXPECT_EQ(entries(game), 6u);
    ::close(writer);
}

// Two games started at the same moment in a new player directory both make the missing record
// file: neither stops, and the file is there, empty, for both.
TEST(RecordFileOnDisk, TwoGamesMakingTheMissingRecordAtOnceBothPlayOn) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        Scratch s;
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                char start = 0;
                if (::read(go[0], &start, 1) != 0) ::_exit(3);  // both wait for the pipe to close
                DiskFiles files(s.dir / "game");
                try {
                    RandomFile file(files, "rec.dat", FileAccess::ReadWrite, nullptr);
                    file.defineFields({2, 25});
                    file.getRecord(2);
                } catch (const PlatformError&) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "attempt " << attempt;
        }
        EXPECT_EQ(bytesOf(s.dir / "game" / "rec.dat"), Bytes{});
        EXPECT_EQ(entries(s.dir / "game"), 1u);
    }
}

// Two games in one player directory: the first to start claims it, and the second keeps the
// screens it saves to itself, so that neither ever loads the other's. The record is shared.
TEST(RecordFileOnDisk, TwoGamesInOneDirectoryNeverSeeEachOthersSavedScreen) {
    Scratch s;
    const fs::path game = s.dir / "game" / "new";  // made by the claim
    DiskFiles first(game);
    DiskFiles second(game);
    EXPECT_TRUE(first.claimDirectory());
    EXPECT_FALSE(second.claimDirectory());
    EXPECT_TRUE(second.sharedWithAnotherGame());
    first.replace("temp.pic", numbered(30), false);
    second.replace("temp.pic", Bytes(20, 9), false);
    EXPECT_EQ(first.read("temp.pic", 0, 100), numbered(30));
    EXPECT_EQ(second.read("temp.pic", 0, 100), Bytes(20, 9));
    EXPECT_EQ(second.status("temp.pic").size, 20u);
    EXPECT_EQ(bytesOf(game / "temp.pic"), numbered(30));
    // What must last goes to the disk from either game.
    EXPECT_EQ(readAndWriteRecord(second).error, "no error");
    EXPECT_EQ(bytesOf(game / "rec.dat"), withNewRecord(Bytes{}));
    EXPECT_EQ(entries(game), 2u);
    // Once the first game has gone, the next one to start has the directory.
    { DiskFiles gone = std::move(first); }
    EXPECT_TRUE(DiskFiles(game).claimDirectory());
}

ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The help's saved screen: made once like a record but without waiting on the disk, then written
// over in place at every save. An old screen is written over only where it is the player's plain
// file that no other name shares; a file linked from elsewhere is never changed through the link.
TEST(SavedScreenOnDisk, IsWrittenOverInPlaceOnlyWhereItIsThePlayersOwn) {
    const Bytes first = numbered(16391);
    const Bytes second(16391, 0x55);
    const struct {
        const char* what;
        void (*make)(const fs::path& dir);
        bool inPlace;  // the file there before is the one written
    } cases[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"the screen an earlier game saved",
         [](const fs::path& d) { writeBytes(d / "game" / "temp.pic", Bytes(16391, 3)); }, true},
        {"a longer file", [](const fs::path& d) { writeBytes(d / "game" / "temp.pic", Bytes(20000, 3)); },
         true},
        {"a file another name shares",
         [](const fs::path& d) {
             writeBytes(d / "kept", Bytes(5, 4));
             fs::create_hard_link(d / "kept", d / "game" / "temp.pic");
         },
         false},
        {"a link to a file elsewhere",
         [](const fs::path& d) {
             fs::create_directories(d / "shared");
             writeBytes(d / "shared" / "screen", Bytes(5, 4));
             fs::create_symlink(d / "shared" / "screen", d / "game" / "temp.pic");
         },
         false},
    };
    for (const auto& c : cases) {
        Scratch s;
        c.make(s.dir);
        const fs::path name = s.dir / "game" / "temp.pic";
        const ino_t before = inodeOf(name);
        DiskFiles files(s.dir / "game");
        files.replace("temp.pic", first, false);
        const ino_t made = inodeOf(name);
        EXPECT_EQ(bytesOf(name), first) << c.what;
        files.replace("temp.pic", second, false);
        EXPECT_EQ(inodeOf(name), made) << c.what;  // the second save renames nothing
        EXPECT_EQ(made == before, c.inPlace) << c.what;
        EXPECT_EQ(bytesOf(name), second) << c.what;
        EXPECT_EQ(files.read("temp.pic", 0, 20000), second) << c.what;
        EXPECT_EQ(entries(s.dir / "game"), 1u) << c.what;  // no temporary file left
        if (fs::exists(s.dir / "kept")) {
            EXPECT_EQ(bytesOf(s.dir / "kept"), Bytes(5, 4)) << c.what;
        }
        if (fs::exists(s.dir / "shared")) {
            EXPECT_TRUE(fs::is_symlink(name)) << c.what;
            EXPECT_EQ(entries(s.dir / "shared"), 1u) << c.what;
        }
    }
}

// Whatever becomes of the name meanwhile, the game reads back the screen it saved, never a file
// put in its place.
TEST(SavedScreenOnDisk, TheGameReadsBackTheScreenItSavedWhateverBecomesOfTheName) {
    const struct {
        const char* what;
        void (*change)(const fs::path& file);
    } cases[] = {
        {"removed", [](const fs::path& f) { fs::remove(f); }},
        {"another file renamed over it",
         [](const fs::path& f) {
             writeBytes(f.string() + ".other", Bytes(7, 1));
             fs::rename(f.string() + ".other", f);
         }},
        {"a pipe in its place",
         [](const fs::path& f) {
             fs::remove(f);
             ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0);
         }},
    };
    const Bytes saved = numbered(300);
    for (const auto& c : cases) {
        Scratch s;
        DiskFiles files(s.dir / "game");
        files.replace("temp.pic", saved, false);
        c.change(s.dir / "game" / "temp.pic");
        EXPECT_EQ(files.status("temp.pic").kind, FileKind::Regular) << c.what;
        EXPECT_EQ(files.status("temp.pic").size, 300u) << c.what;
        EXPECT_EQ(files.read("temp.pic", 0, 1000), saved) << c.what;
        EXPECT_EQ(files.read("temp.pic", 290, 1000), Bytes(saved.begin() + 290, saved.end())) << c.what;
    }
}

// A file read once is kept open and read again through its descriptor: every later read still
// gives what a store that has never read it would, however the file has changed.
TEST(FilesOnDisk, ReadsAgainFindTheFileAsItIsNow) {
    const struct {
        const char* what;
        void (*change)(const fs::path& dir);
    } cases[] = {
        {"unchanged", [](const fs::path&) {}},
        {"replaced by another file",
         [](const fs::path& d) {
             writeBytes(d / "data" / "new", Bytes(40, 2));
             fs::rename(d / "data" / "new", d / "data" / "map.pic");
         }},
        {"written longer in place",
         [](const fs::path& d) {
             std::ofstream(d / "data" / "map.pic", std::ios::binary | std::ios::app) << "more";
         }},
        {"cut short in place", [](const fs::path& d) { fs::resize_file(d / "data" / "map.pic", 3); }},
        {"one of the name in the player's directory",
         [](const fs::path& d) { writeBytes(d / "game" / "map.pic", Bytes(9, 8)); }},
        {"a directory in its place",
         [](const fs::path& d) {
             fs::remove(d / "data" / "map.pic");
             fs::create_directory(d / "data" / "map.pic");
         }},
        {"removed", [](const fs::path& d) { fs::remove(d / "data" / "map.pic"); }},
    };
    auto readOf = [](const DiskFiles& files) {
        try {
            return files.read("map.pic", 0, 100);
        } catch (const FileError& error) {
            const std::string text = error.detail;
            return Bytes(text.begin(), text.end());
        }
    };
    for (const auto& c : cases) {
        Scratch s;
        fs::create_directories(s.dir / "data");
        writeBytes(s.dir / "data" / "map.pic", numbered(30));
        DiskFiles files(s.dir / "game", {s.dir / "data"});
        EXPECT_EQ(files.read("map.pic", 0, 100), numbered(30)) << c.what;
        c.change(s.dir);
        EXPECT_EQ(readOf(files), readOf(DiskFiles(s.dir / "game", {s.dir / "data"}))) << c.what;
    }
}

// The player's directory may not be written: the record file cannot be made, and the game plays
// on without it. Root may write anywhere, so there the directory lies on a read-only file system
// when one can be mounted.
TEST(RecordFileOnDisk, AnUnwritableDirectoryPlaysOnWithoutTheFile) {
    Scratch s;
    const fs::path dir = s.dir / "game";
    bool mounted = false;
    if (::geteuid() == 0) {
        mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        if (!mounted) GTEST_SKIP() << "running as root, and no read-only file system can be mounted";
    } else {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    DiskFiles files(dir);
    const RecordRun run = readAndWriteRecord(files);
    if (mounted) ::umount(dir.c_str());
    EXPECT_EQ(run.error, "no error");
    EXPECT_EQ(run.read, Bytes(128, 0));
    ASSERT_EQ(run.reports.size(), 2u);
    EXPECT_NE(run.reports[0].find((dir / "rec.dat").string()), std::string::npos) << run.reports[0];
    EXPECT_NE(run.reports[0].find("(the game plays on without it)"), std::string::npos) << run.reports[0];
    EXPECT_NE(run.reports[1].find("(the record is not kept)"), std::string::npos) << run.reports[1];
    EXPECT_FALSE(fs::exists(dir / "rec.dat"));
}

// A full file system: "Disk full", and the old record whole. On a small tmpfs where one can be
// mounted, otherwise on a stand-in store that has no room.
TEST(RecordFileOnDisk, AFullFileSystemLeavesTheOldRecordWhole) {
    Scratch s;
    const fs::path dir = s.dir / "game";
    const Bytes old = withNewRecord(Bytes(256, 6));
    RecordRun run;
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0) {
        writeBytes(dir / "rec.dat", old);
        {
            std::ofstream filler(dir / "filler", std::ios::binary);
            const Bytes block(4096, 1);
            while (filler.write(reinterpret_cast<const char*>(block.data()), 4096) && filler.flush()) {
            }
        }
        DiskFiles files(dir);
        run = readAndWriteRecord(files);
        EXPECT_EQ(bytesOf(dir / "rec.dat"), old);
        EXPECT_EQ(entries(dir), 2u);  // no temporary file left
        ::umount(dir.c_str());
    } else {
        MemoryFileStore files;
        files.put("rec.dat", old);
        files.setCapacity(300);
        run = readAndWriteRecord(files);
        EXPECT_EQ(files.bytes("rec.dat"), old);
    }
    EXPECT_EQ(run.error, err::kDiskFull);
    EXPECT_EQ(run.read, Bytes(old.begin() + 128, old.end()));
}

}  // namespace
}  // namespace bm
