#include "host/disk/disk_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace bm {

namespace fs = std::filesystem;

namespace {

FileFault faultOf(int error) {
    switch (error) {
        case ENOENT:
            return FileFault::NotFound;
        case EISDIR:
        case ENOTDIR:
        case ELOOP:
            return FileFault::NotAFile;
        case EACCES:
        case EPERM:
        case EROFS:
            return FileFault::Denied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileFault::Full;
        default:
            return FileFault::Failed;
    }
}

[[noreturn]] void failSystem(const std::string& name, const fs::path& path, int error) {
    throw FileError{faultOf(error), name + ": " + path.string() + ": " + std::strerror(error)};
}

[[noreturn]] void failNotAFile(const std::string& name, const fs::path& path, const char* what) {
    throw FileError{FileFault::NotAFile, name + ": " + path.string() + " " + what};
}

// Closes the descriptor when it goes.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// The temporary file beside the one it replaces, removed unless the replacement went through.
struct TemporaryFile {
    fs::path path;
    Descriptor file;
    bool keep = false;
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};

void syncDirectory(const fs::path& directory) {
    const Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename is done; a directory that cannot be opened is not worth an error.
    if (dir.fd >= 0) ::fsync(dir.fd);
}

void writeAll(const std::string& name, int fd, const fs::path& path, const uint8_t* data, size_t size,
              uint64_t offset) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::pwrite(fd, data + written, size - written, static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failSystem(name, path, n < 0 ? errno : ENOSPC);
        written += static_cast<size_t>(n);
    }
}

void writeAll(const std::string& name, const TemporaryFile& temporary, const uint8_t* data, size_t size,
              uint64_t offset) {
    writeAll(name, temporary.file.fd, temporary.path, data, size, offset);
}

// Up to `length` bytes from `offset` of an open file of `size` bytes; fewer where it ends.
std::vector<uint8_t> readAt(const std::string& name, int fd, const fs::path& path, uint64_t size,
                            uint64_t offset, size_t length) {
    if (offset >= size) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(length, size - offset)));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failSystem(name, path, errno);
        if (n == 0) break;  // shorter than it was a moment ago
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Copies a whole file into the temporary one, in the kernel where it can (no pass through memory).
void copyInto(const std::string& name, const fs::path& source, const TemporaryFile& temporary) {
    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.fd < 0) failSystem(name, source, errno);
    for (;;) {
        const ssize_t n = ::copy_file_range(in.fd, nullptr, temporary.file.fd, nullptr, 1 << 30, 0);
        if (n == 0) return;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
        failSystem(name, temporary.path, errno);
    }
    // A file system that copies nothing in the kernel: through a small buffer.
    std::array<uint8_t, 65536> buffer{};
    const off_t start = ::lseek(temporary.file.fd, 0, SEEK_CUR);
    uint64_t at = start > 0 ? static_cast<uint64_t>(start) : 0;
    ::lseek(in.fd, static_cast<off_t>(at), SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failSystem(name, source, errno);
        if (n == 0) return;
        writeAll(name, temporary, buffer.data(), static_cast<size_t>(n), at);
        at += static_cast<uint64_t>(n);
    }
}

}  // namespace

struct DiskFiles::Screen {
    int fd = -1;
    fs::path path;
    uint64_t size = 0;
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() {
        if (fd >= 0) ::close(fd);
    }
};

struct DiskFiles::Opened {
    int fd = -1;
    size_t place = 0;  // where it was found: 0 the player's directory, from 1 the data directories
    fs::path path;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        if (fd >= 0) ::close(fd);
    }
};

// At most this many files are kept open (the game reads a handful).
constexpr size_t kFilesKeptOpen = 16;

DiskFiles::DiskFiles(fs::path writeDir, std::vector<fs::path> dataDirs)
    : writeDir_(std::move(writeDir)), dataDirs_(std::move(dataDirs)) {}

bool DiskFiles::claimDirectory() {
    std::error_code error;
    fs::create_directories(writeDir_, error);
    const int fd = ::open(writeDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened is claimed by nobody: its writes will say why they fail.
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        shared_ = errno == EWOULDBLOCK;
        return !shared_;
    }
    claim_ = std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
    return true;
}

