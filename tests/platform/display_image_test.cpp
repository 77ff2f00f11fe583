// Image arrays: the screen memory layout, getImage and putImage in every mode, and the errors of
// rectangles that leave the screen or arrays that are too small.
#include <gtest/gtest.h>

#include <functional>

#include "platform/display.h"
#include "platform/errors.h"

namespace bm {
namespace {

// A screen where every pixel has a colour that depends on its place, so that any misplaced or
// missing pixel shows.
Display patternedScreen() {
    Display d;
    // One row down adds 3 modulo 4, so vertical neighbours always differ. Without the x / 5 term
    // the pattern would repeat every four columns, which is one byte of screen memory, and a shift
    // by a whole byte would go unseen.
    for (int y = 0; y < Display::kHeight; ++y)
        for (int x = 0; x < Display::kWidth; ++x) d.setPixel(x, y, (x * 7 + y * 3 + x / 5) % 4);
    return d;
}

// Passes only if the action throws a PlatformError with this message. An exception of another type
// is not caught here and fails the test by itself.
void expectIllegalFunctionCall(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.message, err::kIllegalFunctionCall);
    }
}

TEST(DisplayImage, PixelLiesInTheInterleavedScreenMemory) {
    struct Case {
        int x, y, colour;
        size_t offset;
        uint8_t byte;
    };
    // Even rows start at offset 0 and odd rows at 8192, with 80 bytes a row and four pixels a
    // byte, the leftmost in the top two bits. For (4, 2): row 2 is the second even row, so 80 + 4
    // / 4 = 81, and colour 1 in the top bits is 0x40. For (319, 198): 99 * 80 + 79 = 7999, and
    // colour 3 in the lowest bits is 0x03.
    const Case cases[] = {
        {0, 0, 3, 0, 0xC0},
        {1, 0, 1, 0, 0x10},
        {3, 0, 2, 0, 0x02},
        {4, 2, 1, 81, 0x40},
        {3, 1, 2, 8192, 0x02},
        {319, 198, 3, 7999, 0x03},
        {319, 199, 1, 8192 + 7999, 0x01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Display d;
        d.setPixel(c.x, c.y, c.colour);
        EXPECT_EQ(d.memory()[c.offset], c.byte);
        EXPECT_EQ(d.pixelAt(c.x, c.y), c.colour);
        // The screen began blank, so one changed byte means that nothing else was written.
        int changed = 0;
        for (const uint8_t b : d.memory()) changed += b != 0;
        EXPECT_EQ(changed, 1);
    }
}

TEST(DisplayImage, GetImageWritesHeaderAndPaddedRows) {
    Display d;
    d.fillBox(0, 0, 319, 199, 3);
    d.setPixel(6, 11, 1);
    // Two header words and one byte for each of the two rows make 6 bytes, or 3 words; one more is
    // spare.
    ImageArray image(ImageArray::bytesFor(3, 2) / 2 + 1);
    d.getImage(6, 12, 4, 11, image);  // corners in either order
    // The first header word holds the width in bits, two for each of the 3 pixels; the second
    // holds the height in rows.
    EXPECT_EQ(image.words[0], 6);
    EXPECT_EQ(image.words[1], 2);
    // Row 11 comes first, although the call named row 12 first. Its pixels 3 3 1 and the padding
    // are the bits 11 11 01 00, or 0xF4; row 12 has 3 3 3, which gives 0xFC.
    EXPECT_EQ(image.byteAt(4), 0xF4);  // 3 3 1, padded with colour 0
    EXPECT_EQ(image.byteAt(5), 0xFC);
    EXPECT_EQ(image.widthPixels(), 3);
    EXPECT_EQ(image.height(), 2);
}

TEST(DisplayImage, GetThenPutReproducesTheRectangleAnywhere) {
    const Display source = patternedScreen();
    ImageArray image(200);
    source.getImage(3, 5, 19, 12, image);  // 17 x 8 from an unaligned column
    // Columns 0 to 3 cover the four positions within a byte, and 303 is the last column where 17
    // pixels fit.
    for (const int x : {0, 1, 2, 3, 6, 303}) {
        SCOPED_TRACE(x);
        Display d = patternedScreen();
        const Display before = d;
        d.putImage(x, 40, image, PutMode::Pset);
        // The window is wider than the image by a few rows and columns, cut at the screen edges,
        // to catch pixels spilled beside it when the image starts or ends inside a byte.
        for (int y = 38; y < 50; ++y)
            for (int px = std::max(0, x - 5); px < std::min(320, x + 23); ++px) {
                const bool inside = px >= x && px < x + 17 && y >= 40 && y < 48;
                // Inside, the position is mapped back to the source, whose corner was (3, 5);
                // outside, the old pixel must remain.
                const int expected = inside ? source.pixelAt(px - x + 3, y - 40 + 5) : before.pixelAt(px, y);
                ASSERT_EQ(d.pixelAt(px, y), expected) << px << "," << y;
            }
    }
}

TEST(DisplayImage, EachPutModeCombinesColourNumbers) {
    struct Case {
        PutMode mode;
        // The expected colour, worked out on whole colour numbers. The lambdas capture nothing and
        // so convert to plain function pointers.
        int (*result)(int screen, int image);
    };
    const Case cases[] = {
        {PutMode::Xor, [](int s, int i) { return s ^ i; }},
        {PutMode::Or, [](int s, int i) { return s | i; }},
        {PutMode::And, [](int s, int i) { return s & i; }},
        {PutMode::Pset, [](int, int i) { return i; }},
        {PutMode::Preset, [](int, int i) { return 3 - i; }},
    };
    // A 48x4 image whose column i holds colour i % 4, put on rows whose screen colour is the
    // row's number, at a column on a byte boundary and at one inside a byte.
    constexpr int kWidth = 48;
    Display painter;
    for (int x = 0; x < kWidth; ++x) painter.fillBox(x, 0, x, 3, x % 4);
    ImageArray image(4 + 4 * kWidth / 4);
    painter.getImage(0, 0, kWidth - 1, 3, image);
    for (const auto& c : cases) {
        for (const int left : {100, 101}) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " at " << left);
            Display d;
            // Rows 10 to 13 take the colours 0 to 3 and the image columns cycle through the same
            // four, so all 16 pairs of screen and image colour occur.
            for (int s = 0; s < 4; ++s) d.fillBox(0, 10 + s, 319, 10 + s, s);
            d.putImage(left, 10, image, c.mode);
            for (int s = 0; s < 4; ++s) {
                for (int i = 0; i < kWidth; ++i)
                    ASSERT_EQ(d.pixelAt(left + i, 10 + s), c.result(s, i % 4)) << s << " " << i;
                // The pixels next to the image keep their colour. At column 101 they share bytes
                // with the image's ends, so writing whole bytes there would change them.
                EXPECT_EQ(d.pixelAt(left - 1, 10 + s), s);
                EXPECT_EQ(d.pixelAt(left + kWidth, 10 + s), s);
            }
        }
    }
}

