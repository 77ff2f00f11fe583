#include "assets/fontgen/box_drawing.h"

namespace bm::fontgen {

namespace {

// The kind of line on each arm: 0 none, 1 single, 2 double.
struct Arms {
    int up, down, left, right;
};

// U+2550 to U+256C in order.
constexpr std::array<Arms, 29> kDoubleBoxArms = {{
    {0, 0, 2, 2}, {2, 2, 0, 0}, {0, 1, 0, 2}, {0, 2, 0, 1}, {0, 2, 0, 2}, {0, 1, 2, 0},  // ═ ║ ╒ ╓ ╔ ╕
    {0, 2, 1, 0}, {0, 2, 2, 0}, {1, 0, 0, 2}, {2, 0, 0, 1}, {2, 0, 0, 2}, {1, 0, 2, 0},  // ╖ ╗ ╘ ╙ ╚ ╛
    {2, 0, 1, 0}, {2, 0, 2, 0}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 2, 0, 2}, {1, 1, 2, 0},  // ╜ ╝ ╞ ╟ ╠ ╡
    {2, 2, 1, 0}, {2, 2, 2, 0}, {0, 1, 2, 2}, {0, 2, 1, 1}, {0, 2, 2, 2}, {1, 0, 2, 2},  // ╢ ╣ ╤ ╥ ╦ ╧
    {2, 0, 1, 1}, {2, 0, 2, 2}, {1, 1, 2, 2}, {2, 2, 1, 1}, {2, 2, 2, 2},  // ╨ ╩ ╪ ╫ ╬
}};

class Canvas {
  public:
    void fill(int row1, int row2, int column1, int column2) {
        for (int r = row1; r <= row2; ++r)
            for (int c = column1; c <= column2; ++c) pixels_[r][c] = true;
    }
    bool at(int row, int column) const { return pixels_[row][column]; }
    std::array<uint8_t, 8> glyph() const {
        std::array<uint8_t, 8> rows{};
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (pixels_[r][c]) rows[r] = static_cast<uint8_t>(rows[r] | (0x80 >> c));
        return rows;
    }

  private:
    bool pixels_[8][8] = {};
};

// A single vertical line meeting a double horizontal one (╡ ╪ ╤ ...).
Canvas singleAcrossDouble(const Arms& a) {
    Canvas c;
    const bool through = a.left && a.right;
    for (const int row : {3, 5}) {
        if (through)
            c.fill(row, row, 0, 7);
        else if (a.left)
            c.fill(row, row, 0, 4);
        else
            c.fill(row, row, 3, 7);
    }
    // The vertical runs through when it goes both ways; it stops at the near line of a horizontal
    // line that runs through, and reaches the far line of one that ends at it.
    const bool both = a.up && a.down;
    if (a.up) c.fill(0, both ? 7 : through ? 3 : 5, 3, 4);
    if (a.down) c.fill(both ? 0 : through ? 5 : 3, 7, 3, 4);
    return c;
}

// A single horizontal line meeting a double vertical one (╢ ╫ ╥ ...).
Canvas doubleAcrossSingle(const Arms& a) {
    Canvas c;
    const bool through = a.up && a.down;
    for (const int column : {1, 5}) {
        if (through)
            c.fill(0, 7, column, column + 1);
        else if (a.up)
            c.fill(0, 4, column, column + 1);
        else
            c.fill(4, 7, column, column + 1);
    }
    const bool both = a.left && a.right;
    if (a.left) c.fill(4, 4, 0, both ? 7 : through ? 2 : 6);
    if (a.right) c.fill(4, 4, both ? 0 : through ? 5 : 1, 7);
    return c;
}

// Double lines both ways: the lines are the walls of pipes whose insides are the gaps between
// them (columns 3-4 going up and down, row 4 going left and right); a pixel is wall when it is
// not inside and lies within two columns and one row of the inside.
Canvas doubleWalls(const Arms& a) {
    Canvas inside;
    inside.fill(4, 4, 3, 4);
    if (a.up) inside.fill(0, 3, 3, 4);
    if (a.down) inside.fill(5, 7, 3, 4);
    if (a.left) inside.fill(4, 4, 0, 2);
    if (a.right) inside.fill(4, 4, 5, 7);
    auto nearInside = [&](int row, int column) {
        for (int r = row - 1; r <= row + 1; ++r)
            for (int col = column - 2; col <= column + 2; ++col)
                if (r >= 0 && r < 8 && col >= 0 && col < 8 && inside.at(r, col)) return true;
        return false;
    };
    Canvas walls;
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col)
            if (!inside.at(r, col) && nearInside(r, col)) walls.fill(r, r, col, col);
    return walls;
}

}  // namespace

std::optional<std::array<uint8_t, 8>> doubleBoxGlyph(char32_t cp) {
    if (cp < 0x2550 || cp > 0x256C) return std::nullopt;
    const Arms& a = kDoubleBoxArms[cp - 0x2550];
    const int vertical = a.up | a.down;
    const int horizontal = a.left | a.right;
    if (vertical == 1) return singleAcrossDouble(a).glyph();
    if (horizontal == 1) return doubleAcrossSingle(a).glyph();
    return doubleWalls(a).glyph();
}

}  // namespace bm::fontgen
