#include "host/window/keys.h"

#include <array>
#include <string>
#include <utility>

#include "platform/display.h"

namespace bm {

namespace {

struct PositionKey {
    SDL_Scancode scancode;
    KeyEvent key;
};

constexpr KeyEvent character(char c) {
    return KeyEvent{static_cast<uint8_t>(c), 0};
}
constexpr KeyEvent code(uint8_t c) {
    return KeyEvent{c, 0};
}
constexpr KeyEvent function(uint8_t scanCode) {
    return KeyEvent{0, scanCode};
}

// Keys that give their character by position. The keypad types its digits whatever the host's
// Num Lock says: the game's Num Lock is its own, and it steers with the keypad.
constexpr std::array<PositionKey, 34> kPositionKeys = {{
    {SDL_SCANCODE_KP_0, character('0')},
    {SDL_SCANCODE_KP_1, character('1')},
    {SDL_SCANCODE_KP_2, character('2')},
    {SDL_SCANCODE_KP_3, character('3')},
    {SDL_SCANCODE_KP_4, character('4')},
    {SDL_SCANCODE_KP_5, character('5')},
    {SDL_SCANCODE_KP_6, character('6')},
    {SDL_SCANCODE_KP_7, character('7')},
    {SDL_SCANCODE_KP_8, character('8')},
    {SDL_SCANCODE_KP_9, character('9')},
    {SDL_SCANCODE_KP_PERIOD, character('.')},
    {SDL_SCANCODE_KP_DIVIDE, character('/')},
    {SDL_SCANCODE_KP_MULTIPLY, character('*')},
    {SDL_SCANCODE_KP_MINUS, character('-')},
    {SDL_SCANCODE_KP_PLUS, character('+')},
    {SDL_SCANCODE_KP_ENTER, code(13)},
    {SDL_SCANCODE_RETURN, code(13)},
    {SDL_SCANCODE_ESCAPE, code(27)},
    {SDL_SCANCODE_BACKSPACE, code(8)},
    {SDL_SCANCODE_TAB, code(9)},
    // The cursor keys as the old interpreter's key codes.
    {SDL_SCANCODE_RIGHT, code(28)},
    {SDL_SCANCODE_LEFT, code(29)},
    {SDL_SCANCODE_UP, code(30)},
    {SDL_SCANCODE_DOWN, code(31)},
    // Function keys: no character, their scan code (F1 and F2 are the game's traps, F9 a soft key).
    {SDL_SCANCODE_F1, function(scan::kF1)},
    {SDL_SCANCODE_F2, function(scan::kF2)},
    {SDL_SCANCODE_F3, function(0x3D)},
    {SDL_SCANCODE_F4, function(0x3E)},
    {SDL_SCANCODE_F5, function(0x3F)},
    {SDL_SCANCODE_F6, function(0x40)},
    {SDL_SCANCODE_F7, function(0x41)},
    {SDL_SCANCODE_F8, function(0x42)},
    {SDL_SCANCODE_F9, function(scan::kF9)},
    {SDL_SCANCODE_F10, function(scan::kF10)},
}};

// Alt+Enter and Alt with an arrow with either Alt; Alt and a letter with the left one only, since
// the right one is AltGr on many layouts and types with those letters (the German layout's AltGr+M
// is "µ"). The Pause key pauses, and Alt+P where a keyboard has none.
std::optional<HostCommand> hostCommand(SDL_Scancode scancode, uint16_t modifiers) {
    if (scancode == SDL_SCANCODE_F11) return HostCommand::ToggleFullscreen;
    if (scancode == SDL_SCANCODE_F12) return HostCommand::Screenshot;
    if (scancode == SDL_SCANCODE_PAUSE) return HostCommand::Pause;
    const bool anyAlt = (modifiers & KMOD_ALT) != 0;
    const bool leftAlt = (modifiers & KMOD_LALT) != 0;
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return anyAlt ? std::optional(HostCommand::ToggleFullscreen) : std::nullopt;
        case SDL_SCANCODE_M:
            return leftAlt ? std::optional(HostCommand::ToggleMute) : std::nullopt;
        case SDL_SCANCODE_C:
            return leftAlt ? std::optional(HostCommand::CopyText) : std::nullopt;
        case SDL_SCANCODE_S:
            return leftAlt ? std::optional(HostCommand::NextScale) : std::nullopt;
        case SDL_SCANCODE_T:
            return leftAlt ? std::optional(HostCommand::SwitchTone) : std::nullopt;
        case SDL_SCANCODE_P:
            return leftAlt ? std::optional(HostCommand::Pause) : std::nullopt;
        case SDL_SCANCODE_UP:
            return anyAlt ? std::optional(HostCommand::VolumeUp) : std::nullopt;
        case SDL_SCANCODE_DOWN:
            return anyAlt ? std::optional(HostCommand::VolumeDown) : std::nullopt;
        case SDL_SCANCODE_V:
            return leftAlt ? std::optional(HostCommand::VoyageList) : std::nullopt;
        default:
            return std::nullopt;
    }
}

// Where the game waits for a single key, the digit row types its digits by position on every
// layout when no modifier is held, so that the game steers and answers its menus where the layout
// puts other signs there (the French one gives "&" for 1). With Shift or AltGr, or while a line is
// read, the key types what the layout shows.
std::optional<KeyEvent> topRowDigit(SDL_Scancode scancode, uint16_t modifiers) {
    if (scancode < SDL_SCANCODE_1 || scancode > SDL_SCANCODE_0) return std::nullopt;
    if ((modifiers & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_MODE)) != 0) return std::nullopt;
    // The scan codes run 1..9 and then 0.
    const int digit = (scancode - SDL_SCANCODE_1 + 1) % 10;
    return character(static_cast<char>('0' + digit));
}