TEST(DisplayImage, XorTwiceAtTheSamePlaceRestoresTheScreen) {
    const Display original = patternedScreen();
    ImageArray sprite(100);
    original.getImage(10, 10, 30, 20, sprite);
    Display d = original;
    // Called without a mode, which must mean Xor: (s ^ i) ^ i gives s back. Column 57 lies inside
    // a byte, so shifted rows are covered too.
    d.putImage(57, 33, sprite);
    // Without this, a putImage that did nothing would pass the test.
    EXPECT_NE(d.memory(), original.memory());
    d.putImage(57, 33, sprite);
    EXPECT_EQ(d.memory(), original.memory());
}

TEST(DisplayImage, WholeScreenCapturedAndXoredOntoAClearedScreenIsACopy) {
    const Display original = patternedScreen();
    // Exactly enough: 4 header bytes and 200 rows of 80 bytes are 16004 bytes, or 8002 words.
    ImageArray screen(8002);
    original.getImage(0, 0, 319, 199, screen);
    EXPECT_EQ(screen.words[0], 640);
    EXPECT_EQ(screen.words[1], 200);
    Display d = patternedScreen();
    d.clearScreen();
    // On a screen of zeros the default Xor gives 0 ^ i = i, a plain copy.
    d.putImage(0, 0, screen);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(d.pixelAt(x, y), original.pixelAt(x, y)) << x << "," << y;
}

