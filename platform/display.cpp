#include "platform/display.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace bm {

// ---- Image arrays ---------------------------------------------------------------------------

uint8_t ImageArray::byteAt(size_t index) const {
    if (index >= capacityBytes()) fail(err::kIllegalFunctionCall);
    const auto word = static_cast<uint16_t>(words[index / 2]);
    return static_cast<uint8_t>(index % 2 == 0 ? word & 0xFF : word >> 8);
}

void ImageArray::setByte(size_t index, uint8_t value) {
    if (index >= capacityBytes()) fail(err::kIllegalFunctionCall);
    auto word = static_cast<uint16_t>(words[index / 2]);
    word = index % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                          : static_cast<uint16_t>((word & 0x00FF) | (value << 8));
    words[index / 2] = static_cast<int16_t>(word);
}

namespace {

using Memory = Display::Memory;

// ---- Screen memory layout -------------------------------------------------------------------
// Even pixel rows lie in the first bank at 80 x (y / 2), odd rows in the second bank from 8192;
// each byte holds four pixels, the leftmost in the two highest bits.

constexpr size_t kBankSize = 8192;
constexpr size_t kBytesPerRow = 80;

constexpr std::array<uint16_t, Display::kHeight> kRowOffset = [] {
    std::array<uint16_t, Display::kHeight> offsets{};
    for (size_t y = 0; y < offsets.size(); ++y)
        offsets[y] = static_cast<uint16_t>((y % 2) * kBankSize + kBytesPerRow * (y / 2));
    return offsets;
}();

// A byte of four pixels of one colour.
constexpr std::array<uint8_t, 4> kColourByte = {0x00, 0x55, 0xAA, 0xFF};

bool onScreen(int x, int y) {
    return x >= 0 && x < Display::kWidth && y >= 0 && y < Display::kHeight;
}

void requireColour(int colour) {
    if (colour < 0 || colour > 3) fail(err::kIllegalFunctionCall);
}

int shiftOf(int x) {
    return (3 - (x & 3)) * 2;
}

int readPixel(const Memory& memory, int x, int y) {
    return (memory[kRowOffset[y] + static_cast<size_t>(x >> 2)] >> shiftOf(x)) & 3;
}

void writePixel(Memory& memory, int x, int y, int colour) {
    uint8_t& cell = memory[kRowOffset[y] + static_cast<size_t>(x >> 2)];
    const int shift = shiftOf(x);
    cell = static_cast<uint8_t>((cell & ~(3 << shift)) | (colour << shift));
}

// Pixels x1..x2 (inclusive, on the screen) of row y in one colour.
void fillSpan(Memory& memory, int y, int x1, int x2, int colour) {
    uint8_t* row = memory.data() + kRowOffset[y];
    const int first = x1 >> 2;
    const int last = x2 >> 2;
    const auto headMask = static_cast<uint8_t>(0xFF >> ((x1 & 3) * 2));
    const auto tailMask = static_cast<uint8_t>(0xFF << ((3 - (x2 & 3)) * 2));
    const uint8_t fill = kColourByte[static_cast<size_t>(colour)];
    auto blend = [&](int index, uint8_t mask) {
        row[index] = static_cast<uint8_t>((row[index] & ~mask) | (fill & mask));
    };
    if (first == last) {
        blend(first, headMask & tailMask);
        return;
    }
    blend(first, headMask);
    std::memset(row + first + 1, fill, static_cast<size_t>(last - first - 1));
    blend(last, tailMask);
}

// ---- Text -----------------------------------------------------------------------------------

// A glyph row byte widened to two bits a pixel: each set bit becomes colour 3.
constexpr std::array<uint16_t, 256> kWidenedRow = [] {
    std::array<uint16_t, 256> widened{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        unsigned wide = 0;
        for (unsigned b = 0; b < 8; ++b)
            if (bits & (1u << b)) wide |= 3u << (2 * b);
        widened[bits] = static_cast<uint16_t>(wide);
    }
    return widened;
}();

// A character replaces its whole cell: glyph pixels colour 3, the rest colour 0.
void drawGlyph(Memory& memory, int row, int column, uint8_t code) {
    const auto& glyph = cp437Font()[code];
    const int top = (row - 1) * 8;
    const auto left = static_cast<size_t>((column - 1) * 2);
    for (int line = 0; line < 8; ++line) {
        const uint16_t wide = kWidenedRow[glyph[static_cast<size_t>(line)]];
        uint8_t* cell = memory.data() + kRowOffset[top + line] + left;
        cell[0] = static_cast<uint8_t>(wide >> 8);
        cell[1] = static_cast<uint8_t>(wide & 0xFF);
    }
}

// Rows 1..24 move up one text row (8 pixel rows); row 24 becomes colour 0; row 25 stays.
void scrollTextArea(Memory& memory) {
    constexpr size_t kLinesPerBank = 92;  // pixel rows 0..183 of each parity
    constexpr size_t kTextRowInBank = 4 * kBytesPerRow;
    for (size_t bank = 0; bank < 2; ++bank) {
        uint8_t* base = memory.data() + bank * kBankSize;
        std::memmove(base, base + kTextRowInBank, kLinesPerBank * kBytesPerRow);
        std::memset(base + kLinesPerBank * kBytesPerRow, 0, kTextRowInBank);
    }
}

// ---- Images ---------------------------------------------------------------------------------

template <PutMode Mode, typename Bits>
Bits combine(Bits screen, Bits image, Bits mask) {
    if constexpr (Mode == PutMode::Xor) return static_cast<Bits>(screen ^ (image & mask));
    if constexpr (Mode == PutMode::Or) return static_cast<Bits>(screen | (image & mask));
    if constexpr (Mode == PutMode::And) return static_cast<Bits>(screen & (image | ~mask));
    if constexpr (Mode == PutMode::Pset) return static_cast<Bits>((screen & ~mask) | (image & mask));
    // PRESET draws 3 - pixel, which on two bits is the inverted pixel.
    return static_cast<Bits>((screen & ~mask) | (~image & mask));
}

// The whole screen bytes between the two partial ends of a row, eight at a time: the modes are
// bitwise, so they work on a 64-bit word as on a byte.
template <PutMode Mode>
void combineWholeBytes(uint8_t* screen, const uint8_t* image, int count) {
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        uint64_t s = 0;
        uint64_t i = 0;
        std::memcpy(&s, screen + k, 8);
        std::memcpy(&i, image + k, 8);
        s = combine<Mode>(s, i, ~uint64_t{0});
        std::memcpy(screen + k, &s, 8);
    }
    for (; k < count; ++k) screen[k] = combine<Mode>(screen[k], image[k], uint8_t{0xFF});
}