// The next code point of a UTF-8 text, or nothing for a broken sequence (which is skipped).
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || at + static_cast<size_t>(extra) > text.size()) return std::nullopt;
    char32_t value = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<uint8_t>(text[at]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
        ++at;
    }
    return value;
}

}  // namespace

KeyAction KeyTranslator::keyDown(SDL_Scancode scancode, uint16_t modifiers, bool repeat) {
    swallowText_ = false;
    if (const auto command = hostCommand(scancode, modifiers)) {
        swallowText_ = true;
        // A held window key does its work once; only the volume goes on moving while held.
        const bool repeats = *command == HostCommand::VolumeUp || *command == HostCommand::VolumeDown;
        return repeat && !repeats ? KeyAction{} : KeyAction{std::nullopt, command};
    }
    if (const auto digit = lineInput_ ? std::nullopt : topRowDigit(scancode, modifiers)) {
        swallowText_ = true;
        return KeyAction{digit, std::nullopt};
    }
    for (const PositionKey& p : kPositionKeys) {
        if (p.scancode == scancode) {
            swallowText_ = true;
            return KeyAction{p.key, std::nullopt};
        }
    }
    // Left Alt with a key is no typing (the right one is AltGr on many layouts, which types).
    if ((modifiers & KMOD_LALT) != 0) swallowText_ = true;
    return KeyAction{};
}

std::vector<KeyEvent> KeyTranslator::text(std::string_view utf8) {
    std::vector<KeyEvent> keys;
    if (swallowText_) return keys;
    size_t at = 0;
    while (at < utf8.size()) {
        const size_t from = at;
        const auto c = nextCodePoint(utf8, at);
        if (!c) continue;
        const TypedCharacter typed = typedCharacter(*c);
        if (typed.code) keys.push_back(KeyEvent{*typed.code, 0});
        // A letter typed as another, or not typed at all, is said once, never silently.
        if ((typed.nearest || !typed.code) && noted_.insert(*c).second) {
            const std::string letter(utf8.substr(from, at - from));
            std::string note = note_ ? *note_ + "; " : std::string();
            note += letter;
            if (typed.code) {
                note += " typed as ";
                note += static_cast<char>(*typed.code);
                note += ": the screen has no ";
                note += letter;
            } else {
                note += " not typed: the screen has no such letter";
            }
            note_ = std::move(note);
        }
    }
    return keys;
}

}  // namespace bm
