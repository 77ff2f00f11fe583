// The keyboard: the BIOS buffer of keys, the soft-key texts, the lock-state flags and the two key
// traps (F1, F2) whose handlers run between two steps of the game.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/host.h"

namespace bm {

enum class TrapKey { F1 = 0, F2 = 1 };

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
    bool trapPending(TrapKey key) const;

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

    std::deque<Entry> buffer_;
    std::string delivering_;  // the rest of a soft-key text being delivered
    std::string softKeys_[11];
    Trap traps_[2];
    uint8_t flags_ = 0;
};

}  // namespace bm
