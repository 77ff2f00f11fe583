// Where the emulated PC meets the real one: the interface every host implements. The platform
// reaches the operating system only through it; the headless host and the window host implement it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host_values.h"

namespace bm {

// Receives the keys the host reads (the platform's keyboard).
class KeySink {
  public:
    virtual ~KeySink() = default;
    virtual void press(KeyEvent key) = 0;
    // True when the keyboard buffer holds no key and no soft-key text is being delivered.
    virtual bool bufferEmpty() const = 0;
};

// What a file name stands for among the host's files.
enum class FileKind : uint8_t {
    Missing,  // nothing of that name in any place the host looks
    Regular,  // a plain file of bytes
    Other,    // something else: a directory, a pipe, a link that leads nowhere
};

struct FileStatus {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;  // of a regular file
    // For the player: where the file is (a regular or other file), or the places it was looked
    // for (a missing one), e.g. "/usr/share/brinemark, ~/.local/share/brinemark".
    std::string place;
};

// Why a file operation of the host failed. The platform turns it into the old machine's message.
enum class FileFault : uint8_t {
    NotFound,  // nothing to read under that name
    NotAFile,  // the name exists but is no regular file; it is left as it is
    Denied,    // the file or its directory may not be written or read (permissions, read-only)
    Full,      // no room left for the file
    Failed,    // any other failure of the device
};

// A failed file operation. `detail` names the file, where it was looked for or written and the
// system's reason, e.g. "rec.dat: /home/ida/.local/share/brinemark/rec.dat: Permission denied".
// Derives from nothing: only the platform's file code catches it.
struct FileError {
    FileFault fault = FileFault::Failed;
    std::string detail;
};

// The host's files, by name: the platform moves bytes in and out through it and never touches a
// disk itself. Reads may look in several places; writes go to one. Every failure is a FileError.
class FileStore {
  public:
    virtual ~FileStore() = default;

    virtual FileStatus status(const std::string& name) const = 0;
    // Up to `length` bytes from `offset` on; fewer where the file ends, none beyond it.
    virtual std::vector<uint8_t> read(const std::string& name, uint64_t offset, size_t length) const = 0;
    // Writes the bytes at `offset` of the file, which is made when missing and grows with zero
    // bytes as needed. Afterwards the file is the old one or the new one, whole, whatever happens
    // meanwhile (a crash, a kill, a full disk); the rest of the file is not passed through memory.
    virtual void writeAt(const std::string& name, uint64_t offset, std::span<const uint8_t> bytes) = 0;
    // Replaces the whole file with these bytes. `durable`: as safely, and the new file is on the
    // disk before the call returns. Otherwise the file is one the game reads back only while it
    // runs (a saved screen): reads give the new bytes from then on, but after a crash or a kill it
    // may be lost or damaged, so the store may write it over in place and never wait on the disk.
    virtual void replace(const std::string& name, std::span<const uint8_t> bytes, bool durable) = 0;
    // Makes an empty file of the name unless one is there: another game may make the same file
    // at the same moment, and then either one's is the file. It need not reach the disk before the
    // call returns, since an empty file lost in a crash is the same as a missing one.
    virtual void createEmpty(const std::string& name) {
        if (status(name).kind == FileKind::Missing) replace(name, {}, false);
    }
};

class Host {
  public:
    virtual ~Host() = default;

    // The platform's keyboard, to which the host hands every key it reads.
    virtual void attachKeys(KeySink* sink) = 0;

    // Monotonic clock.
    virtual Nanos now() = 0;
    // Waits until the deadline without spinning, handling window events and keys meanwhile. It may
    // return before the deadline when a key has come in (so that a key trap is served at once).
    virtual void waitUntil(Nanos deadline) = 0;
    // Called by every keyboard poll, before the buffer is read: the host hands over keys.
    virtual void onPoll() = 0;
    // Called when the game polls again and again with nothing in the buffer: the game waits on the
    // player, and the host may sleep until its next event (a key, a window event).
    virtual void idle() = 0;

    // Shows a frame; called at the waiting points when the screen has changed.
    virtual void present(const FrameView& frame) = 0;
    // One sound event, in the order the platform makes them.
    virtual void sound(const SoundEvent& event) = 0;

    virtual FileStore& files() = 0;
    // A line for the player beside the game's screen (standard error on a desktop): a file the
    // game plays on without, for one. The game's own screen never shows it.
    virtual void report(const std::string& line) = 0;
    // The time of day as "HH:MM:SS".
    virtual std::string timeOfDay() = 0;
    // The PC model byte (0xFC for an AT-class machine).
    virtual uint8_t machineModel() const = 0;
    // The program has ended: the display goes back to the mode it had at start, if the host has one.
    virtual void restoreDisplay() {}
    // A few words on how the game is being shown (a replay and its speed), for a window's title;
    // empty when the game is simply played.
    virtual void showNote(const std::string& /*note*/) {}
    // The game starts (true) or stops (false) reading a typed line, a name or a quantity: a host
    // with a real keyboard then takes the characters its layout types, where elsewhere it gives
    // the digit keys by their position for steering and menus.
    virtual void lineInput(bool /*reading*/) {}
    // The game's sound effects were switched on or off (its F2 key): a host with a window may say
    // so beside the picture. The screen itself is never touched.
    virtual void soundSwitched(bool /*on*/) {}
};

}  // namespace bm

namespace bm {

// Thrown by a host to stop the game from outside: the headless key script has ended, or the
// player closed the window. Derives from nothing; only the programs' main functions catch it.
struct HostStop {
    int exitStatus = 0;
};

}  // namespace bm
