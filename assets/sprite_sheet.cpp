// The sprite sheet: text pixel art, one character a pixel, packed into the image arrays of
// "figures.dat" in the order and sizes the game reads them.
#include <fstream>
#include <sstream>

#include "assets/sources.h"

namespace bm::assets {

namespace {

// The arrays of "figures.dat", in the order the game reads them, with their number of words.
struct Slot {
    std::string_view name;
    size_t words;
};
// readSprites walks this table, so it fixes the order of the result whatever order the source
// draws the sprites in.
constexpr Slot kSlots[] = {{"figure1", 21}, {"figure2", 66},  {"figure3", 51},  {"figure4", 51},
                           {"figure5", 21}, {"figure6", 121}, {"figure7", 121}, {"figure8", 21}};

// Gives 0 to 3, which fits the two bits of a pixel, or -1 for any other character, which
// packSprite turns into an error.
int colourOf(char c) {
    switch (c) {
        case '.':
            return 0;
        case '1':
            return 1;
        case '2':
            return 2;
        case '3':
            return 3;
        default:
            return -1;
    }
}

// Lays out a header of two words, the width in bits and the height, then the rows from byte 4 on
// at two bits a pixel. Words beyond the last row stay as the new image has them.
ImageArray packSprite(const std::string& name, size_t words, const std::vector<std::string>& rows) {
    if (rows.empty()) throw SourceError("sprite " + name + " has no rows");
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    for (const auto& r : rows)
        if (static_cast<int>(r.size()) != width)
            throw SourceError("sprite " + name + ": rows of unequal length");
    const size_t bytes = ImageArray::bytesFor(width, height);
    if (bytes > words * 2)
        throw SourceError("sprite " + name + " (" + std::to_string(width) + " x " + std::to_string(height) +
                          ") needs " + std::to_string(bytes) + " bytes, its array holds " +
                          std::to_string(words * 2));
    ImageArray image(words);
    image.words[0] = static_cast<int16_t>(width * 2);
    image.words[1] = static_cast<int16_t>(height);
    // Each row starts on a byte of its own: 9 pixels take 18 bits, and (18 + 7) / 8 gives 3 bytes.
    const size_t rowBytes = static_cast<size_t>((width * 2 + 7) / 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = colourOf(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
            if (c < 0) throw SourceError("sprite " + name + ": unknown pixel character");
            // Four pixels share a byte, the leftmost in the top bits. With 4 bytes a row, pixel
            // (5, 2) goes to byte 4 + 8 + 1 = 13, shifted by 4.
            const size_t at = 4 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 4);
            const int shift = 6 - 2 * (x % 4);
            // The OR keeps the pixels already packed into the same byte.
            image.setByte(at, static_cast<uint8_t>(image.byteAt(at) | (c << shift)));
        }
    return image;
}

}  // namespace

std::string readSourceText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SourceError("cannot read " + file.string());
    std::ostringstream s;
    // An empty file sets the fail bit of s here, yet str() still returns an empty text.
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> sourceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // The file is read in binary, so a CR LF ending leaves its CR here; kept, it would count
        // as a pixel and hide blank lines from readSprites.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// An empty `current` means that the next line must be a heading; otherwise lines are rows of that
// sprite until a blank one.
std::vector<Sprite> readSprites(const std::filesystem::path& file) {
    std::map<std::string, std::pair<size_t, std::vector<std::string>>> found;
    std::string current;
    for (const auto& line : sourceLines(readSourceText(file))) {
        if (line.empty()) {
            current.clear();
            continue;
        }
        // Skipped without touching `current`, so a note may stand between the rows of a sprite.
        if (line[0] == '#') continue;
        if (current.empty()) {
            std::istringstream head(line);
            size_t words = 0;
            head >> current >> words;
            // A missing or unreadable count leaves words at 0, so it is caught here too.
            if (current.empty() || words == 0) throw SourceError("bad sprite heading: " + line);
            if (found.count(current)) throw SourceError("sprite " + current + " is drawn twice");
            found[current].first = words;
            continue;
        }
        found[current].second.push_back(line);
    }
    std::vector<Sprite> sprites;
    for (const auto& slot : kSlots) {
        const std::string name(slot.name);
        auto it = found.find(name);
        if (it == found.end()) throw SourceError("sprite " + name + " is missing");
        if (it->second.first != slot.words)
            throw SourceError("sprite " + name + " must have " + std::to_string(slot.words) + " words");
        sprites.push_back({name, packSprite(name, slot.words, it->second.second)});
        // What remains after the loop has no slot in the table.
        found.erase(it);
    }
    if (!found.empty()) throw SourceError("unknown sprite " + found.begin()->first);
    return sprites;
}

// The reference points into the caller's vector and is good only as long as that element stays in
// place.
const Sprite& spriteNamed(const std::vector<Sprite>& sprites, std::string_view name) {
    for (const auto& s : sprites)
        if (s.name == name) return s;
    throw SourceError("no sprite " + std::string(name));
}

std::string figuresFileText(const std::vector<Sprite>& sprites) {
    std::string text;
    for (const auto& s : sprites) {
        for (size_t i = 0; i < s.image.words.size(); ++i) {
            text += std::to_string(s.image.words[i]);
            // A line ends after 12 numbers or at the end of a sprite, so each sprite starts a new
            // line: 21 words make lines of 12 and 9.
            text += (i + 1 == s.image.words.size() || i % 12 == 11) ? "\r\n" : ",";
        }
    }
    return text;
}

}  // namespace bm::assets