// The whole bytes where the image starts inside a screen byte: each screen byte takes the low
// bits of one image byte and the high bits of the next.
template <PutMode Mode>
void combineShiftedBytes(uint8_t* screen, const uint8_t* image, int count, int shift) {
    for (int k = 0; k < count; ++k) {
        const auto bits = static_cast<uint8_t>(((unsigned{image[k]} << 8) | image[k + 1]) >> shift);
        screen[k] = combine<Mode>(screen[k], bits, uint8_t{0xFF});
    }
}

struct ImageRect {
    int x, y, width, height;
};

// Draws packed image rows (stride bytes each) at any pixel position: each screen byte takes the
// image bits that fall on it, with the partial bytes at both ends masked.
template <PutMode Mode>
void putRows(Memory& memory, const ImageRect& r, const uint8_t* rows, size_t stride) {
    const int shift = (r.x & 3) * 2;
    const int first = r.x >> 2;
    const int last = (r.x + r.width - 1) >> 2;
    const int count = last - first + 1;  // stride or stride + 1 screen bytes
    const auto headMask = static_cast<uint8_t>(0xFF >> shift);
    const auto tailMask = static_cast<uint8_t>(0xFF << ((3 - ((r.x + r.width - 1) & 3)) * 2));
    for (int line = 0; line < r.height; ++line) {
        uint8_t* screen = memory.data() + kRowOffset[r.y + line] + first;
        const uint8_t* source = rows + static_cast<size_t>(line) * stride;
        auto bitsAt = [&](int k) {
            const unsigned previous = k > 0 ? source[k - 1] : 0u;
            const unsigned current = static_cast<size_t>(k) < stride ? source[k] : 0u;
            return static_cast<uint8_t>(((previous << 8) | current) >> shift);
        };
        if (count == 1) {
            screen[0] = combine<Mode>(screen[0], bitsAt(0), static_cast<uint8_t>(headMask & tailMask));
            continue;
        }
        screen[0] = combine<Mode>(screen[0], bitsAt(0), headMask);
        if (shift == 0)
            combineWholeBytes<Mode>(screen + 1, source + 1, count - 2);
        else
            combineShiftedBytes<Mode>(screen + 1, source, count - 2, shift);
        screen[count - 1] = combine<Mode>(screen[count - 1], bitsAt(count - 1), tailMask);
    }
}

