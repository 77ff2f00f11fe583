/*
 * Turns script text into key entries in one pass from left to right. Text outside braces yields
 * one entry a byte; a braced name is lower-cased and, unless it is none, looked up in a fixed
 * table. A bad token throws, so the caller gets the whole list or nothing.
 */
#include "host/key_script/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace bm {

namespace {

struct NamedKey {
    std::string_view name;
    KeyEvent key;
};

// The named keys of a script: the character the old keyboard buffer holds and the scan code.
constexpr std::array<NamedKey, 10> kNamedKeys = {{
    {"esc", {27, 0x01}},
    {"enter", {13, 0x1C}},
    {"backspace", {8, 0x0E}},
    {"f1", {0, scan::kF1}},
    {"f2", {0, scan::kF2}},
    {"f9", {0, scan::kF9}},
    {"left", {29, 0x4B}},
    {"right", {28, 0x4D}},
    {"up", {30, 0x48}},
    {"down", {31, 0x50}},
}};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values, which a char above 127 may be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::vector<std::optional<KeyEvent>> parseKeyScript(std::string_view script) {
    std::vector<std::optional<KeyEvent>> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            // A '}' with no opening brace lands here too, as a plain character.
            keys.emplace_back(KeyEvent{static_cast<uint8_t>(script[i]), 0});
            continue;
        }
        const size_t close = script.find('}', i);
        if (close == std::string_view::npos) throw std::invalid_argument("key script: unclosed brace");
        const std::string name = lowerCase(script.substr(i + 1, close - i - 1));
        // Leaves i on the closing brace for ++i to step past: in "a{F1}b" it goes from 1 to 4,
        // then 5 reads b.
        i = close;
        if (name == "none") {
            keys.emplace_back(std::nullopt);
            continue;
        }
        const auto named = std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                                        [&](const NamedKey& k) { return k.name == name; });
        // An empty {} ends here as well.
        if (named == kNamedKeys.end()) throw std::invalid_argument("key script: unknown key {" + name + "}");
        keys.emplace_back(named->key);
    }
    return keys;
}

}  // namespace bm
