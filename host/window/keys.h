// The real keyboard as the old one: SDL's key and text events turned into the characters and scan
// codes the old keyboard buffer held, and the window's own keys picked out so that they never
// reach the game.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/host_values.h"

namespace bm {

// The keys the window keeps for itself.
enum class HostCommand {
    ToggleFullscreen,  // Alt+Enter, F11
    Screenshot,        // F12
    ToggleMute,        // Alt+M
    CopyText,          // Alt+C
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
    std::vector<KeyEvent> text(std::string_view utf8);
    // While the game reads a line (a name, a quantity) the digit row types what the layout shows
    // there, as the other letter keys do; elsewhere it gives its digits by position.
    void setLineInput(bool reading) { lineInput_ = reading; }

  private:
    bool swallowText_ = false;
    bool lineInput_ = false;
};

}  // namespace bm
