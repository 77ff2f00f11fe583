#include "host/disk/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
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

void writeAll(const std::string& name, const TemporaryFile& temporary, const uint8_t* data, size_t size,
              uint64_t offset) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n =
            ::pwrite(temporary.file.fd, data + written, size - written, static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failSystem(name, temporary.path, n < 0 ? errno : ENOSPC);
        written += static_cast<size_t>(n);
    }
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

DiskFiles::DiskFiles(fs::path writeDir, std::vector<fs::path> dataDirs)
    : writeDir_(std::move(writeDir)), dataDirs_(std::move(dataDirs)) {}

FileStatus DiskFiles::status(const std::string& name) const {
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
    const FileStatus found = status(name);
    if (found.kind == FileKind::Missing)
        throw FileError{FileFault::NotFound, name + ": not found in " + found.place};
    if (found.kind == FileKind::Other) failNotAFile(name, found.place, "is not a regular file");
    // Never waits on a pipe put in the file's place meanwhile.
    const Descriptor in(::open(found.place.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.fd < 0) failSystem(name, found.place, errno);
    struct stat info {};
    if (::fstat(in.fd, &info) != 0) failSystem(name, found.place, errno);
    if (!S_ISREG(info.st_mode)) failNotAFile(name, found.place, "is not a regular file");
    const auto size = static_cast<uint64_t>(info.st_size);
    if (offset >= size) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(length, size - offset)));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(in.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failSystem(name, found.place, errno);
        if (n == 0) break;  // shorter than it was a moment ago
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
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

// The temporary file beside the target, made with the permissions a new file gets.
void openTemporary(const std::string& name, const Target& target, TemporaryFile& temporary) {
    temporary.path = target.path;
    temporary.path += ".tmp";
    temporary.file.fd = ::open(temporary.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (temporary.file.fd < 0) {
        const int error = errno;
        temporary.path.clear();  // nothing of ours to remove
        failSystem(name, target.path, error == ENOENT ? EACCES : error);
    }
    if (target.mode && ::fchmod(temporary.file.fd, *target.mode) != 0)
        failSystem(name, temporary.path, errno);
}

// Puts the finished temporary file in the target's place.
void commit(const std::string& name, const Target& target, TemporaryFile& temporary, bool durable) {
    if (durable && ::fsync(temporary.file.fd) != 0) failSystem(name, temporary.path, errno);
    if (::close(temporary.file.release()) != 0) failSystem(name, temporary.path, errno);
    if (::rename(temporary.path.c_str(), target.path.c_str()) != 0) failSystem(name, target.path, errno);
    temporary.keep = true;
    if (durable) syncDirectory(target.path.parent_path());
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
    std::optional<fs::path> shipped;
    if (const FileStatus found = status(name); found.kind == FileKind::Regular)
        shipped = fs::path(found.place);
    makeWriteDir(name, writeDir_);
    const Target target = targetOf(name, writeDir_, shipped);
    TemporaryFile temporary;
    openTemporary(name, target, temporary);
    if (target.base) copyInto(name, *target.base, temporary);
    writeAll(name, temporary, bytes.data(), bytes.size(), offset);
    commit(name, target, temporary, true);
}

void DiskFiles::replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) {
    makeWriteDir(name, writeDir_);
    const Target target = targetOf(name, writeDir_, std::nullopt);
    TemporaryFile temporary;
    openTemporary(name, target, temporary);
    writeAll(name, temporary, bytes.data(), bytes.size(), 0);
    commit(name, target, temporary, durable);
}

}  // namespace bm
