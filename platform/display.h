// The colour graphics screen: 320x200 pixels in four colours with 40x25 text cells, kept as the
// adapter's 16,384-byte interleaved screen memory. That memory is the one source of truth: text,
// sprites, pictures and pixelAt all read and write it, so a picture file is a copy of it.
//
// This class is the pure screen model. It knows nothing of key traps, files or the host; the
// Machine wraps each operation with the trap service and the file access.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bm {

enum class PutMode { Xor, Pset, Preset, Or, And };

// A rectangle of packed pixels kept in 16-bit words (little-endian bytes): word 0 the width in
// bits (pixels x 2), word 1 the height in rows, then the rows top to bottom, four pixels a byte
// (leftmost in the highest two bits), each row padded to a whole byte.
struct ImageArray {
    std::vector<int16_t> words;

    ImageArray() = default;
    explicit ImageArray(size_t wordCount) : words(wordCount, 0) {}

    size_t capacityBytes() const { return words.size() * 2; }
    int widthPixels() const { return words.empty() ? 0 : static_cast<uint16_t>(words[0]) / 2; }
    int height() const { return words.size() < 2 ? 0 : static_cast<uint16_t>(words[1]); }
    // Bytes a rectangle of this size needs: 4 + height x ceil(width x 2 / 8).
    static size_t bytesFor(int width, int height) {
        return 4 + static_cast<size_t>(height) * ((width * 2 + 7) / 8);
    }
    // The image's bytes as the old machine stored them (low byte of each word first).
    uint8_t byteAt(size_t index) const;
    void setByte(size_t index, uint8_t value);
};

class Display {
  public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr int kRows = 25;
    static constexpr int kColumns = 40;
    static constexpr size_t kMemorySize = 16384;
    using Memory = std::array<uint8_t, kMemorySize>;

    Display();

    // Every pixel to colour 0; cursor to row 1, column 1.
    void clearScreen();
    // Background: adapter colour 0..15; palette 0 (green, red, brown) or 1 (cyan, magenta, white).
    void setColor(int background, int palette);
    int background() const { return background_; }
    int palette() const { return palette_; }

    // Moves the text cursor; an argument left out keeps its value. Off the grid: "Illegal function call".
    void locate(std::optional<int> row, std::optional<int> column = {},
                std::optional<bool> cursorVisible = {});
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    bool cursorVisible() const { return cursorVisible_; }

    // Text in code page 437 bytes, with the fit rule, the wrap after column 40 and the scroll of
    // rows 1..24 on a line end or wrap on rows 24 and 25.
    void printText(std::string_view text, bool lineEnd = false);
    void printNumber(int32_t value, bool lineEnd = false);
    void printNumber(float value, bool lineEnd = false);

    void putImage(int x, int y, const ImageArray& image, PutMode mode = PutMode::Xor);
    void getImage(int x1, int y1, int x2, int y2, ImageArray& image) const;
    void drawLine(int x1, int y1, int x2, int y2, int colour = 3);
    void fillBox(int x1, int y1, int x2, int y2, int colour = 3);
    void setPixel(int x, int y, int colour = 3);
    int pixelAt(int x, int y) const;  // -1 off the screen
    void drawCircle(int x, int y, int radius, int colour = 3);
    void paintRegion(int x, int y, int paintColour, int borderColour);

    // Raw screen memory, for picture files and the direct writes some screens make.
    const Memory& memory() const { return memory_; }
    void pokeMemory(size_t offset, uint8_t value);
    // Copies up to 16,384 bytes into screen memory from offset 0.
    void loadMemory(const uint8_t* data, size_t length);

    // Set by every change of pixels or colours; the machine presents a frame when it is set.
    bool dirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }

  private:
    Memory memory_{};
    int background_ = 0;
    int palette_ = 1;
    int row_ = 1;
    int column_ = 1;
    bool cursorVisible_ = false;
    bool dirty_ = true;
    // paintRegion's working room, kept between paints so that a paint neither allocates nor
    // fills more than the rows it reaches.
    std::vector<uint8_t> paintMap_;
    std::bitset<kHeight> paintRows_;
    std::vector<std::pair<int16_t, int16_t>> paintSeeds_;
};

// The 8x8 glyphs of code page 437 (row bytes, top row first, highest bit leftmost).
const std::array<std::array<uint8_t, 8>, 256>& cp437Font();
// The Unicode code point that code page 437 shows for a byte (for text read back from the screen).
char32_t cp437ToUnicode(uint8_t code);
// The code page 437 byte that shows this Unicode character (a letter typed on a host's keyboard),
// or nothing when it has none.
std::optional<uint8_t> unicodeToCp437(char32_t character);
// What a character typed on a host's keyboard types on the old one: its code page 437 byte, or,
// for a Latin letter the screen cannot show ("Ø"), the nearest plain letter ("O"), marked as such;
// nothing for any other character.
struct TypedCharacter {
    std::optional<uint8_t> code;
    bool nearest = false;  // the code is a nearby letter, not the character itself
};
TypedCharacter typedCharacter(char32_t character);
// Appends a code point below U+10000 (all that code page 437 shows) as UTF-8.
void appendUtf8(std::string& out, char32_t cp);
// Reads text cell (row, column) back: the code whose glyph it shows in colour 3 on colour 0,
// ' ' for a blank cell, or nothing when the cell shows anything else.
std::optional<uint8_t> recogniseCell(const Display& display, int row, int column);
// A text row 1..25 read back cell by cell as UTF-8: recognised glyphs as their characters, blank
// cells as spaces, any other cell (a piece of a picture) as `unknown`.
std::string screenRowText(const Display& display, int row, char32_t unknown = U'?');

}  // namespace bm
