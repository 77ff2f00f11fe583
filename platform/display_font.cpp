// Reading the screen back as text: which character of code page 437 a text cell shows.
#include <string_view>
#include <unordered_map>

#include "platform/code_page_437.h"
#include "platform/display.h"

namespace bm {

namespace {

using GlyphKey = uint64_t;

GlyphKey keyOf(const std::array<uint8_t, 8>& rows) {
    GlyphKey key = 0;
    for (const uint8_t row : rows) key = (key << 8) | row;
    return key;
}

// The order in which codes claim a glyph that several of them share: the printable ASCII
// characters first (so a blank cell reads as a space), then the letters and signs above 127,
// then the little pictures, and the blank codes 0 and 255 last.
constexpr std::array<uint8_t, 256> kClaimOrder = [] {
    std::array<uint8_t, 256> order{};
    size_t n = 0;
    for (int c = 32; c <= 126; ++c) order[n++] = static_cast<uint8_t>(c);
    for (int c = 128; c <= 254; ++c) order[n++] = static_cast<uint8_t>(c);
    for (int c = 1; c <= 31; ++c) order[n++] = static_cast<uint8_t>(c);
    order[n++] = 127;
    order[n++] = 255;
    order[n++] = 0;
    return order;
}();

const std::unordered_map<GlyphKey, uint8_t>& glyphCodes() {
    static const std::unordered_map<GlyphKey, uint8_t> codes = [] {
        std::unordered_map<GlyphKey, uint8_t> map;
        for (const uint8_t code : kClaimOrder) map.emplace(keyOf(cp437Font()[code]), code);
        return map;
    }();
    return codes;
}

// One pixel row of a cell as glyph bits, or nothing when a pixel has colour 1 or 2.
std::optional<uint8_t> glyphRow(uint8_t high, uint8_t low) {
    const unsigned wide = (static_cast<unsigned>(high) << 8) | low;
    if (((wide >> 1) ^ wide) & 0x5555u) return std::nullopt;  // a pixel whose two bits differ
    uint8_t bits = 0;
    for (int pixel = 0; pixel < 8; ++pixel)
        bits = static_cast<uint8_t>((bits << 1) | ((wide >> (14 - 2 * pixel)) & 1));
    return bits;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t code) {
    return kCp437Unicode[code];
}

std::optional<uint8_t> unicodeToCp437(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
    for (int code = 1; code < 256; ++code)
        if (code != 0x7F && (code < 0x20 || code > 0x7E) &&
            cp437ToUnicode(static_cast<uint8_t>(code)) == character)
            return static_cast<uint8_t>(code);
    return std::nullopt;
}

namespace {

// The plain letter nearest each Latin letter of U+00C0..U+017F (a space for the two signs there,
// x and the division sign): what a letter the screen cannot show is typed as.
constexpr std::string_view kNearestLatinLetter =
    "AAAAAAACEEEEIIIIDNOOOOO OUUUUYTs"   // U+00C0
    "aaaaaaaceeeeiiiidnooooo ouuuuyty"   // U+00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"   // U+0100
    "GgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"   // U+0120
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSs"   // U+0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // U+0160

}  // namespace

TypedCharacter typedCharacter(char32_t character) {
    if (const auto code = unicodeToCp437(character)) return {code, false};
    if (character >= 0xC0 && character < 0xC0 + kNearestLatinLetter.size()) {
        const char nearest = kNearestLatinLetter[character - 0xC0];
        if (nearest != ' ') return {static_cast<uint8_t>(nearest), true};
    }
    return {std::nullopt, false};
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<uint8_t> recogniseCell(const Display& display, int row, int column) {
    if (row < 1 || row > Display::kRows || column < 1 || column > Display::kColumns) return std::nullopt;
    const auto& memory = display.memory();
    std::array<uint8_t, 8> rows{};
    for (int line = 0; line < 8; ++line) {
        const int y = (row - 1) * 8 + line;
        const size_t offset =
            (y % 2 == 0 ? 0 : 8192) + 80 * static_cast<size_t>(y / 2) + static_cast<size_t>((column - 1) * 2);
        const auto bits = glyphRow(memory[offset], memory[offset + 1]);
        if (!bits) return std::nullopt;
        rows[static_cast<size_t>(line)] = *bits;
    }
    const GlyphKey key = keyOf(rows);
    if (key == 0) return static_cast<uint8_t>(' ');
    const auto& codes = glyphCodes();
    const auto it = codes.find(key);
    if (it == codes.end()) return std::nullopt;
    return it->second;
}

std::string screenRowText(const Display& display, int row, char32_t unknown) {
    std::string text;
    for (int column = 1; column <= Display::kColumns; ++column) {
        const auto code = recogniseCell(display, row, column);
        const char32_t cp = code ? cp437ToUnicode(*code) : unknown;
        appendUtf8(text, cp == 0 ? U' ' : cp);
    }
    return text;
}

}  // namespace bm
