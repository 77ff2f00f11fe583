// The code page 437 font and reading the screen back as text.
#include <gtest/gtest.h>

#include <set>

#include "platform/display.h"

namespace bm {
namespace {

// Each code has a glyph of its own, so the screen reads back exactly what was printed; only the
// blank codes 0 and 255 read as the space they look like.
TEST(DisplayFont, EveryCodeReadsBackAsItself) {
    Display d;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        d.locate(1, 1);
        d.printText(std::string(1, static_cast<char>(code)));
        const int expected = code == 0 || code == 255 ? ' ' : code;
        EXPECT_EQ(recogniseCell(d, 1, 1), static_cast<uint8_t>(expected));
    }
}

TEST(DisplayFont, CellsReadBack) {
    Display d;
    EXPECT_EQ(recogniseCell(d, 1, 1), uint8_t{' '});
    d.locate(1, 3);
    d.printText("Ab");
    d.setPixel(28, 3, 1);  // a colour-1 pixel in column 4
    d.setPixel(34, 0, 3);  // a pixel in column 5 that no glyph has alone
    EXPECT_EQ(recogniseCell(d, 1, 4), std::nullopt);
    EXPECT_EQ(recogniseCell(d, 1, 5), std::nullopt);
    EXPECT_EQ(recogniseCell(d, 0, 1), std::nullopt);
    EXPECT_EQ(recogniseCell(d, 1, 41), std::nullopt);
    EXPECT_EQ(screenRowText(d, 1), "  A??" + std::string(35, ' '));
    // A real question mark (over column 5) stays one where the unreadable column 4 is a space.
    d.printText("?");
    EXPECT_EQ(screenRowText(d, 1, U' '), "  A ?" + std::string(35, ' '));
    d.locate(25, 38);
    d.printText("\x80\xe1\xdb");
    EXPECT_EQ(screenRowText(d, 25), std::string(37, ' ') + "Çß█");
}

TEST(DisplayFont, CodePageMapsEachCodeToItsOwnCharacter) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) seen.insert(cp437ToUnicode(static_cast<uint8_t>(code)));
    EXPECT_EQ(seen.size(), 255u);
    for (int code = 32; code < 127; ++code)
        EXPECT_EQ(cp437ToUnicode(static_cast<uint8_t>(code)), char32_t(code));
    EXPECT_EQ(cp437ToUnicode(1), U'☺');
    EXPECT_EQ(cp437ToUnicode(127), U'⌂');
    EXPECT_EQ(cp437ToUnicode(0xB0), U'░');
    EXPECT_EQ(cp437ToUnicode(0xE0), U'α');
    EXPECT_EQ(cp437ToUnicode(0xFE), U'■');
}

}  // namespace
}  // namespace bm
