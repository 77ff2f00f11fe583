// Build-time converter: reads the 8x8 console font of the Debian system (a PSF file, gzip
// compressed, with a Unicode table) and writes the C++ source of the 256 glyphs of code page 437,
// which the display draws its text with.
//
//   brinemark_fontgen <font.psf.gz> <output.cpp>
//
// Each code takes the glyph the font gives its Unicode character, or one drawn here where the
// font has none of its own.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/fontgen/box_drawing.h"
#include "platform/code_page_437.h"

namespace {

using Glyph = std::array<uint8_t, 8>;

struct Font {
    std::vector<Glyph> glyphs;
    std::map<char32_t, size_t> byCodePoint;
};

std::vector<uint8_t> readCompressed(const std::string& path) {
    const std::string command = "gzip -dc '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::vector<uint8_t> data;
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) data.insert(data.end(), buffer, buffer + n);
    if (pclose(pipe) != 0) return {};
    return data;
}

// PSF version 1: magic 36 04, mode byte (bit 0: 512 glyphs, bit 1: Unicode table), glyph height;
// then the glyphs, then for each glyph its code points as 16-bit words ending in FFFF (FFFE starts
// the combining sequences, which the display has no use for).
std::optional<Font> parsePsf1(const std::vector<uint8_t>& data) {
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != 8) return std::nullopt;
    const size_t count = (data[2] & 1) ? 512 : 256;
    if (!(data[2] & 2) || data.size() < 4 + count * 8) return std::nullopt;
    Font font;
    for (size_t i = 0; i < count; ++i) {
        Glyph g{};
        for (size_t r = 0; r < 8; ++r) g[r] = data[4 + i * 8 + r];
        font.glyphs.push_back(g);
    }
    size_t pos = 4 + count * 8;
    for (size_t i = 0; i < count && pos + 1 < data.size(); ++i) {
        bool sequences = false;
        for (; pos + 1 < data.size(); pos += 2) {
            const char32_t word = static_cast<char32_t>(data[pos] | (data[pos + 1] << 8));
            if (word == 0xFFFF) break;
            if (word == 0xFFFE) sequences = true;
            if (!sequences) font.byCodePoint.emplace(word, i);
        }
        pos += 2;
    }
    return font;
}

// Glyphs drawn here, in place of the font's: characters the font lacks, and characters the font
// shows with another character's glyph (its arrows stand for the triangles, and most Greek
// letters are other signs or box corners), which the screen must tell apart. The font also draws the double
// box lines as single ones; those are drawn in box_drawing.cpp.
constexpr std::array<std::pair<char32_t, Glyph>, 21> kDrawnGlyphs = {{
    {0x25BA, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // black right-pointing pointer
    {0x25C4, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // black left-pointing pointer
    {0x25B2, {0x00, 0x10, 0x38, 0x38, 0x7C, 0x7C, 0xFE, 0x00}},  // black up-pointing triangle
    {0x25BC, {0x00, 0xFE, 0x7C, 0x7C, 0x38, 0x38, 0x10, 0x00}},  // black down-pointing triangle
    {0x20A7, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // peseta sign
    {0x2310, {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not sign
    {0x03B1, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},  // alpha
    {0x03C0, {0x00, 0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}},  // pi
    {0x03C3, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},  // small sigma
    {0x03C4, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},  // tau
    {0x03B4, {0x3C, 0x60, 0x30, 0x7C, 0xC6, 0xC6, 0x7C, 0x00}},  // delta
    {0x03B5, {0x3C, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x3C, 0x00}},  // epsilon
    {0x0393, {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // capital gamma
    {0x03A3, {0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00}},  // capital sigma
    {0x03A6, {0x7E, 0x18, 0x3C, 0x66, 0x66, 0x3C, 0x18, 0x7E}},  // capital phi
    {0x0398, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // capital theta
    {0x03A9, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // capital omega
    {0x03C6, {0x06, 0x0C, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0}},  // small phi
    {0x221E, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // infinity
    {0x2229, {0x00, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0x00, 0x00}},  // intersection
    {0x2261, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // identical to
}};

std::optional<Glyph> glyphFor(const Font& font, char32_t cp) {
    if (cp == 0) return Glyph{};
    for (const auto& [drawn, glyph] : kDrawnGlyphs)
        if (drawn == cp) return glyph;
    if (const auto box = bm::fontgen::doubleBoxGlyph(cp)) return *box;
    if (const auto it = font.byCodePoint.find(cp); it != font.byCodePoint.end())
        return font.glyphs[it->second];
    return std::nullopt;
}

bool writeSource(const std::string& path, const std::array<Glyph, 256>& glyphs) {
    std::ofstream out(path);
    out << "// Generated at build time by brinemark_fontgen from the console font of the system.\n"
           "#include \"platform/display.h\"\n\nnamespace bm {\n\n"
           "const std::array<std::array<uint8_t, 8>, 256>& cp437Font() {\n"
           "    static constexpr std::array<std::array<uint8_t, 8>, 256> kFont = {{\n";
    char line[96];
    for (size_t code = 0; code < 256; ++code) {
        const Glyph& g = glyphs[code];
        std::snprintf(line, sizeof line,
                      "        {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X},  // %02zX\n",
                      g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], code);
        out << line;
    }
    out << "    }};\n    return kFont;\n}\n\n}  // namespace bm\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: brinemark_fontgen <font.psf.gz> <output.cpp>\n";
        return 2;
    }
    const auto font = parsePsf1(readCompressed(argv[1]));
    if (!font) {
        std::cerr << "brinemark_fontgen: " << argv[1] << " is not an 8x8 PSF font with a Unicode table\n";
        return 1;
    }
    std::array<Glyph, 256> glyphs{};
    bool complete = true;
    for (size_t code = 0; code < 256; ++code) {
        const auto glyph = glyphFor(*font, bm::kCp437Unicode[code]);
        if (!glyph) {
            std::cerr << "brinemark_fontgen: no glyph for code " << code << " (U+" << std::hex
                      << static_cast<uint32_t>(bm::kCp437Unicode[code]) << std::dec << ")\n";
            complete = false;
            continue;
        }
        glyphs[code] = *glyph;
    }
    if (!complete) return 1;
    return writeSource(argv[2], glyphs) ? 0 : 1;
}
