/*
 * Plays short scripts of keyboard events through a KeyTranslator and compares what comes out:
 * characters for the game, commands for the window, or a note about a letter the screen lacks. The
 * helpers build the events and feed() runs a script from its first event to its last through one
 * fresh translator, because what a typed text yields depends on the key-down before it and on
 * whether a line is being read. The last test needs no translator: it checks the volume steps and
 * the decision about a key during a pause directly.
 */
#include "host/window/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/window/commands.h"

namespace bm {
namespace {

// One thing the host's keyboard does: a key goes down (with its modifiers), or text is typed.
struct Input {
    // The helpers below fill one kind of input at a time. Were several set, feed() would take line
    // first, then text, and the scan code last.
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    uint16_t modifiers = KMOD_NONE;
    const char* text = nullptr;
    bool repeat = false;
    // Optional because false is an event of its own, the end of reading a line; nullopt marks the
    // other kinds of input.
    std::optional<bool> line;  // or the game starts or stops reading a line
};
Input down(SDL_Scancode s, uint16_t m = KMOD_NONE) {
    return Input{s, m, nullptr, false, std::nullopt};
}
// A key-down that the host sends again while the key stays down. The flag is what lets F11 toggle
// once while the keypad's digits and the volume repeat.
Input held(SDL_Scancode s, uint16_t m = KMOD_NONE) {
    return Input{s, m, nullptr, true, std::nullopt};
}
// The text is UTF-8, as SDL delivers it. The pointer alone is kept, so the string must outlive the
// Input; the literals used here do.
Input typed(const char* t) {
    return Input{SDL_SCANCODE_UNKNOWN, KMOD_NONE, t, false, std::nullopt};
}
Input line(bool reading) {
    return Input{SDL_SCANCODE_UNKNOWN, KMOD_NONE, nullptr, false, reading};
}

// What reaches the game, written as the characters ("\0;" is character 0 and scan code 0x3B),
// and the window's own commands.
struct Outcome {
    // May hold zero bytes, since a key without a character adds two bytes here. An expected value
    // with such a key needs an explicit length, as a plain literal would end at its first zero.
    std::string keys;
    std::vector<HostCommand> commands;
};

// The translator lives for the whole script and no longer, so state carries from one input to the
// next but never from one case to another.
Outcome feed(const std::vector<Input>& inputs) {
    KeyTranslator translator;
    Outcome out;
    for (const Input& input : inputs) {
        if (input.line) {
            translator.setLineInput(*input.line);
            continue;
        }
        if (input.text != nullptr) {
            // A text can yield several characters or none: "ok" gives two, a sign without a
            // likeness in code page 437 gives none.
            for (const KeyEvent k : translator.text(input.text)) out.keys += static_cast<char>(k.character);
            continue;
        }
        const KeyAction action = translator.keyDown(input.scancode, input.modifiers, input.repeat);
        // Command and key are looked at separately, so an action that wrongly carried both would
        // show up in both halves of the outcome.
        if (action.command) out.commands.push_back(*action.command);
        if (action.key) {
            out.keys += static_cast<char>(action.key->character);
            // Character 0 means that the scan code tells the key: F1 becomes the two bytes 0x00
            // 0x3B.
            if (action.key->character == 0) out.keys += static_cast<char>(action.key->scanCode);
        }
    }
    return out;
}

// A digit key gives its character on key-down, and the text the host sends after it must then be
// dropped: keypad 8 followed by the text "8" is "8", not "88". With Num Lock off no text follows,
// so waiting for the text would lose the digit. Letters work the other way round: their key-down
// gives nothing and the text counts.
TEST(Keys, KeypadTypesItsDigitsWhateverTheHostsNumLockSays) {
    const struct {
        const char* what;
        std::vector<Input> inputs;
        // A std::string rather than a pointer because the function keys' case holds zero bytes and
        // states its length, 6: three keys of two bytes each.
        std::string expected;
    } cases[] = {
        // With the host's Num Lock on, the keypad also types its digit as text: it counts once.
        {"num lock on", {down(SDL_SCANCODE_KP_8, KMOD_NUM), typed("8")}, "8"},
        {"num lock off", {down(SDL_SCANCODE_KP_8)}, "8"},
        {"all the steering keys",
         {down(SDL_SCANCODE_KP_7), down(SDL_SCANCODE_KP_9, KMOD_NUM), typed("9"), down(SDL_SCANCODE_KP_1),
          down(SDL_SCANCODE_KP_3, KMOD_NUM), typed("3"), down(SDL_SCANCODE_KP_4), down(SDL_SCANCODE_KP_6),
          down(SDL_SCANCODE_KP_2), down(SDL_SCANCODE_KP_5)},
         "79134625"},
        {"keypad 0 and point",
         {down(SDL_SCANCODE_KP_0), down(SDL_SCANCODE_KP_PERIOD, KMOD_NUM), typed(".")},
         "0."},
        {"held key repeats as the host repeats it",
         {down(SDL_SCANCODE_KP_6, KMOD_NUM), typed("6"), held(SDL_SCANCODE_KP_6, KMOD_NUM), typed("6"),
          held(SDL_SCANCODE_KP_6, KMOD_NUM), typed("6")},
         "666"},
        {"top-row digits", {down(SDL_SCANCODE_4), typed("4"), down(SDL_SCANCODE_0), typed("0")}, "40"},
        {"shift and keypad with the host's Num Lock on",
         {down(SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LSHIFT)},
         "7"},
        // A French layout types "&" and "\"" on the unshifted 1 and 3, the digits with Shift.
        {"top-row digits by position on any layout",
         {down(SDL_SCANCODE_1), typed("&"), down(SDL_SCANCODE_3), typed("\""), down(SDL_SCANCODE_9),
          typed("\xc3\xa7")},
         "139"},
        {"shifted top row types what the layout shows",
         {down(SDL_SCANCODE_1, KMOD_LSHIFT), typed("!"), down(SDL_SCANCODE_2, KMOD_RSHIFT), typed("2")},
         "!2"},
        {"keypad then a letter",
         {down(SDL_SCANCODE_KP_2, KMOD_NUM), typed("2"), down(SDL_SCANCODE_A), typed("a")},
         "2a"},
        {"Enter, keypad Enter, Esc, Backspace",
         {down(SDL_SCANCODE_RETURN), down(SDL_SCANCODE_KP_ENTER, KMOD_NUM), down(SDL_SCANCODE_ESCAPE),
          down(SDL_SCANCODE_BACKSPACE)},
         "\r\r\x1b\b"},
        {"arrows",
         {down(SDL_SCANCODE_LEFT), down(SDL_SCANCODE_RIGHT), down(SDL_SCANCODE_UP), down(SDL_SCANCODE_DOWN)},
         "\x1d\x1c\x1e\x1f"},
        {"function keys by scan code",
         {down(SDL_SCANCODE_F1), down(SDL_SCANCODE_F2), down(SDL_SCANCODE_F9)},
         std::string("\0\x3b\0\x3c\0\x43", 6)},
        {"shifted letters and signs", {down(SDL_SCANCODE_Y, KMOD_LSHIFT), typed("Y"), typed("?")}, "Y?"},
        {"another layout: its letters in code page 437",
         {typed("å"), typed("Æ"), typed("é"), typed("ü")},
         "\x86\x92\x82\x81"},
        {"a sign code page 437 lacks types nothing, a letter it lacks its nearest",
         {typed("€"), typed("Ø"), typed("ok")},
         "Ook"},
        {"AltGr still types", {down(SDL_SCANCODE_2, KMOD_RALT), typed("@")}, "@"},
        {"AltGr with M and C types, it neither mutes nor copies",
         {down(SDL_SCANCODE_M, KMOD_RALT), typed("\xc2\xb5"), down(SDL_SCANCODE_C, KMOD_RALT | KMOD_LSHIFT),
          typed("\xc3\x87")},
         "\xe6\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = feed(c.inputs);
        EXPECT_EQ(out.keys, c.expected);
        // None of these keys may double as a window command, not even right Alt with M or C, which
        // many layouts use to type signs.
        EXPECT_TRUE(out.commands.empty());
    }
}

// While a line is read, the top row's key-down gives nothing and its text counts, the reverse of
// steering; the keypad stays as it was. In the last case the same two inputs, key 1 and the text
// "&", give "&" while the line is read and "1" after it, so the switch must work in both
// directions.
TEST(Keys, WhileALineIsReadTheTopRowTypesWhatTheLayoutShows) {
    const struct {
        const char* what;
        std::vector<Input> inputs;
        std::string expected;
    } cases[] = {
        // The French layout's unshifted 2 is "é": the captain's name "Zoé", not "Zo2".
        {"a French name",
         {line(true), down(SDL_SCANCODE_W), typed("z"), down(SDL_SCANCODE_O), typed("o"),
          down(SDL_SCANCODE_2), typed("\xc3\xa9")},
         "zo\x82"},
        {"French digits with Shift", {line(true), down(SDL_SCANCODE_2, KMOD_LSHIFT), typed("2")}, "2"},
        {"digits typed once on a layout that has them unshifted",
         {line(true), down(SDL_SCANCODE_4), typed("4"), down(SDL_SCANCODE_0), typed("0")},
         "40"},
        {"the keypad keeps its digits",
         {line(true), down(SDL_SCANCODE_KP_5, KMOD_NUM), typed("5"), down(SDL_SCANCODE_KP_7)},
         "57"},
        {"Enter and Backspace by position",
         {line(true), down(SDL_SCANCODE_BACKSPACE), down(SDL_SCANCODE_RETURN)},
         "\b\r"},
        {"the line read, the digits by position again",
         {line(true), down(SDL_SCANCODE_1), typed("&"), line(false), down(SDL_SCANCODE_1), typed("&")},
         "&1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feed(c.inputs).keys, c.expected);
    }
}

// Each letter is reported the first time it is replaced or dropped, capital and small counted
// apart: "Søren" reports ø, "Øster" reports Ø, and the single ø after them is still typed as o but
// reports nothing.
TEST(Keys, ALetterTheScreenCannotShowTypesTheNearestAndSaysSoOnce) {
    const struct {
        const char* text;
        std::string keys;
        // Two new letters in one text share a note, joined by "; ", as in the case of Łódź.
        std::optional<std::string> note;
    } cases[] = {
        {"S\xc3\xb8ren", "S\x6fren", "\xc3\xb8 typed as o: the screen has no \xc3\xb8"},  // Søren
        {"\xc3\x98ster", "Oster", "\xc3\x98 typed as O: the screen has no \xc3\x98"},     // Øster
        {"\xc3\xb8", "o", std::nullopt},                                                  // said once
        {"Zo\xc3\xa9", "Zo\x82", std::nullopt},  // é is on the screen
        {"\xc5\x81\xc3\xb3"
         "d\xc5\xba",
         "L\xa2"
         "dz",  // Łódź: ó is on the screen
         "\xc5\x81 typed as L: the screen has no \xc5\x81; \xc5\xba typed as z: the screen has no \xc5\xba"},
        {"\xe5\xad\x97", "", "\xe5\xad\x97 not typed: the screen has no such letter"},
    };
    // One translator for all the cases, unlike feed(): it remembers which letters were reported,
    // so the order of the cases matters and the third relies on the first.
    KeyTranslator translator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string keys;
        for (const KeyEvent k : translator.text(c.text)) keys += static_cast<char>(k.character);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(translator.takeNote(), c.note);
        // Taking the note also clears it, so a caller that asks after every text shows it once.
        EXPECT_EQ(translator.takeNote(), std::nullopt);
    }
}

// Both halves of such a key must be kept from the game: the key-down becomes a command and the
// text that may follow it is dropped, or Alt+M would mute and also type "m". Left Alt with a
// letter that has no command is dropped in the same way and gives no command either.
TEST(Keys, TheWindowsOwnKeysNeverReachTheGame) {
    const struct {
        const char* what;
        std::vector<Input> inputs;
        std::vector<HostCommand> expected;
    } cases[] = {
        {"Alt+Enter", {down(SDL_SCANCODE_RETURN, KMOD_LALT)}, {HostCommand::ToggleFullscreen}},
        {"Alt+keypad Enter", {down(SDL_SCANCODE_KP_ENTER, KMOD_RALT)}, {HostCommand::ToggleFullscreen}},
        {"F11", {down(SDL_SCANCODE_F11)}, {HostCommand::ToggleFullscreen}},
        {"F12", {down(SDL_SCANCODE_F12)}, {HostCommand::Screenshot}},
        {"Alt+M and its text", {down(SDL_SCANCODE_M, KMOD_LALT), typed("m")}, {HostCommand::ToggleMute}},
        {"Alt+C and its text", {down(SDL_SCANCODE_C, KMOD_LALT), typed("c")}, {HostCommand::CopyText}},
        {"held F11 toggles once",
         {down(SDL_SCANCODE_F11), held(SDL_SCANCODE_F11), held(SDL_SCANCODE_F11)},
         {HostCommand::ToggleFullscreen}},
        {"left Alt with another letter types nothing", {down(SDL_SCANCODE_X, KMOD_LALT), typed("x")}, {}},
        {"Alt+S and its text", {down(SDL_SCANCODE_S, KMOD_LALT), typed("s")}, {HostCommand::NextScale}},
        {"Alt+T and its text", {down(SDL_SCANCODE_T, KMOD_LALT), typed("t")}, {HostCommand::SwitchTone}},
        {"Pause", {down(SDL_SCANCODE_PAUSE)}, {HostCommand::Pause}},
        {"Alt+P and its text", {down(SDL_SCANCODE_P, KMOD_LALT), typed("p")}, {HostCommand::Pause}},
        {"held Pause pauses once",
         {down(SDL_SCANCODE_PAUSE), held(SDL_SCANCODE_PAUSE)},
         {HostCommand::Pause}},
        // The volume goes on moving while its key is held, with either Alt.
        {"Alt+Up held",
         {down(SDL_SCANCODE_UP, KMOD_LALT), held(SDL_SCANCODE_UP, KMOD_LALT)},
         {HostCommand::VolumeUp, HostCommand::VolumeUp}},
        {"right Alt+Down", {down(SDL_SCANCODE_DOWN, KMOD_RALT)}, {HostCommand::VolumeDown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = feed(c.inputs);
        EXPECT_EQ(out.keys, "");
        // The count matters as well as the kind: F11 held through two repeats gives one toggle,
        // Alt+Up held through one repeat gives two steps.
        EXPECT_EQ(out.commands, c.expected);
    }
    // M and C without Alt are the game's letters, the arrows without Alt its steering.
    EXPECT_EQ(feed({down(SDL_SCANCODE_M), typed("m"), down(SDL_SCANCODE_C), typed("c")}).keys, "mc");
    EXPECT_EQ(feed({down(SDL_SCANCODE_UP), down(SDL_SCANCODE_DOWN)}).keys, "\x1e\x1f");
}

// A step goes to the next multiple of ten in its direction, not ten further: 55 goes up to 60 or
// down to 50, and 5 goes down to 0. The ends, 0 and 100, hold.
TEST(Keys, TheVolumeStepsByTensAndOnlyAKeyOfTheGameOrThePauseKeyEndsAPause) {
    const struct {
        int volume;
        bool up;
        int expected;
    } steps[] = {{50, true, 60},  {55, true, 60},   {55, false, 50}, {60, false, 50},
                 {95, true, 100}, {100, true, 100}, {5, false, 0},   {0, false, 0}};
    for (const auto& step : steps)
        EXPECT_EQ(volumeStep(step.volume, step.up), step.expected)
            << step.volume << (step.up ? " up" : " down");

    const struct {
        const char* what;
        // Written out by hand as keyDown() would return it. A letter and Shift both come with an
        // empty action, since a letter's character arrives later as text, so the scan code has to
        // tell them apart.
        KeyAction action;
        SDL_Scancode scancode;
        // The repeats of the pause key still held down from starting the pause must do nothing, or
        // the pause would end by itself a moment after it began.
        bool repeat;
        WhilePaused expected;
    } keys[] = {
        {"the pause key", {std::nullopt, HostCommand::Pause}, SDL_SCANCODE_PAUSE, false, WhilePaused::GoOn},
        {"a letter", {}, SDL_SCANCODE_A, false, WhilePaused::GoOn},
        {"a digit", {KeyEvent{'6', 0}, std::nullopt}, SDL_SCANCODE_KP_6, false, WhilePaused::GoOn},
        {"F12", {std::nullopt, HostCommand::Screenshot}, SDL_SCANCODE_F12, false, WhilePaused::Command},
        {"Shift alone", {}, SDL_SCANCODE_LSHIFT, false, WhilePaused::Nothing},
        {"Alt alone", {}, SDL_SCANCODE_RALT, false, WhilePaused::Nothing},
        {"the pause key held", {}, SDL_SCANCODE_PAUSE, true, WhilePaused::Nothing},
    };
    for (const auto& k : keys) EXPECT_EQ(whilePaused(k.action, k.scancode, k.repeat), k.expected) << k.what;
}

}  // namespace
}  // namespace bm
