// Where the emulated PC meets the real one: the interface every host implements. The platform
// reaches the operating system only through it; the headless host and the window host implement it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

// Resolves the game's file names. Reads may look in several places; writes go to one directory.
class FileMap {
  public:
    virtual ~FileMap() = default;
    // The file to read for this name, or nothing when it exists nowhere.
    virtual std::optional<std::filesystem::path> findForRead(const std::string& name) const = 0;
    // Where a file of this name is written (the directory is created when needed).
    virtual std::filesystem::path pathForWrite(const std::string& name) const = 0;
};

class Host {
  public:
    virtual ~Host() = default;

    // The platform's keyboard, to which the host hands every key it reads.
    virtual void attachKeys(KeySink* sink) = 0;

    // Monotonic clock.
    virtual Nanos now() = 0;
    // Waits until the deadline without spinning, handling window events and keys meanwhile.
    virtual void waitUntil(Nanos deadline) = 0;
    // Called by every keyboard poll, before the buffer is read: the host hands over keys.
    virtual void onPoll() = 0;
    // Called when the game polls again and again with nothing in the buffer: the host may sleep
    // until the next event or a short while.
    virtual void idle() = 0;

    // Shows a frame; called at the waiting points when the screen has changed.
    virtual void present(const FrameView& frame) = 0;
    // One sound event, in the order the platform makes them.
    virtual void sound(const SoundEvent& event) = 0;

    virtual const FileMap& files() const = 0;
    // The time of day as "HH:MM:SS".
    virtual std::string timeOfDay() = 0;
    // The PC model byte (0xFC for an AT-class machine).
    virtual uint8_t machineModel() const = 0;
    // The program has ended: the display goes back to the mode it had at start, if the host has one.
    virtual void restoreDisplay() {}
};

}  // namespace bm

namespace bm {

// Thrown by a host to stop the game from outside: the headless key script has ended, or the
// player closed the window. Derives from nothing; only the programs' main functions catch it.
struct HostStop {
    int exitStatus = 0;
};

}  // namespace bm