TEST(DisplayImage, RectanglesOffTheScreenAndSmallArraysAreErrors) {
    Display d;
    // Rounds up to whole words, so an odd number of bytes still fits.
    auto wordsFor = [](int width, int height) { return (ImageArray::bytesFor(width, height) + 1) / 2; };
    ImageArray sprite(wordsFor(10, 5));  // 19 bytes in 10 words
    d.getImage(0, 0, 9, 4, sprite);
    // A 10 by 6 image needs 4 + 6 * 3 = 22 bytes, or 11 words; this has 10.
    ImageArray tooSmall(wordsFor(10, 6) - 1);
    ImageArray headerOnly(1);
    ImageArray claimsMore(sprite);
    // The header now promises a sixth row, 22 bytes in all, while the array holds 20. putImage
    // must compare the header with the array's real size before reading.
    claimsMore.words[1] = 6;
    // The calls that leave the screen miss by one: 311 + 10 is 321, 196 + 5 is 201, and column 320
    // and row 200 are the first that do not exist.
    const std::function<void()> errors[] = {
        [&] { d.putImage(-1, 0, sprite); },        [&] { d.putImage(0, -1, sprite); },
        [&] { d.putImage(311, 0, sprite); },       [&] { d.putImage(0, 196, sprite); },
        [&] { d.putImage(0, 0, headerOnly); },     [&] { d.putImage(0, 0, claimsMore); },
        [&] { d.getImage(0, 0, 9, 5, tooSmall); }, [&] { d.getImage(0, 0, 320, 4, sprite); },
        [&] { d.getImage(-1, 0, 3, 4, sprite); },  [&] { d.getImage(0, 0, 3, 200, sprite); },
    };
    for (size_t i = 0; i < std::size(errors); ++i) {
        SCOPED_TRACE(i);
        expectIllegalFunctionCall(errors[i]);
    }
    // 310 + 10 = 320 and 195 + 5 = 200 touch both edges; an exception here would fail the test.
    d.putImage(310, 195, sprite);  // the last place it fits
}

// Bytes 2 and 3 are the low and high half of word 1, so setting byte 3 turns 0x1234 into 0xAB34
// and leaves the low half alone.
TEST(DisplayImage, ByteAccessIsLowByteFirst) {
    ImageArray image(2);
    image.words[1] = 0x1234;
    EXPECT_EQ(image.byteAt(2), 0x34);
    EXPECT_EQ(image.byteAt(3), 0x12);
    image.setByte(3, 0xAB);
    EXPECT_EQ(static_cast<uint16_t>(image.words[1]), 0xAB34);
}

TEST(DisplayImage, MemoryWritesShowAsPixels) {
    Display d;
    d.pokeMemory(8192 + 80, 0x1B);  // row 3, pixels 0..3 = 0 1 2 3
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.pixelAt(x, 3), x);
    // Longer than the screen needs, as the last pixel lies in byte 8192 + 7999. 0xAA is 10 10 10
    // 10, colour 2 in all four pixels.
    std::vector<uint8_t> picture(20000, 0xAA);
    d.loadMemory(picture.data(), picture.size());
    EXPECT_EQ(d.pixelAt(319, 199), 2);
    // Cleared so that the flag seen below can come only from the one-byte load.
    d.clearDirty();
    const uint8_t part[] = {0xFF};
    d.loadMemory(part, 1);
    EXPECT_TRUE(d.dirty());
    EXPECT_EQ(d.pixelAt(0, 0), 3);
    // Pixel 4 is in the second byte, which a load of one byte must leave as it was.
    EXPECT_EQ(d.pixelAt(4, 0), 2);
}

TEST(DisplayImage, PaletteAndBackgroundChangeKeepPixelNumbers) {
    Display d = patternedScreen();
    const Display::Memory before = d.memory();
    d.clearDirty();
    // Only the way colour numbers are shown changes, so the screen needs drawing again though its
    // memory stays the same.
    d.setColor(1, 0);
    EXPECT_TRUE(d.dirty());
    d.setColor(1, 1);
    EXPECT_EQ(d.memory(), before);
    EXPECT_EQ(d.background(), 1);
    EXPECT_EQ(d.palette(), 1);
    // The values just outside the ranges, 0 to 15 for the background and 0 or 1 for the palette,
    // each paired with a valid partner so that one argument alone causes the error.
    for (const auto& [background, palette] : {std::pair{16, 0}, {-1, 0}, {1, 2}, {1, -1}}) {
        SCOPED_TRACE(testing::Message() << background << "," << palette);
        // Copied into b and p because C++17 does not let a lambda capture structured bindings
        // directly.
        expectIllegalFunctionCall([&, b = background, p = palette] { d.setColor(b, p); });
    }
}

}  // namespace
}  // namespace bm