void putImageRows(Memory& memory, const ImageRect& r, const uint8_t* rows, size_t stride, PutMode mode) {
    switch (mode) {
        case PutMode::Xor:
            return putRows<PutMode::Xor>(memory, r, rows, stride);
        case PutMode::Pset:
            return putRows<PutMode::Pset>(memory, r, rows, stride);
        case PutMode::Preset:
            return putRows<PutMode::Preset>(memory, r, rows, stride);
        case PutMode::Or:
            return putRows<PutMode::Or>(memory, r, rows, stride);
        case PutMode::And:
            return putRows<PutMode::And>(memory, r, rows, stride);
    }
}

// The image's bytes in the old machine's order. On a little-endian host the words already are
// that order; elsewhere they are copied out once.
const uint8_t* imageBytes(const ImageArray& image, std::vector<uint8_t>& scratch) {
    if constexpr (std::endian::native == std::endian::little) {
        return reinterpret_cast<const uint8_t*>(image.words.data());
    } else {
        scratch.resize(image.capacityBytes());
        for (size_t i = 0; i < scratch.size(); ++i) scratch[i] = image.byteAt(i);
        return scratch.data();
    }
}

// One row of the screen from pixel x on, packed as image bytes (the last byte padded with 0).
void readRow(const Memory& memory, int x, int y, int width, uint8_t* out) {
    const uint8_t* row = memory.data() + kRowOffset[y];
    const int shift = (x & 3) * 2;
    const int first = x >> 2;
    const int count = (width + 3) / 4;
    if (shift == 0) {
        std::memcpy(out, row + first, static_cast<size_t>(count));
    } else {
        for (int k = 0; k < count; ++k) {
            const int index = first + k;
            const unsigned next = index + 1 < static_cast<int>(kBytesPerRow) ? row[index + 1] : 0u;
            out[k] = static_cast<uint8_t>((((static_cast<unsigned>(row[index]) << 8) | next) << shift) >> 8);
        }
    }
    const int lastPixels = width - (count - 1) * 4;
    out[count - 1] &= static_cast<uint8_t>(0xFF << ((4 - lastPixels) * 2));
}

// ---- Circles and paint ----------------------------------------------------------------------

// Rounds to the nearest whole pixel, halves down, so that a vertical radius of 2.5 keeps the
// circle lower than wide.
int nearestPixel(double v) {
    return static_cast<int>(std::ceil(v - 0.5));
}

// One byte a pixel, row by row: 1 where the pixel has the border colour. Each screen byte
// expands through a table of its four pixels.
// For each border colour and screen byte, which of its four pixels are that colour (1) or not (0).
constexpr auto kBorderPixels = [] {
    std::array<std::array<std::array<uint8_t, 4>, 256>, 4> table{};
    for (size_t colour = 0; colour < 4; ++colour)
        for (size_t v = 0; v < 256; ++v)
            for (size_t p = 0; p < 4; ++p) table[colour][v][p] = ((v >> (6 - 2 * p)) & 3) == colour;
    return table;
}();

// One row of the paint's map: 1 for every pixel of the border colour.
void borderRow(const Memory& memory, int y, int borderColour, uint8_t* out) {
    const auto& expanded = kBorderPixels[static_cast<size_t>(borderColour)];
    const uint8_t* row = memory.data() + kRowOffset[y];
    for (size_t b = 0; b < kBytesPerRow; ++b, out += 4) std::memcpy(out, expanded[row[b]].data(), 4);
}

// The first closed pixel of a row from x on, or end when there is none before it; open runs
// are skipped eight pixels at a time.
int nextClosed(const uint8_t* row, int x, int end) {
    for (uint64_t eight = 0; x + 8 <= end; x += 8) {
        std::memcpy(&eight, row + x, 8);
        if (eight) break;
    }
    while (x < end && !row[x]) ++x;
    return x;
}

// A seed for the first pixel of each open run of pixels left..right of a row.
void seedOpenRuns(const uint8_t* row, int left, int right, int y,
                  std::vector<std::pair<int16_t, int16_t>>& seeds) {
    for (int x = left; x <= right;) {
        const void* open = std::memchr(row + x, 0, static_cast<size_t>(right - x + 1));
        if (!open) return;
        x = static_cast<int>(static_cast<const uint8_t*>(open) - row);
        seeds.emplace_back(static_cast<int16_t>(x), static_cast<int16_t>(y));
        x = nextClosed(row, x, right + 1);
    }
}

}  // namespace

