// The runner on damaged data files: each of the five missing, empty, short, cut in the middle,
// garbage, or no file at all (a directory, a pipe, a link that leads nowhere), or unreadable.
// A picture or "figures.dat" that cannot be read stops the game with the old machine's message
// and status 1; a damaged picture loads as far as it has data; the help file, which the game only
// reads, never stops it. Whenever a file is missing or cannot be read, standard error names it and
// where it was looked for; a damaged picture the game plays on with is named there too, with what
// is wrong with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "game/data_files.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum class Damage {
    Missing,
    Empty,
    OneByte,
    SevenBytes,
    EightBytes,
    CutInHalf,
    Garbage,
    Directory,
    Pipe,
    DanglingLink,
    Unreadable
};

constexpr Damage kDamages[] = {Damage::Missing,      Damage::Empty,      Damage::OneByte,
                               Damage::SevenBytes,   Damage::EightBytes, Damage::CutInHalf,
                               Damage::Garbage,      Damage::Directory,  Damage::Pipe,
                               Damage::DanglingLink, Damage::Unreadable};

const char* nameOf(Damage d) {
    constexpr const char* kNames[] = {"missing", "empty",         "1 byte",    "7 bytes",
                                      "8 bytes", "cut in half",   "garbage",   "directory",
                                      "pipe",    "dangling link", "unreadable"};
    return kNames[static_cast<int>(d)];
}

Bytes bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void damage(const fs::path& file, Damage d) {
    Bytes bytes = bytesOf(file);
    auto prefix = [&](size_t n) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    };
    switch (d) {
        case Damage::Missing:
            fs::remove(file);
            break;
        case Damage::Empty:
            writeBytes(file, {});
            break;
        case Damage::OneByte:
            writeBytes(file, prefix(1));
            break;
        case Damage::SevenBytes:
            writeBytes(file, prefix(7));
            break;
        case Damage::EightBytes:
            writeBytes(file, prefix(8));
            break;
        case Damage::CutInHalf:
            writeBytes(file, prefix(bytes.size() / 2));
            break;
        case Damage::Garbage:
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
            writeBytes(file, bytes);
            break;
        case Damage::Directory:
            fs::remove(file);
            fs::create_directory(file);
            break;
        case Damage::Pipe:
            fs::remove(file);
            ::mkfifo(file.c_str(), 0644);
            break;
        case Damage::DanglingLink:
            fs::remove(file);
            fs::create_symlink(file.parent_path() / "nowhere", file);
            break;
        case Damage::Unreadable:
            fs::permissions(file, fs::perms::none);
            break;
    }
}

struct Outcome {
    int status = 0;
    std::string screen, err;
};

// Root reads any file: the unreadable cases run the runner as the user nobody there.
Outcome play(const fs::path& dir, const std::string& keys, bool asNobody) {
    const std::string prefix = asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const fs::path errFile = dir.parent_path() / (dir.filename().string() + ".stderr");
    const std::string command = "timeout 60 " + prefix + BRINEMARK_BUILD_DIR + "/brinemark-headless --dir '" +
                                dir.string() + "' --clock 00:00:14 --keys '" + keys + "' --screen 2>'" +
                                errFile.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    Outcome o;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) o.screen.append(buffer, n);
    const int status = ::pclose(pipe);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes err = bytesOf(errFile);
    o.err.assign(err.begin(), err.end());
    fs::remove(errFile);
    return o;
}

// The old machine's message for a data file damaged so, or nothing when the game plays on.
std::string expectedMessage(const std::string& file, Damage d) {
    if (file == "h.dat") return "";
    switch (d) {
        case Damage::Missing:
        case Damage::Directory:
        case Damage::Pipe:
        case Damage::DanglingLink:
            return "File not found";
        case Damage::Unreadable:
            return "Device I/O Error";
        default:
            break;
    }
    // A picture loads as far as it has data; the sprites run out of numbers.
    return file == "figures.dat" ? "Input past end" : "";
}

