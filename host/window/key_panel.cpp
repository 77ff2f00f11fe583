/*
 * Lays out, paints and steers an on-screen keyboard from one fixed table of rows. KeyPanel::move
 * changes the highlighted row and column, press turns that position into a KeyEvent or flips the
 * capitals, and draw paints the same rows into a pixel buffer with the highlight and capitals as
 * they stand. Moving between rows and drawing share keyLeft and keyWidth, so the highlight goes to
 * the key that is seen above or below. Measures are kept at scale 1 and multiplied only when
 * pixels are written or sizes given out; placement picks the scale, and draw at that scale gives a
 * picture of the rectangle's size.
 */
#include "host/window/key_panel.h"

#include <algorithm>
#include <array>

namespace bm {

namespace {

constexpr KeyEvent character(char c) {
    return KeyEvent{static_cast<uint8_t>(c), 0};
}
// With both fields zero it differs from F1 and F2, which have a scan code, and from the typing
// keys, which have a character. press and draw know the Caps key by this pair alone, so another
// key with two zeros would act as Caps too.
constexpr KeyEvent kCaps{0, 0};  // types nothing: it switches the capitals

// The rows, as the page's pad panel has them (PAD_ROWS in host/web/page/gamepad.js).
constexpr std::array<PanelKey, 11> kDigits = {{{"1", character('1'), 1},
                                               {"2", character('2'), 1},
                                               {"3", character('3'), 1},
                                               {"4", character('4'), 1},
                                               {"5", character('5'), 1},
                                               {"6", character('6'), 1},
                                               {"7", character('7'), 1},
                                               {"8", character('8'), 1},
                                               {"9", character('9'), 1},
                                               {"0", character('0'), 1},
                                               {"Esc", KeyEvent{27, 0}, 2}}};
constexpr std::array<PanelKey, 11> kTopLetters = {{{"q", character('q'), 1},
                                                   {"w", character('w'), 1},
                                                   {"e", character('e'), 1},
                                                   {"r", character('r'), 1},
                                                   {"t", character('t'), 1},
                                                   {"y", character('y'), 1},
                                                   {"u", character('u'), 1},
                                                   {"i", character('i'), 1},
                                                   {"o", character('o'), 1},
                                                   {"p", character('p'), 1},
                                                   {"F1", KeyEvent{0, scan::kF1}, 2}}};
constexpr std::array<PanelKey, 11> kMiddleLetters = {{{"a", character('a'), 1},
                                                      {"s", character('s'), 1},
                                                      {"d", character('d'), 1},
                                                      {"f", character('f'), 1},
                                                      {"g", character('g'), 1},
                                                      {"h", character('h'), 1},
                                                      {"j", character('j'), 1},
                                                      {"k", character('k'), 1},
                                                      {"l", character('l'), 1},
                                                      {"-", character('-'), 1},
                                                      {"F2", KeyEvent{0, scan::kF2}, 2}}};
// Widths add up to 12 units here as in the other rows (2 + 7 + 1 + 2), which keeps the right edges
// in line. Caps takes two units, so z stands exactly under d.
constexpr std::array<PanelKey, 10> kBottomLetters = {{{"Caps", kCaps, 2},
                                                      {"z", character('z'), 1},
                                                      {"x", character('x'), 1},
                                                      {"c", character('c'), 1},
                                                      {"v", character('v'), 1},
                                                      {"b", character('b'), 1},
                                                      {"n", character('n'), 1},
                                                      {"m", character('m'), 1},
                                                      {".", character('.'), 1},
                                                      {"Back", KeyEvent{8, 0}, 2}}};
// Eight units and four: at scale 1 Space is 143 pixels wide and Enter 71.
constexpr std::array<PanelKey, 2> kSpaceRow = {{{"Space", character(' '), 8}, {"Enter", KeyEvent{13, 0}, 4}}};
// Spans onto the constant arrays above, so rows may differ in length and nothing is copied. The
// order is top to bottom, and row_ indexes it.
constexpr std::array<std::span<const PanelKey>, 5> kRows = {
    {kDigits, kTopLetters, kMiddleLetters, kBottomLetters, kSpaceRow}};

// The panel's measures at scale 1, in pixels.
constexpr int kUnit = 17;  // a letter's key
constexpr int kKeyHeight = 12;
constexpr int kGap = 1;
constexpr int kBorder = 2;
// Each row's units must add up to this; a longer row would be drawn past the panel's right edge.
constexpr int kUnitsWide = 12;
// 4 + 12 * 17 + 11 * 1 = 219 pixels.
constexpr int kPanelWidth = 2 * kBorder + kUnitsWide * kUnit + (kUnitsWide - 1) * kGap;
// 4 + 5 * 12 + 4 * 1 = 68 pixels. The 5 and the 4 are the rows and the gaps between them, and must
// change with kRows.
constexpr int kPanelHeight = 2 * kBorder + 5 * kKeyHeight + 4 * kGap;

// Alpha 0xE0 lets a little of the picture through the border and gaps once blended; the keys and
// letters have alpha 0xFF and cover it.
constexpr uint32_t kBackground = 0xE0101820;
constexpr uint32_t kFace = 0xFF343C4C;
constexpr uint32_t kCapsOn = 0xFF2A5A7A;
constexpr uint32_t kHighlight = 0xFFF0C040;
constexpr uint32_t kLetter = 0xFFECECEC;
constexpr uint32_t kLetterOnHighlight = 0xFF101010;

// The panel's lettering: five columns by eight rows, the last for the tails of g, j, p, q and y.
struct Glyph {
    char c;
    std::array<const char*, 8> rows;  // '#' inked; a missing row is blank
};
// The size must match the entries: with a larger one the array would end in empty glyphs, and
// glyphOf would fall back to one of those instead of '?'.
constexpr std::array<Glyph, 66> kGlyphs = {{
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}},
    {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    {'-', {".....", ".....", ".....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {' ', {}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
}};
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 8;

const Glyph& glyphOf(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return g;
    // A character without a glyph is drawn as '?', which therefore has to stay last in the table.
    return kGlyphs.back();
}

bool isLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// Only a to z change, so digits, '-' and '.' are the same with Caps on. 'q' is 113, and 113 - 97 +
// 65 gives 81, 'Q'.
char withCaps(char c, bool caps) {
    return caps && isLetter(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// Where a key of a row stands, in pixels at scale 1 from the panel's left edge.
int keyLeft(std::span<const PanelKey> row, int index) {
    int units = 0;
    for (int i = 0; i < index; ++i) units += row[static_cast<size_t>(i)].units;
    // Each unit before the key brings its own gap. Enter follows the 8 units of Space, so it
    // starts at 2 + 8 * 18 = 146.
    return kBorder + units * (kUnit + kGap);
}

int keyWidth(const PanelKey& key) {
    // A wide key also covers the gaps between the units it spans, so it ends level with single
    // keys in other rows: two units make 2 * 17 + 1 = 35 pixels.
    return key.units * kUnit + (key.units - 1) * kGap;
}

// Paints into a picture it refers to but does not own; the picture must outlive it and have its
// pixels allocated first.
struct Canvas {
    PanelPicture& picture;
    int scale;

    // Takes scale 1 measures and overwrites pixels without blending. Nothing is clipped, so the
    // rectangle must lie within the panel. At scale 2, fill(2, 2, 17, 12) writes rows 4 to 27, 34
    // pixels each from column 4.
    void fill(int x, int y, int w, int h, uint32_t colour) {
        for (int row = y * scale; row < (y + h) * scale; ++row)
            std::fill_n(picture.argb.begin() + static_cast<ptrdiff_t>(row) * picture.width + x * scale,
                        w * scale, colour);
    }
    void text(const char* label, bool caps, int x, int y, uint32_t colour) {
        for (int at = 0; label[at] != '\0'; ++at) {
            // Only a label of one character follows Caps, so "Esc" and "Space" keep their
            // spelling. Reading label[1] is within bounds, since the loop runs only when label[0]
            // is not the terminator.
            const Glyph& g = glyphOf(withCaps(label[at], caps && label[1] == '\0'));
            for (int gy = 0; gy < kGlyphHeight; ++gy) {
                const char* line = g.rows[static_cast<size_t>(gy)];
                // Most glyphs list seven rows or fewer, and the rest of the array is null.
                if (line == nullptr) continue;
                for (int gx = 0; gx < kGlyphWidth; ++gx)
                    if (line[gx] == '#') fill(x + at * (kGlyphWidth + 1) + gx, y + gy, 1, 1, colour);
            }
        }
    }
};

int labelWidth(const char* label) {
    int n = 0;
    while (label[n] != '\0') ++n;
    // Each character advances six columns, the last without its blank one: "Caps" is 4 * 6 - 1 =
    // 23 pixels wide, within its key's 35.
    return n * (kGlyphWidth + 1) - 1;
}

}  // namespace

std::span<const std::span<const PanelKey>> panelRows() {
    return kRows;
}

const PanelKey& KeyPanel::highlighted() const {
    // Indexes without a check: row_ and column_ start at 0, and move wraps them to stay within the
    // table.
    return kRows[static_cast<size_t>(row_)][static_cast<size_t>(column_)];
}

void KeyPanel::move(int dx, int dy) {
    const auto rows = static_cast<int>(kRows.size());
    if (dy != 0) {
        // The key of the next row under the middle of this one.
        const auto& from = kRows[static_cast<size_t>(row_)];
        // Measured before row_ changes, as it needs the key being left. From Space it is 2 + 143 /
        // 2 = 73.
        const int middle = keyLeft(from, column_) + keyWidth(from[static_cast<size_t>(column_)]) / 2;
        // The remainder of a negative number is negative in C++, so the row count is added before
        // the second one: up from row 0 gives -1, then 4.
        row_ = ((row_ + dy) % rows + rows) % rows;
        const auto& to = kRows[static_cast<size_t>(row_)];
        column_ = static_cast<int>(to.size()) - 1;
        for (int i = 0; i < static_cast<int>(to.size()); ++i) {
            // The first key whose right edge and gap lie beyond the middle is taken, so a middle
            // that falls in a gap belongs to the key on its left. Up from Space, 73 is not below
            // 38 (Caps) or 56 (z) but is below 74, so x is lit.
            if (middle < keyLeft(to, i) + keyWidth(to[static_cast<size_t>(i)]) + kGap) {
                column_ = i;
                break;
            }
        }
    }
    // Comes after the row change, so a move with both parts wraps by the length of the new row;
    // rows have 2, 10 or 11 keys.
    if (dx != 0) {
        const auto keys = static_cast<int>(kRows[static_cast<size_t>(row_)].size());
        column_ = ((column_ + dx) % keys + keys) % keys;
    }
}

std::optional<KeyEvent> KeyPanel::press() {
    const PanelKey& key = highlighted();
    // Caps flips here and stays on until it is pressed again; typing a letter does not clear it.
    if (key.key.character == 0 && key.key.scanCode == 0) {
        caps_ = !caps_;
        return std::nullopt;
    }
    const char c = static_cast<char>(key.key.character);
    // Only letters are rebuilt with their capital. F1 and F2 have character 0, which is no letter,
    // so they go out with their scan code intact.
    return isLetter(c) ? character(withCaps(c, caps_)) : key.key;
}

PanelPicture KeyPanel::draw(int scale) const {
    PanelPicture picture;
    picture.width = kPanelWidth * scale;
    picture.height = kPanelHeight * scale;
    // Fills everything with the background first; the keys painted over it leave it showing in the
    // border and gaps.
    picture.argb.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height),
                        kBackground);
    Canvas canvas{picture, scale};
    for (int r = 0; r < static_cast<int>(kRows.size()); ++r) {
        const auto& row = kRows[static_cast<size_t>(r)];
        const int y = kBorder + r * (kKeyHeight + kGap);
        for (int i = 0; i < static_cast<int>(row.size()); ++i) {
            const PanelKey& key = row[static_cast<size_t>(i)];
            const bool lit = r == row_ && i == column_;
            const bool capsKey = key.key.character == 0 && key.key.scanCode == 0;
            const int x = keyLeft(row, i);
            const int w = keyWidth(key);
            // The highlight wins over the Caps colour, so while Caps itself is highlighted its
            // face does not show whether the capitals are on.
            canvas.fill(x, y, w, kKeyHeight, lit ? kHighlight : capsKey && caps_ ? kCapsOn : kFace);
            // Centres the label: a single letter, 5 pixels wide in a key of 17, starts 6 in and 2
            // down.
            canvas.text(key.label, caps_, x + (w - labelWidth(key.label)) / 2,
                        y + (kKeyHeight - kGlyphHeight) / 2, lit ? kLetterOnHighlight : kLetter);
        }
    }
    return picture;
}

ViewRect KeyPanel::placement(int windowWidth, int windowHeight, int& scale) const {
    // Whole division rounds down, so the smaller quotient fits both ways. For 1280 by 800, 1152 /
    // 219 and 360 / 68 both give 5. A window too small for scale 1 still gets 1.
    scale = std::max(1, std::min(windowWidth * 9 / 10 / kPanelWidth, windowHeight * 45 / 100 / kPanelHeight));
    const int w = kPanelWidth * scale;
    const int h = kPanelHeight * scale;
    // Leaves two scaled pixels under the panel: at 1280 by 800 it is 1095 by 340, at x 92 and y
    // 450. In a lower window the top is held at 0 and the foot is cut off instead; in a window
    // narrower than 219, x goes negative and both sides overhang.
    return ViewRect{(windowWidth - w) / 2, std::max(0, windowHeight - h - 2 * scale), w, h};
}

}  // namespace bm
