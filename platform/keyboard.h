// The keyboard: the BIOS buffer of keys, the soft-key texts, the lock-state flags and the two key
// traps (F1, F2) whose handlers run between two steps of the game.
//
// The machine's steps are the moments the keyboard is looked at: every poll and every flush of
// the buffer, and every check for pending traps (at each operation of the machine, and after a
// trap's handler has returned). A check while the machine waits counts only when it serves a trap,
// since a wait is checked as often as the host wakes it. Nothing but such a look can tell when a
// key came, so a key handed in at the same count of steps plays the same game, whatever the host.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/host.h"

namespace bm {

enum class TrapKey { F1 = 0, F2 = 1 };

// Hands keys in at the machine steps at which they were first seen (a voyage played again).
class KeyFeed {
  public:
    virtual ~KeyFeed() = default;
    // Called just before the keyboard is looked at for the step after `step` steps: presses every
    // key due by then.
    virtual void beforeStep(uint64_t step, KeySink& keys) = 0;
};

class Keyboard : public KeySink {
  public:
    static constexpr size_t kBufferCapacity = 15;  // the BIOS buffer; further keys are dropped
    using Handler = std::function<void()>;

    // From the host: a key was pressed.
    void press(KeyEvent key) override;
    bool bufferEmpty() const override;

    // The next key: "" when none, one character, or character 0 and the scan code.
    std::string takeKey();
    // Empties the buffer; a soft-key text already being delivered goes on.
    void flush();
    void setSoftKeyText(int key, std::string text);

    void armTrap(TrapKey key, Handler handler);
    void enableTrap(TrapKey key);
    void disableTrap(TrapKey key);
    // Serves every pending trap that is on: the trap is suspended while its handler runs, a press
    // meanwhile is remembered and served once the handler has returned.
    void serveTraps();
    // The checks for traps while the machine waits: a step only when a trap is served.
    void serveTrapsWhileWaiting();
    bool trapPending(TrapKey key) const;

    // The steps so far; a key pressed now is first seen by step steps() + 1.
    uint64_t steps() const { return steps_; }
    // Keys to hand in at given steps (or nothing).
    void setFeed(KeyFeed* feed) { feed_ = feed; }

    uint8_t flags() const { return flags_; }
    void setFlags(uint8_t flags) { flags_ = flags; }

  private:
    enum class TrapState { Off, On, Suspended };
    struct Trap {
        Handler handler;
        TrapState state = TrapState::Off;
        bool pending = false;
        bool running = false;  // its handler is running now (it is never re-entered)
    };
    struct Entry {
        std::string key;      // the key's one or two characters
        std::string softKey;  // or the text of a soft key, delivered one character per poll
    };

    // One look at the keyboard: the feed hands in the keys due, and the count moves on.
    void look();
    bool trapDue() const;

    std::deque<Entry> buffer_;
    std::string delivering_;  // the rest of a soft-key text being delivered
    std::string softKeys_[11];
    Trap traps_[2];
    uint8_t flags_ = 0;
    uint64_t steps_ = 0;
    KeyFeed* feed_ = nullptr;
};

}  // namespace bm