// ---- The display ----------------------------------------------------------------------------

Display::Display() = default;

void Display::clearScreen() {
    memory_.fill(0);
    row_ = 1;
    column_ = 1;
    dirty_ = true;
}

void Display::setColor(int background, int palette) {
    if (background < 0 || background > 15 || palette < 0 || palette > 1) fail(err::kIllegalFunctionCall);
    background_ = background;
    palette_ = palette;
    dirty_ = true;
}

void Display::locate(std::optional<int> row, std::optional<int> column, std::optional<bool> cursorVisible) {
    const int newRow = row.value_or(row_);
    const int newColumn = column.value_or(column_);
    if (newRow < 1 || newRow > kRows || newColumn < 1 || newColumn > kColumns)
        fail(err::kIllegalFunctionCall);
    // A visible cursor that moves, appears or disappears changes what the screen shows.
    if (cursorVisible_ || cursorVisible.value_or(false)) dirty_ = true;
    row_ = newRow;
    column_ = newColumn;
    if (cursorVisible) cursorVisible_ = *cursorVisible;
}

void Display::printText(std::string_view text, bool lineEnd) {
    // A line end on rows 24 and 25 scrolls the text area and stays on row 24.
    auto lineFeed = [this] {
        if (row_ >= kRows - 1) {
            scrollTextArea(memory_);
            row_ = kRows - 1;
        } else {
            ++row_;
        }
        column_ = 1;
    };
    const auto room = static_cast<size_t>(kColumns - column_ + 1);
    if (column_ != 1 && text.size() > room) lineFeed();
    for (const char c : text) {
        drawGlyph(memory_, row_, column_, static_cast<uint8_t>(c));
        if (++column_ > kColumns) lineFeed();
    }
    if (lineEnd) lineFeed();
    dirty_ = true;
}

void Display::printNumber(int32_t value, bool lineEnd) {
    printText(formatNumber(value), lineEnd);
}

void Display::printNumber(float value, bool lineEnd) {
    printText(formatNumber(value), lineEnd);
}

void Display::putImage(int x, int y, const ImageArray& image, PutMode mode) {
    if (image.words.size() < 2) fail(err::kIllegalFunctionCall);
    const int width = image.widthPixels();
    const int height = image.height();
    if (ImageArray::bytesFor(width, height) > image.capacityBytes()) fail(err::kIllegalFunctionCall);
    if (x < 0 || y < 0 || x + width > kWidth || y + height > kHeight) fail(err::kIllegalFunctionCall);
    if (width == 0 || height == 0) return;
    std::vector<uint8_t> scratch;
    const uint8_t* bytes = imageBytes(image, scratch);
    putImageRows(memory_, {x, y, width, height}, bytes + 4, static_cast<size_t>((width + 3) / 4), mode);
    dirty_ = true;
}

void Display::getImage(int x1, int y1, int x2, int y2, ImageArray& image) const {
    if (!onScreen(x1, y1) || !onScreen(x2, y2)) fail(err::kIllegalFunctionCall);
    const int x = std::min(x1, x2);
    const int y = std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1;
    const int height = std::abs(y2 - y1) + 1;
    if (ImageArray::bytesFor(width, height) > image.capacityBytes()) fail(err::kIllegalFunctionCall);
    image.words[0] = static_cast<int16_t>(width * 2);
    image.words[1] = static_cast<int16_t>(height);
    const auto stride = static_cast<size_t>((width + 3) / 4);
    if constexpr (std::endian::native == std::endian::little) {
        // The words hold the image's bytes in the old machine's order: the rows go straight in.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(image.words.data()) + 4;
        for (int line = 0; line < height; ++line)
            readRow(memory_, x, y + line, width, bytes + static_cast<size_t>(line) * stride);
    } else {
        std::array<uint8_t, kBytesPerRow> row{};
        for (int line = 0; line < height; ++line) {
            readRow(memory_, x, y + line, width, row.data());
            const size_t base = 4 + static_cast<size_t>(line) * stride;
            for (size_t k = 0; k < stride; ++k) image.setByte(base + k, row[k]);
        }
    }
}