FileStatus DiskFiles::status(const std::string& name) const {
    if (ownScreens_.has(name)) return ownScreens_.status(name);
    if (const auto kept = screens_.find(name); kept != screens_.end())
        return FileStatus{FileKind::Regular, kept->second->size, kept->second->path.string()};
    std::optional<fs::path> other;
    std::string places;
    auto look = [&](const fs::path& dir) -> std::optional<FileStatus> {
        places += (places.empty() ? "" : ", ") + dir.string();
        const fs::path path = dir / name;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return FileStatus{FileKind::Regular, static_cast<uint64_t>(info.st_size), path.string()};
        // Something of the name that is no regular file, or a link that leads nowhere.
        if (!other && ::lstat(path.c_str(), &info) == 0) other = path;
        return std::nullopt;
    };
    if (auto found = look(writeDir_)) return *found;
    for (const fs::path& dir : dataDirs_)
        if (auto found = look(dir)) return *found;
    if (other) return FileStatus{FileKind::Other, 0, other->string()};
    return FileStatus{FileKind::Missing, 0, places};
}

std::vector<uint8_t> DiskFiles::read(const std::string& name, uint64_t offset, size_t length) const {
    if (ownScreens_.has(name)) return ownScreens_.read(name, offset, length);
    if (const auto kept = screens_.find(name); kept != screens_.end()) {
        const Screen& screen = *kept->second;
        return readAt(name, screen.fd, screen.path, screen.size, offset, length);
    }
    if (const auto kept = opened_.find(name); kept != opened_.end()) {
        if (auto bytes = readOpened(name, *kept->second, offset, length)) return std::move(*bytes);
        opened_.erase(kept);  // replaced, changed, or another of the name is now found first
    }
    // The first regular file of the name, in the order status() looks, opened at once and kept
    // open. Never waits on a pipe put in the file's place, and never takes a terminal as its own.
    auto readIn = [&](const fs::path& dir, size_t place) -> std::optional<std::vector<uint8_t>> {
        const fs::path path = dir / name;
        Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat info {};
        if (in.fd < 0) {
            const int error = errno;
            // A regular file that may not be read ends the search, as status() finds it first.
            if (error != ENOENT && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                failSystem(name, path, error);
            return std::nullopt;
        }
        if (::fstat(in.fd, &info) != 0) failSystem(name, path, errno);
        if (!S_ISREG(info.st_mode)) return std::nullopt;  // a directory or a pipe: looked past
        std::vector<uint8_t> bytes =
            readAt(name, in.fd, path, static_cast<uint64_t>(info.st_size), offset, length);
        if (opened_.size() >= kFilesKeptOpen) opened_.clear();
        auto file = std::make_shared<Opened>();
        file->place = place;
        file->path = path;
        file->device = info.st_dev;
        file->inode = info.st_ino;
        file->changed = info.st_ctim;
        file->fd = in.release();
        opened_[name] = std::move(file);
        return bytes;
    };
    if (auto bytes = readIn(writeDir_, 0)) return std::move(*bytes);
    for (size_t i = 0; i < dataDirs_.size(); ++i)
        if (auto bytes = readIn(dataDirs_[i], i + 1)) return std::move(*bytes);
    // None: said as status() finds it.
    const FileStatus found = status(name);
    if (found.kind == FileKind::Other) failNotAFile(name, found.place, "is not a regular file");
    throw FileError{FileFault::NotFound, name + ": not found in " + found.place};
}

std::optional<std::vector<uint8_t>> DiskFiles::readOpened(const std::string& name, const Opened& file,
                                                          uint64_t offset, size_t length) const {
    struct stat info {};
    if (::stat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != file.device ||
        info.st_ino != file.inode || info.st_ctim.tv_sec != file.changed.tv_sec ||
        info.st_ctim.tv_nsec != file.changed.tv_nsec)
        return std::nullopt;
    // A regular file of the name put in a place looked at before this one's is the one to read now.
    for (size_t place = 0; place < file.place; ++place) {
        struct stat earlier {};
        const fs::path dir = place == 0 ? writeDir_ : dataDirs_[place - 1];
        if (::stat((dir / name).c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) return std::nullopt;
    }
    return readAt(name, file.fd, file.path, static_cast<uint64_t>(info.st_size), offset, length);
}

namespace {

struct Target {
    fs::path path;                 // the file to replace: the name's own, or a link's target
    std::optional<fs::path> base;  // the file whose bytes the new one starts from
    std::optional<mode_t> mode;    // the permissions of the file replaced, which the new one keeps
};

void makeWriteDir(const std::string& name, const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) failSystem(name, dir / name, error.value() == ENOENT ? EACCES : error.value());
}

// Twelve letters no other process can have chosen: from the kernel's random numbers.
std::string randomLetters() {
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::array<uint8_t, 12> bytes{};
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    std::string letters;
    for (const uint8_t b : bytes) letters += kLetters[b % kLetters.size()];
    static_assert(std::tuple_size_v<decltype(bytes)> == 12);
    return letters;
}

constexpr size_t kRandomLetters = 12;

// Whether a file name is one of the temporary files of the target named `file`: "file.", the
// random letters, ".tmp".
bool isTemporaryOf(const std::string& candidate, const std::string& file) {
    const size_t size = file.size() + 1 + kRandomLetters + 4;
    if (candidate.size() != size || candidate.compare(0, file.size() + 1, file + ".") != 0) return false;
    if (candidate.compare(size - 4, 4, ".tmp") != 0) return false;
    const std::string_view letters = std::string_view(candidate).substr(file.size() + 1, kRandomLetters);
    return letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string_view::npos;
}

// Removes the temporary files of the target that a game killed while it wrote left behind. A
// temporary file is locked for as long as its writer has it open, so one that can be locked has
// no writer; one that is no regular file is not ours and stays.
void removeStaleTemporaries(const fs::path& target) {
    const std::string file = target.filename().string();
    std::error_code error;
    for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (!isTemporaryOf(candidate, file)) continue;
        const Descriptor stale(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (stale.fd < 0 || ::fstat(stale.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (::flock(stale.fd, LOCK_EX | LOCK_NB) != 0) continue;  // its writer is at work
        if (::lstat(it->path().c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            ::unlink(it->path().c_str());
    }
}

// The temporary file beside the target, under a name of its own ("rec.dat.k3x9....tmp"), made
// exclusively with the permissions a new file gets: a file, link or pipe someone put in the way
// is never opened, followed or truncated; another name is drawn instead. It stays locked until
// it is renamed into place or removed.
void openTemporary(const std::string& name, const Target& target, TemporaryFile& temporary) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        temporary.path = target.path;
        temporary.path += "." + randomLetters() + ".tmp";
        temporary.file.fd =
            ::open(temporary.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        error = temporary.file.fd < 0 ? errno : 0;
        if (error != 0) continue;
        // Locked, and still under its name: a cleaner may have taken it in the moment between.
        struct stat opened {};
        struct stat named {};
        if (::flock(temporary.file.fd, LOCK_EX) == 0 && ::fstat(temporary.file.fd, &opened) == 0 &&
            ::lstat(temporary.path.c_str(), &named) == 0 && named.st_ino == opened.st_ino)
            break;
        ::close(temporary.file.release());
        error = EEXIST;
    }
    if (temporary.file.fd < 0) {
        temporary.path.clear();  // nothing of ours to remove
        failSystem(name, target.path, error == ENOENT ? EACCES : error);
    }
    if (target.mode && ::fchmod(temporary.file.fd, *target.mode) != 0)
        failSystem(name, temporary.path, errno);
}

// Puts the finished temporary file in the target's place (still locked, so that no cleaner takes
// it on the way).
void putInPlace(const std::string& name, const Target& target, TemporaryFile& temporary) {
    if (::rename(temporary.path.c_str(), target.path.c_str()) != 0) failSystem(name, target.path, errno);
    temporary.keep = true;
}

// The same for a file that must last: on the disk before it takes the old one's place, and its
// new name on the disk before the call returns.
void commitDurably(const std::string& name, const Target& target, TemporaryFile& temporary) {
    if (::fsync(temporary.file.fd) != 0) failSystem(name, temporary.path, errno);
    putInPlace(name, target, temporary);
    if (::close(temporary.file.release()) != 0) failSystem(name, target.path, errno);
    syncDirectory(target.path.parent_path());
}

// The old saved screen opened to be written over in place, or -1: only a plain file of this
// player's that may be written and that no other name shares (no link to follow, no hard link
// through which another file would change, no pipe to wait on).
int openOwnScreen(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
        info.st_uid == ::geteuid() && (info.st_mode & S_IWUSR) != 0)
        return fd;
    ::close(fd);
    return -1;
}

// Where a write of the name goes, refusing what must be left as it is.
Target targetOf(const std::string& name, const fs::path& writeDir, const std::optional<fs::path>& shipped) {
    Target target{writeDir / name, std::nullopt, std::nullopt};
    struct stat info {};
    if (::lstat(target.path.c_str(), &info) != 0) {
        if (errno != ENOENT) failSystem(name, target.path, errno);
        target.base = shipped;  // a file of that name in a data directory is the starting point
        return target;
    }
    if (S_ISLNK(info.st_mode)) {
        std::error_code error;
        const fs::path resolved = fs::canonical(target.path, error);
        if (error) failNotAFile(name, target.path, "is a link that leads nowhere; it is left as it is");
        target.path = resolved;
        if (::stat(target.path.c_str(), &info) != 0) failSystem(name, target.path, errno);
    }
    if (!S_ISREG(info.st_mode)) failNotAFile(name, target.path, "is not a regular file; it is left as it is");
    if ((info.st_mode & S_IWUSR) == 0)
        throw FileError{FileFault::Denied,
                        name + ": " + target.path.string() + " is read-only; it is kept as it is"};
    target.base = target.path;
    target.mode = info.st_mode & 07777;
    return target;
}

}  // namespace

void DiskFiles::writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) {
    if (ownScreens_.has(name)) {
        ownScreens_.writeAt(name, offset, bytes);
        return;
    }
    screens_.erase(name);  // a file that must last now: written as one
    opened_.erase(name);
    std::optional<fs::path> shipped;
    if (const FileStatus found = status(name); found.kind == FileKind::Regular)
        shipped = fs::path(found.place);
    makeWriteDir(name, writeDir_);
    const Target target = targetOf(name, writeDir_, shipped);
    if (cleaned_.insert(target.path.string()).second) removeStaleTemporaries(target.path);
    TemporaryFile temporary;
    openTemporary(name, target, temporary);
    if (target.base) copyInto(name, *target.base, temporary);
    writeAll(name, temporary, bytes.data(), bytes.size(), offset);
    commitDurably(name, target, temporary);
}

void DiskFiles::createEmpty(const std::string& name) {
    if (screens_.count(name) != 0) return;
    opened_.erase(name);
    makeWriteDir(name, writeDir_);
    const fs::path path = writeDir_ / name;
    const Descriptor made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (made.fd < 0 && errno != EEXIST) failSystem(name, path, errno == ENOENT ? EACCES : errno);
}

void DiskFiles::replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) {
    if (!durable) {
        if (shared_)
            ownScreens_.replace(name, bytes, durable);
        else
            saveScreen(name, bytes);
        return;
    }
    screens_.erase(name);
    opened_.erase(name);
    makeWriteDir(name, writeDir_);
    const Target target = targetOf(name, writeDir_, std::nullopt);
    if (cleaned_.insert(target.path.string()).second) removeStaleTemporaries(target.path);
    TemporaryFile temporary;
    openTemporary(name, target, temporary);
    writeAll(name, temporary, bytes.data(), bytes.size(), 0);
    commitDurably(name, target, temporary);
}

void DiskFiles::saveScreen(const std::string& name, std::span<const uint8_t> bytes) {
    // The bytes from the file's start, then what an older, longer screen left cut off. A save that
    // fails leaves the file to be made again at the next.
    auto writeOver = [&](Screen& screen) {
        try {
            writeAll(name, screen.fd, screen.path, bytes.data(), bytes.size(), 0);
            if (screen.size > bytes.size() && ::ftruncate(screen.fd, static_cast<off_t>(bytes.size())) != 0)
                failSystem(name, screen.path, errno);
        } catch (const FileError&) {
            screens_.erase(name);
            throw;
        }
        screen.size = bytes.size();
    };
    if (const auto kept = screens_.find(name); kept != screens_.end()) {
        writeOver(*kept->second);
        return;
    }
    opened_.erase(name);
    makeWriteDir(name, writeDir_);
    const Target target = targetOf(name, writeDir_, std::nullopt);
    if (cleaned_.insert(target.path.string()).second) removeStaleTemporaries(target.path);
    auto screen = std::make_shared<Screen>();
    screen->path = target.path;
    // The file a game before this one saved, written over where it is its own; anything else is
    // replaced by a new file of this game's, the way a record is but without waiting on the disk.
    if (target.path == writeDir_ / name) screen->fd = openOwnScreen(target.path);
    if (screen->fd >= 0) {
        struct stat info {};
        screen->size = ::fstat(screen->fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
        screens_[name] = screen;
        writeOver(*screen);
        return;
    }
    TemporaryFile temporary;
    openTemporary(name, target, temporary);
    writeAll(name, temporary, bytes.data(), bytes.size(), 0);
    putInPlace(name, target, temporary);
    screen->fd = temporary.file.release();
    screen->size = bytes.size();
    screens_[name] = screen;
}

}  // namespace bm
