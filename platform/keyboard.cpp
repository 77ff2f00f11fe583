/*
 * Queues key presses and hands them out one poll at a time, while F1 and F2 go to their trap
 * instead whenever that trap is not off. Keys enter through press, which the feed can also call
 * from inside look. Polls, flushes and trap service all pass through look, which moves on the step
 * count that the feed works by.
 */
#include "platform/keyboard.h"

#include "platform/errors.h"

namespace bm {

namespace {

// The soft key (1..10) of a function-key scan code, or 0.
int softKeyNumber(KeyEvent key) {
    // F1 (0x3B) gives 1 and F10 (0x44) gives 0x44 - 0x3B + 1 = 10, which leaves 0 free to mean no
    // soft key.
    if (key.character != 0 || key.scanCode < scan::kF1 || key.scanCode > scan::kF10) return 0;
    return key.scanCode - scan::kF1 + 1;
}

}  // namespace

void Keyboard::press(KeyEvent key) {
    // Tested before the capacity, so a full buffer cannot lose a trapped key. Repeated presses
    // before service merge into one pending flag.
    if (key.character == 0 && (key.scanCode == scan::kF1 || key.scanCode == scan::kF2)) {
        Trap& trap = traps_[key.scanCode - scan::kF1];
        if (trap.state != TrapState::Off) {  // caught by the trap: remembered, never delivered
            trap.pending = true;
            return;
        }
    }
    if (buffer_.size() >= kBufferCapacity) return;  // a full buffer drops the key
    const int soft = softKeyNumber(key);
    // A soft-key text takes one buffer place whatever its length; a key with an empty text is
    // queued as character 0 and its scan code.
    if (soft != 0 && !softKeys_[soft].empty()) {
        buffer_.push_back(Entry{{}, softKeys_[soft]});
        return;
    }
    std::string text(1, static_cast<char>(key.character));
    if (key.character == 0) text += static_cast<char>(key.scanCode);
    buffer_.push_back(Entry{text, {}});
}

bool Keyboard::bufferEmpty() const {
    return buffer_.empty() && delivering_.empty();
}

void Keyboard::look() {
    // The feed runs before the count moves: after 7 steps it is given 7 and hands in the keys that
    // step 8 must see.
    if (feed_ != nullptr) feed_->beforeStep(steps_, *this);
    ++steps_;
}

std::string Keyboard::takeKey() {
    look();
    if (delivering_.empty() && !buffer_.empty()) {
        Entry entry = std::move(buffer_.front());
        buffer_.pop_front();
        if (entry.softKey.empty()) return entry.key;
        delivering_ = std::move(entry.softKey);
    }
    if (delivering_.empty()) return {};
    std::string key(1, delivering_.front());
    delivering_.erase(0, 1);
    return key;
}

void Keyboard::flush() {
    look();
    buffer_.clear();
}

void Keyboard::setSoftKeyText(int key, std::string text) {
    if (key < 1 || key > 10) fail(err::kIllegalFunctionCall);
    if (text.size() > 15) text.resize(15);
    softKeys_[key] = std::move(text);
}

void Keyboard::armTrap(TrapKey key, Handler handler) {
    traps_[static_cast<int>(key)].handler = std::move(handler);
}

void Keyboard::enableTrap(TrapKey key) {
    Trap& trap = traps_[static_cast<int>(key)];
    // Inside its own handler the trap stays suspended until the handler returns.
    trap.state = trap.running ? TrapState::Suspended : TrapState::On;
}

void Keyboard::disableTrap(TrapKey key) {
    Trap& trap = traps_[static_cast<int>(key)];
    trap.state = TrapState::Off;
    // Forgets a remembered press, so that enabling the trap later does not serve it.
    trap.pending = false;
}

void Keyboard::serveTraps() {
    look();
    for (Trap& trap : traps_) {
        while (trap.state == TrapState::On && trap.pending && !trap.running) {
            trap.pending = false;
            if (!trap.handler) continue;
            {
                const Handler handler = trap.handler;  // the handler may arm the trap anew
                trap.state = TrapState::Suspended;
                trap.running = true;
                struct Resume {  // the trap comes back on even when the handler ends by an exception
                    Trap& trap;
                    ~Resume() {
                        trap.running = false;
                        // A handler that disabled its own trap left the state Off, and it stays
                        // so.
                        if (trap.state == TrapState::Suspended) trap.state = TrapState::On;
                    }
                } resume{trap};
                handler();
            }
            look();  // a press while the handler ran is served now
        }
    }
}

bool Keyboard::trapDue() const {
    for (const Trap& trap : traps_)
        if (trap.state == TrapState::On && trap.pending && !trap.running) return true;
    return false;
}

void Keyboard::serveTrapsWhileWaiting() {
    // The step count stays put here; if a trap is due, serveTraps makes the counted look.
    if (feed_ != nullptr) feed_->beforeStep(steps_, *this);
    if (trapDue()) serveTraps();
}

bool Keyboard::trapPending(TrapKey key) const {
    return traps_[static_cast<int>(key)].pending;
}

}  // namespace bm
