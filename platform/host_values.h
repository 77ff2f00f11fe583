// The plain values that cross between the emulated PC and the host that runs it.
#pragma once

#include <cstdint>

namespace bm {

// A key as the old keyboard buffer holds it: the character, or 0 and the scan code for a key
// without a character (function keys, for example).
struct KeyEvent {
    uint8_t character = 0;
    uint8_t scanCode = 0;
};

namespace scan {
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kF2 = 0x3C;
inline constexpr uint8_t kF9 = 0x43;
inline constexpr uint8_t kF10 = 0x44;
}  // namespace scan

// Time on the host's monotonic clock, in nanoseconds.
using Nanos = int64_t;

// Sound units: the loudspeaker's music timer counts 1,193,182 Hz / 2048 = 582.6 units a second
// (32 units to each 18.2 Hz clock tick). Every note and tone lasts a whole number of units.
inline constexpr int64_t kTimerHz = 1193182;
inline constexpr int64_t kTimerDivisorPerUnit = 2048;
// The exact start time of a unit count: units x 2048 / 1,193,182 seconds.
constexpr Nanos unitsToNanos(int64_t units) {
    return units * kTimerDivisorPerUnit * 1000000000LL / kTimerHz;
}

enum class SoundKind : uint8_t {
    Note,   // a square wave of `frequency` Hz for `units`
    Rest,   // silence for `units`
    Stop,   // all sound stops at once and the queue empties (a zero-length tone)
    Click,  // one restart of the loudspeaker's tone timer (the crash noise is a quick run of them)
};

struct SoundEvent {
    SoundKind kind = SoundKind::Note;
    int32_t frequency = 0;    // Hz for a note; for a click, the timer's new count
    uint32_t units = 0;       // duration in units of 1/582.6 s (0 for Stop and Click)
    bool background = false;  // queued in background mode (the game did not wait for it)
    Nanos start = 0;          // when it begins to sound, on the host's clock
    // A note that sounds at once over the background music (a refusal beep): everything queued
    // that had not sounded by `start` waits the note's length and then goes on, nothing of it lost.
    bool holdsQueue = false;
};

// What the host shows: the screen memory with its background colour and palette.
struct FrameView {
    const uint8_t* memory = nullptr;  // 16,384 bytes, interleaved rows
    int background = 1;
    int palette = 1;
};

}  // namespace bm
