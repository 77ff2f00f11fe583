// A stand-in for the display until the platform's own lands: just the drawing the generator uses,
// on the same interleaved screen memory. Built only while platform/display.cpp does not exist.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace bm {

// Keeps a four-colour screen as packed bytes, two bits to a pixel, and draws lines, circles, fills
// and images on it. The shapes and images all reach the memory through setPixel, which drops
// points off the screen, and colours are read back through pixelAt. Both find their bits with
// offsetOf and shiftOf, while clearScreen, pokeMemory and loadMemory work on the raw bytes. An
// image holds 16-bit words, which byteAt and setByte treat as bytes, the low half of each word
// first.
uint8_t ImageArray::byteAt(size_t index) const {
    const auto w = static_cast<uint16_t>(words[index / 2]);
    return static_cast<uint8_t>(index % 2 == 0 ? w & 0xFF : w >> 8);
}

// Replaces one half of a word and keeps the other. The work is done unsigned because the words are
// signed: writing 0x12 at index 1 over 0x0034 gives 0x1234.
void ImageArray::setByte(size_t index, uint8_t value) {
    auto w = static_cast<uint16_t>(words[index / 2]);
    w = index % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | value)
                       : static_cast<uint16_t>((w & 0x00FF) | (value << 8));
    words[index / 2] = static_cast<int16_t>(w);
}

Display::Display() = default;

namespace {
// Even rows fill the memory from 0 and odd rows from 8192, 80 bytes a row with four pixels in
// each. Pixel (5, 3) is in byte 8192 + 80 + 1 = 8273.
size_t offsetOf(int x, int y) {
    return (y % 2 == 0 ? 0 : 8192) + static_cast<size_t>(80 * (y / 2) + x / 4);
}
// The leftmost pixel of a byte sits in its top two bits, so x % 4 = 0 shifts by 6 and x % 4 = 3 by
// 0.
int shiftOf(int x) { return 6 - 2 * (x % 4); }
}  // namespace

void Display::clearScreen() {
    memory_.fill(0);
    row_ = column_ = 1;
}
void Display::setColor(int background, int palette) {
    background_ = background;
    palette_ = palette;
}
void Display::locate(std::optional<int> row, std::optional<int> column, std::optional<bool> visible) {
    if (row) row_ = *row;
    if (column) column_ = *column;
    if (visible) cursorVisible_ = *visible;
}
void Display::printText(std::string_view text, bool) { column_ += static_cast<int>(text.size()); }

void Display::setPixel(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    auto& b = memory_[offsetOf(x, y)];
    // Clears the pixel's two bits before setting them. The colour must be 0 to 3, as higher bits
    // would land in the neighbouring pixels.
    b = static_cast<uint8_t>((b & ~(3 << shiftOf(x))) | (colour << shiftOf(x)));
}
int Display::pixelAt(int x, int y) const {
    // The -1 for points off the screen is what stops paintRegion at the edges.
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return -1;
    return (memory_[offsetOf(x, y)] >> shiftOf(x)) & 3;
}
void Display::fillBox(int x1, int y1, int x2, int y2, int colour) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) setPixel(x, y, colour);
}
void Display::drawLine(int x1, int y1, int x2, int y2, int colour) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int e = dx + dy;
    for (;;) {
        setPixel(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        // Both tests use the error from before either step, so one turn can move in x and y
        // together. From (0, 0) to (3, 1) the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
        const int e2 = 2 * e;
        if (e2 >= dy) { e += dy; x1 += sx; }
        if (e2 <= dx) { e += dx; y1 += sy; }
    }
}
void Display::drawCircle(int cx, int cy, int r, int colour) {
    // Goes round in 720 half-degree steps. The vertical radius is 5/6 of r because the screen's
    // pixels are taller than wide: r = 6 reaches 6 pixels sideways and 5 up or down.
    for (int a = 0; a < 720; ++a) {
        const double t = a * 3.14159265358979 / 360.0;
        setPixel(cx + static_cast<int>(std::lround(r * std::cos(t))),
                 cy + static_cast<int>(std::lround(r * 5.0 / 6.0 * std::sin(t))), colour);
    }
}
void Display::paintRegion(int x, int y, int paint, int border) {
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        const int c = pixelAt(px, py);
        // A pixel can be on the list several times; once painted it is skipped here, which is what
        // ends the loop.
        if (c < 0 || c == border || c == paint) continue;
        setPixel(px, py, paint);
        todo.push_back({px + 1, py});
        todo.push_back({px - 1, py});
        todo.push_back({px, py + 1});
        todo.push_back({px, py - 1});
    }
}
void Display::putImage(int x, int y, const ImageArray& image, PutMode mode) {
    const int w = image.widthPixels(), h = image.height();
    // Each image row starts on a whole byte: 5 pixels need 10 bits and so take 2 bytes. The pixels
    // begin after the first 4 bytes.
    const size_t rowBytes = static_cast<size_t>((w * 2 + 7) / 8);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int v = (image.byteAt(4 + static_cast<size_t>(r) * rowBytes + static_cast<size_t>(c / 4)) >>
                           shiftOf(c)) & 3;
            const int old = pixelAt(x + c, y + r);
            setPixel(x + c, y + r, mode == PutMode::Xor ? (old ^ v) : v);
        }
}
void Display::getImage(int, int, int, int, ImageArray&) const {}
void Display::pokeMemory(size_t offset, uint8_t value) { memory_[offset] = value; }
void Display::loadMemory(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length && i < kMemorySize; ++i) memory_[i] = data[i];
}

void writePictureFile(const std::filesystem::path& path, const uint8_t* memory, size_t length) {
    // The last two of the seven header bytes hold the length, low byte first: 16384 gives 0x00,
    // 0x40.
    std::vector<uint8_t> bytes = {0xFD, 0x00, 0xB8, 0, 0, static_cast<uint8_t>(length & 0xFF),
                                  static_cast<uint8_t>(length >> 8)};
    bytes.insert(bytes.end(), memory, memory + length);
    writeFileAtomically(path, bytes);
}
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) fail(err::kDeviceIoError);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace bm
