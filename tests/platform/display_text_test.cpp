// Text on the screen: the cursor, the fit rule, the wrap after column 40, the scroll of rows
// 1..24 and the printed form of numbers.
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/errors.h"

namespace bm {
namespace {

std::string rowText(const Display& d, int row) {
    return screenRowText(d, row);
}

struct Cursor {
    int row, column;
};

void expectCursor(const Display& d, Cursor c) {
    EXPECT_EQ(d.cursorRow(), c.row);
    EXPECT_EQ(d.cursorColumn(), c.column);
}

TEST(DisplayText, NumbersPrintAsOneItemWithSignAndTrailingSpace) {
    struct Case {
        const char* name;
        void (*print)(Display&);
        std::string shown;
    };
    const Case cases[] = {
        {"5", [](Display& d) { d.printNumber(int32_t{5}); }, " 5 "},
        {"-5", [](Display& d) { d.printNumber(int32_t{-5}); }, "-5 "},
        {"0.5", [](Display& d) { d.printNumber(0.5f); }, " .5 "},
        {"-32768", [](Display& d) { d.printNumber(int32_t{-32768}); }, "-32768 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Display d;
        c.print(d);
        // One column more than the item is compared, so anything left behind it would show. For
        // -32768 that is seven characters and a blank, with the cursor in column 8.
        EXPECT_EQ(rowText(d, 1).substr(0, c.shown.size() + 1), c.shown + " ");
        expectCursor(d, {1, 1 + static_cast<int>(c.shown.size())});
    }
}

// Text that would pass column 40 moves to the next row as a whole, unless it already starts in
// column 1. From column 35 ten characters would end at 44, so they move; from 31 they end at
// exactly 40, so they stay and the cursor wraps at once. A line end after that wrap moves down
// once more, to row 3.
TEST(DisplayText, FitRuleWrapAndLineEnd) {
    struct Case {
        const char* name;
        int column;
        size_t length;
        bool lineEnd;
        Cursor firstChar;
        Cursor after;
    };
    const Case cases[] = {
        {"ten at column 35 go to the next row first", 35, 10, false, {2, 1}, {2, 11}},
        {"ten at column 31 fit and wrap at once", 31, 10, false, {1, 31}, {2, 1}},
        {"exactly filling the row, then a line end, gives two", 31, 10, true, {1, 31}, {3, 1}},
        {"too long for any row starts at column 1 and runs on", 1, 45, false, {1, 1}, {2, 6}},
        {"too long at column 2 moves down first", 2, 45, false, {2, 1}, {3, 6}},
        {"empty text with a line end", 5, 0, true, {1, 5}, {2, 1}},
        {"empty text without a line end", 40, 0, false, {1, 40}, {1, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Display d;
        d.locate(1, c.column);
        const std::string text(c.length, 'W');
        d.printText(text, c.lineEnd);
        expectCursor(d, c.after);
        if (c.length > 0) {
            const auto first = recogniseCell(d, c.firstChar.row, c.firstChar.column);
            EXPECT_EQ(first, uint8_t{'W'});
            if (c.firstChar.column > 1) {
                EXPECT_EQ(recogniseCell(d, c.firstChar.row, c.firstChar.column - 1), uint8_t{' '});
            }
        }
    }
}

TEST(DisplayText, ControlCodesPrintAsTheirGlyphs) {
    Display d;
    d.printText("\x18\x19\x1a\x1b\r\n\x07");
    // Seven glyphs and 33 blanks make the 40 columns. The carriage return and line feed draw
    // glyphs too, so the cursor stays on row 1.
    EXPECT_EQ(rowText(d, 1), "↑↓→←♪◙•" + std::string(33, ' '));
    expectCursor(d, {1, 8});
}

// Rows 1..25 each show their own letter, so that a scroll shows which row went where.
Display letteredScreen() {
    Display d;
    for (int row = 1; row <= 25; ++row) {
        d.locate(row, 1);
        // Row 25 gets Y, and three letters from column 1 stay far from column 40, so filling rows
        // 24 and 25 scrolls nothing.
        d.printText(std::string(3, static_cast<char>('A' + row - 1)));
    }
    return d;
}

// A scroll moves rows 2 to 24 up by one, blanks row 24 and leaves row 25 in place, so row 1 shows
// B and row 22 shows W. In the last case 40 of the 41 characters stay on row 25, and the last one
// lands on row 24 after the scroll.
TEST(DisplayText, LineEndOrWrapOnRows24And25ScrollsRows1To24) {
    struct Case {
        const char* name;
        int row;
        std::string text;
        bool lineEnd;
        std::string row23, row24, row25;
    };
    const std::string full(40, 'Z');
    const Case cases[] = {
        {"line end on row 24", 24, "!", true, "!XX", "   ", "YYY"},
        {"line end on row 25", 25, "!", true, "XXX", "   ", "!YY"},
        {"wrap past column 40 on row 25", 25, full + "!", false, "XXX", "!  ", full.substr(0, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Display d = letteredScreen();
        d.locate(c.row, 1);
        d.printText(c.text, c.lineEnd);
        EXPECT_EQ(rowText(d, 1).substr(0, 3), "BBB");
        EXPECT_EQ(rowText(d, 22).substr(0, 3), "WWW");
        EXPECT_EQ(rowText(d, 23).substr(0, 3), c.row23);
        EXPECT_EQ(rowText(d, 24), c.row24 + std::string(37, ' '));
        EXPECT_EQ(rowText(d, 25).substr(0, 3), c.row25);
        // The cursor ends on row 24 in each case: in column 1 if that row is blank, in column 2
        // after the wrapped character.
        expectCursor(d, {24, c.row24 == "   " ? 1 : 2});
    }
}

TEST(DisplayText, LineEndAboveRow24DoesNotScroll) {
    Display d = letteredScreen();
    d.locate(23, 1);
    d.printText("", true);
    EXPECT_EQ(rowText(d, 1).substr(0, 3), "AAA");
    expectCursor(d, {24, 1});
}

TEST(DisplayText, LocateKeepsOmittedValuesAndRefusesPositionsOffTheGrid) {
    Display d;
    d.locate(5, 7, true);
    d.locate({}, 9);
    expectCursor(d, {5, 9});
    d.locate(3);
    expectCursor(d, {3, 9});
    EXPECT_TRUE(d.cursorVisible());
    d.locate({}, {}, false);
    EXPECT_FALSE(d.cursorVisible());

    const std::pair<int, int> offGrid[] = {{0, 1}, {26, 1}, {1, 0}, {1, 41}, {-1, -1}};
    for (const auto& [row, column] : offGrid) {
        SCOPED_TRACE(testing::Message() << row << "," << column);
        try {
            d.locate(row, column);
            ADD_FAILURE() << "locate accepted a position off the grid";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.message, err::kIllegalFunctionCall);
        }
        // A refused call must leave the cursor where the last accepted one put it.
        expectCursor(d, {3, 9});
    }
}

TEST(DisplayText, CharacterReplacesItsWholeCell) {
    Display d;
    // The box fills two cells, 16 by 8 pixels, with colour 2. Afterwards the first cell may hold
    // only 0 and 3, so the glyph's background is drawn too, while pixel 8,0 in the second cell
    // keeps its 2.
    d.fillBox(0, 0, 15, 7, 2);
    d.printText("-");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(d.pixelAt(x, y) == 0 || d.pixelAt(x, y) == 3) << x << "," << y;
    EXPECT_EQ(d.pixelAt(8, 0), 2);
    EXPECT_EQ(recogniseCell(d, 1, 1), uint8_t{'-'});
}

}  // namespace
}  // namespace bm
