// The real keyboard as the old one: SDL's key and text events turned into the characters and scan
// codes the old keyboard buffer held, and the window's own keys picked out so that they never
// reach the game.
#pragma once

#include <SDL.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/host_values.h"

namespace bm {

// The keys the window keeps for itself.
enum class HostCommand {
    ToggleFullscreen,  // Alt+Enter, F11
    NextScale,         // Alt+S: sharp, pixel, square, and round again
    VolumeUp,          // Alt+Up
    VolumeDown,        // Alt+Down
    SwitchTone,        // Alt+T: the loudspeaker's tone or the raw square
    Screenshot,        // F12
    ToggleMute,        // Alt+M
    CopyText,          // Alt+C
    Pause,             // the window's pause key, a pad's Start button
    VoyageList,        // Alt+V: the list of voyages
};

struct KeyAction {
    std::optional<KeyEvent> key;
    std::optional<HostCommand> command;
};

class KeyTranslator {
  public:
    // A key went down; `repeat` when the host repeats a held key. Keys whose character the old
    // keyboard gave by its position (the keypad, whatever the host's Num Lock says; the digit row
    // without Shift; Enter, Esc, Backspace, the arrows, the function keys) come from here; every
    // other character comes from the text typed.
    KeyAction keyDown(SDL_Scancode scancode, uint16_t modifiers, bool repeat);
    // Text typed, in UTF-8: each character that code page 437 has becomes a key. The text that a
    // key already handled by keyDown types as well (the keypad's digit, Alt+M's "m") is dropped.
    // A letter the screen cannot show types the nearest plain letter ("Ø" types "O"); one with no
    // such letter types nothing. Either is noted once per letter, for the window's title.
    std::vector<KeyEvent> text(std::string_view utf8);
    // The note about the last text that typed a letter as another or not at all, once; or nothing.
    std::optional<std::string> takeNote() {
        std::optional<std::string> note = std::move(note_);
        note_.reset();
        return note;
    }
    // While the game reads a line (a name, a quantity) the digit row types what the layout shows
    // there, as the other letter keys do; elsewhere it gives its digits by position.
    void setLineInput(bool reading) { lineInput_ = reading; }

  private:
    bool swallowText_ = false;
    bool lineInput_ = false;
    std::optional<std::string> note_;
    std::set<char32_t> noted_;  // the letters already noted
};

}  // namespace bm