void Display::drawLine(int x1, int y1, int x2, int y2, int colour) {
    requireColour(colour);
    // The same pixels whichever end is named first: the line is always stepped from its left end
    // (a vertical one from its top), so a point exactly between two pixels goes the same way.
    if (x1 > x2 || (x1 == x2 && y1 > y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (int x = x1, y = y1;;) {
        if (onScreen(x, y)) writePixel(memory_, x, y, colour);
        if (x == x2 && y == y2) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
    dirty_ = true;
}

void Display::fillBox(int x1, int y1, int x2, int y2, int colour) {
    requireColour(colour);
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kHeight - 1);
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; ++y) fillSpan(memory_, y, left, right, colour);
    dirty_ = true;
}

void Display::setPixel(int x, int y, int colour) {
    requireColour(colour);
    if (!onScreen(x, y)) return;
    writePixel(memory_, x, y, colour);
    dirty_ = true;
}

int Display::pixelAt(int x, int y) const {
    return onScreen(x, y) ? readPixel(memory_, x, y) : -1;
}

// The outline of an ellipse with horizontal radius r and vertical radius 5/6 r, the screen's
// aspect. It is traced once along x and once along y, so that the steep and the flat parts both
// come out without gaps.
void Display::drawCircle(int x, int y, int radius, int colour) {
    requireColour(colour);
    if (radius < 0) return;
    auto plot4 = [&](int dx, int dy) {
        for (const auto& [px, py] :
             {std::pair{x + dx, y + dy}, {x - dx, y + dy}, {x + dx, y - dy}, {x - dx, y - dy}})
            if (onScreen(px, py)) writePixel(memory_, px, py, colour);
    };
    dirty_ = true;
    if (radius == 0) {
        plot4(0, 0);
        return;
    }
    const double rx = radius;
    const double ry = radius * 5.0 / 6.0;
    for (int dx = 0; dx <= radius; ++dx) {
        const double t = 1.0 - (dx / rx) * (dx / rx);
        plot4(dx, nearestPixel(ry * std::sqrt(std::max(t, 0.0))));
    }
    const int yExtent = nearestPixel(ry);
    for (int dy = 0; dy <= yExtent; ++dy) {
        const double t = 1.0 - (dy / ry) * (dy / ry);
        plot4(t > 0.0 ? nearestPixel(rx * std::sqrt(t)) : 0, dy);
    }
}

// A scan-line flood fill: each seed grows to the whole run of its row between closed pixels,
// and the rows above and below get one seed for each open run beside it. A pixel is closed when
// it has the border colour or the paint has reached it, so the fill passes through pixels that
// already have the paint colour and still ends.
void Display::paintRegion(int x, int y, int paintColour, int borderColour) {
    requireColour(paintColour);
    requireColour(borderColour);
    if (!onScreen(x, y)) return;
    // The map of closed pixels (the border's, and those already painted) is made once for the
    // display and filled only over the rows the paint reaches.
    if (paintMap_.empty()) paintMap_.resize(static_cast<size_t>(kWidth * kHeight));
    paintRows_.reset();
    auto closedRow = [&](int rowY) {
        uint8_t* row = paintMap_.data() + rowY * kWidth;
        if (!paintRows_.test(static_cast<size_t>(rowY))) {
            borderRow(memory_, rowY, borderColour, row);
            paintRows_.set(static_cast<size_t>(rowY));
        }
        return row;
    };
    std::vector<std::pair<int16_t, int16_t>>& seeds = paintSeeds_;
    seeds.assign(1, {static_cast<int16_t>(x), static_cast<int16_t>(y)});
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        uint8_t* row = closedRow(sy);
        if (row[sx]) continue;
        int left = sx;
        while (left > 0 && !row[left - 1]) --left;
        const int right = nextClosed(row, sx, kWidth) - 1;
        std::memset(row + left, 1, static_cast<size_t>(right - left + 1));
        fillSpan(memory_, sy, left, right, paintColour);
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny >= 0 && ny < kHeight) seedOpenRuns(closedRow(ny), left, right, ny, seeds);
        }
    }
    dirty_ = true;
}

// The adapter's 16 KB repeat through the 32 KB window from segment 0xB800, so an offset past
// the end writes the byte it repeats.
void Display::pokeMemory(size_t offset, uint8_t value) {
    memory_[offset % kMemorySize] = value;
    dirty_ = true;
}

void Display::loadMemory(const uint8_t* data, size_t length) {
    // A picture without data (a file of its header alone, or less) leaves the memory as it is.
    if (length > 0) std::memcpy(memory_.data(), data, std::min(length, kMemorySize));
    dirty_ = true;
}

}  // namespace bm
