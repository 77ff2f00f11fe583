#include "soak_keys.h"

#include <array>
#include <string_view>

namespace bm::soak {

namespace {

bool shows(const std::string& screen, std::string_view text) {
    return screen.find(text) != std::string::npos;
}

// The game waits at a line input: the cursor stands just after the "? " that ends its prompt.
bool atLineInput(const Display& display) {
    const std::string row = screenRowText(display, display.cursorRow());
    const int column = display.cursorColumn();
    return column >= 3 && static_cast<size_t>(column - 1) <= row.size() &&
           row.compare(static_cast<size_t>(column - 3), 2, "? ") == 0;
}

}  // namespace

std::string SoakKeys::quantity() {
    static constexpr std::array<std::string_view, 20> kQuantities = {
        "0", "1",  "2",   "5",   "10",    "25",    "50",  "99",     "250", "700",
        "1", "-1", "1.5", "0.4", "32767", "32768", "abc", "&HFFFF", "1E9", ""};
    return std::string(kQuantities[draw(kQuantities.size())]) + "{Enter}";
}

std::string SoakKeys::name() {
    static constexpr std::array<std::string_view, 6> kNames = {
        "Tom", "Zoe", "Captain Blue", "Ann", "A very long name for a sea captain", "x"};
    return std::string(kNames[draw(kNames.size())]);
}

std::string SoakKeys::blind() {
    const uint32_t x = draw(100);
    if (x < 40) return std::string(draw(8) + 1, pick("12346789"));
    if (x < 55) return std::string(1, pick("afbspynwAFBSPYNWjcg"));
    if (x < 65) return std::string(1, pick("123456"));
    if (x < 72) return quantity();
    if (x < 75) return "{F1}" + std::string(1, pick("0123456789x"));
    if (x < 77) return "{F2}";
    if (x < 78) return "{Esc}";
    if (x < 84) return "{Enter}";
    if (x < 86) return "{Backspace}";
    if (x < 90) return chance(50) ? "{Left}" : "{Right}";
    if (x < 97) return std::string(1, pick("FF0123456789"));
    return std::string(1, pick("!#%*()-=+[]:;,.<>/?` zQ"));
}

// The answer to the question on the screen (the lowest one, as an earlier question may still
// stand above it); a key that is no answer now and then (the game beeps).
std::string SoakKeys::answer(const std::string& screen, bool windDown) {
    enum class Kind : uint8_t { Letter, Battle, AnyKey, Harbour };
    struct Question {
        std::string_view text;
        Kind kind;
        std::string_view keys;     // the answers
        std::string_view endKeys;  // what winding down answers
    };
    static constexpr std::array<Question, 13> kQuestions = {{
        {"Which subject do you want to study", Kind::Letter, "x1234567890", "x"},
        {"What is you choice now", Kind::Letter, "01", "0"},
        {"attack (a) or flee (f)", Kind::Letter, "fffaF", "f"},
        {"shoot (s) it out", Kind::Letter, "sbSB", "s"},
        {"withdraw to your ship (w)", Kind::Letter, "wfWF", "w"},
        {"take it as prize (p)", Kind::Letter, "spSP", "s"},
        {"investigate (y/n)", Kind::Letter, "nyNY", "n"},
        {"Jewels (j)", Kind::Letter, "gcjGCJ", "g"},
        {"6:Leave the port.", Kind::Letter, "6123455", "6"},
        {"F=fire. 0=withdraw", Kind::Battle, "FFF123467890", "0"},
        {"Press any key", Kind::AnyKey, "x 7", "x"},
        {"Steer clear of other ships", Kind::Harbour, "446", "4"},
        {"You are entering the port of", Kind::Harbour, "446", "4"},
    }};
    const Question* asked = nullptr;
    size_t lowest = 0;
    for (const Question& q : kQuestions) {
        const size_t at = screen.rfind(q.text);
        if (at != std::string::npos && (asked == nullptr || at > lowest)) {
            asked = &q;
            lowest = at;
        }
    }
    if (asked != nullptr) {
        if (windDown) return std::string(asked->endKeys);
        switch (asked->kind) {
            case Kind::AnyKey:
                return chance(5) ? "{F2}" : chance(50) ? "{Enter}" : std::string(1, pick(asked->keys));
            case Kind::Letter:
                if (chance(3)) return std::string(1, pick("zq!7"));
                break;
            case Kind::Battle:
            case Kind::Harbour:
                break;
        }
        return std::string(1, pick(asked->keys));
    }
    if (shows(screen, "Point:")) {
        // On the chart: runs of steering, now and then the help or the sound key.
        if (windDown) return "{Esc}";
        if (runLeft_ > 0) {
            --runLeft_;
            return std::string(1, runKey_);
        }
        if (chance(2)) return "{F1}";
        if (chance(1)) return "{F2}";
        runKey_ = pick("12346789");
        runLeft_ = static_cast<int>(draw(6));
        return std::string(1, runKey_);
    }
    return chance(20) ? "{Enter}" : std::string(1, pick("x 12346789"));
}

std::string SoakKeys::next(const Display& display, bool windDown) {
    if (!guided_) return blind();
    // One key at a time, each for the screen as it is then: a run of steering ends when the chart
    // gives way to another screen.
    std::string screen;
    for (int r = 1; r <= Display::kRows; ++r) screen += screenRowText(display, r) + "\n";
    if (atLineInput(display)) {
        if (shows(screen, "What is your name")) {
            const bool forTheRecord = !shows(screen, "Your ship looks like this");
            const std::string typed = name();
            if (forTheRecord) recordName_ = typed;
            return typed + "{Enter}";
        }
        return windDown ? "0{Enter}" : quantity();
    }
    std::string key = answer(screen, windDown);
    if (!shows(screen, "Point:") || key.size() != 1 || key[0] != runKey_) runLeft_ = 0;
    return key;
}

}  // namespace bm::soak