// What standard error says of a damaged picture the game plays on with, or nothing.
std::string expectedComplaint(const std::string& file, Damage d) {
    if (!file.ends_with(".pic")) return "";
    switch (d) {
        case Damage::Empty:
            return "is empty, no picture data";
        case Damage::OneByte:
            return "holds 1 byte, no picture data";
        case Damage::SevenBytes:
            return "holds 7 bytes, no picture data";
        case Damage::EightBytes:
            return "is cut short: 1 of the 16384 bytes of picture data its header names";
        case Damage::CutInHalf:
            return "is cut short: 8188 of the 16384 bytes of picture data its header names";
        case Damage::Garbage:
            return "begins with 0x07, not a picture's 0xFD";
        default:
            return "";
    }
}

// Whether the user nobody can run the runner here (the build may lie where only root may go).
bool nobodyCanRun() {
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                std::string(BRINEMARK_BUILD_DIR) +
                                "/brinemark-headless --help >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(DamagedDataFiles, StopWithTheOldMachinesMessageOrPlayOnAndNameTheFile) {
    // To the chart, into the help and through a subject, a move, and the end.
    const std::string keys = toFirstChart("Tom") + "{F1}1" + std::string(60, 'x') + "66{Esc}";
    const bool root = ::geteuid() == 0;
    const bool unreadableCases = !root || nobodyCanRun();
    if (!unreadableCases)
        std::cout << "unreadable files left out: the user nobody cannot run the runner here\n";
    for (const char* file : kDataFiles) {
        for (const Damage d : kDamages) {
            if (d == Damage::Unreadable && !unreadableCases) continue;
            const bool asNobody = d == Damage::Unreadable && root;
            const fs::path dir = makeGameDirectory();
            if (asNobody) fs::permissions(dir, fs::perms::all);
            damage(dir / file, d);
            const Outcome o = play(dir, keys, asNobody);
            const std::string what = std::string(file) + " " + nameOf(d);
            const std::string message = expectedMessage(file, d);
            EXPECT_EQ(o.err.find("Sanitizer"), std::string::npos) << what << "\n" << o.err;
            EXPECT_EQ(o.err.find("runtime error"), std::string::npos) << what << "\n" << o.err;
            if (message.empty()) {
                EXPECT_EQ(o.status, 0) << what << "\n" << o.err;
            } else {
                EXPECT_EQ(o.status, 1) << what;
                EXPECT_EQ(o.err.substr(0, o.err.find('\n')), message) << what << "\n" << o.err;
                EXPECT_NE(o.screen.find(message), std::string::npos) << what;
            }
            // Whatever could not be read, and every file that stops the game (sprites that run out
            // of numbers too), is named, with where it was looked for.
            const bool unreadable = d == Damage::Missing || d == Damage::Directory || d == Damage::Pipe ||
                                    d == Damage::DanglingLink || d == Damage::Unreadable;
            if (unreadable || !message.empty()) {
                EXPECT_NE(o.err.find("brinemark-headless: " + std::string(file) + ": "), std::string::npos)
                    << what << "\n"
                    << o.err;
                EXPECT_NE(o.err.find(dir.string()), std::string::npos) << what << "\n" << o.err;
            }
            // A damaged picture the game plays on with is named once, with where it is and why.
            if (const std::string complaint = expectedComplaint(file, d); !complaint.empty()) {
                const std::string line = "brinemark-headless: " + std::string(file) + ": " +
                                         (dir / file).string() + " " + complaint +
                                         " (the screen shows what it had)\n";
                EXPECT_NE(o.err.find(line), std::string::npos) << what << "\n" << o.err;
                EXPECT_EQ(o.err.find(line), o.err.rfind(line)) << what << ": said twice\n" << o.err;
            }
            EXPECT_FALSE(d == Damage::Missing && fs::exists(dir / file)) << what << ": made";
            EXPECT_EQ(fs::symlink_status(dir / file).type() == fs::file_type::regular,
                      d != Damage::Missing && d != Damage::Directory && d != Damage::Pipe &&
                          d != Damage::DanglingLink)
                << what << ": replaced";
            fs::remove_all(dir);
        }
    }
}

}  // namespace
}  // namespace bm::test
