// Lines, boxes, pixels, circles and paint: clipping at the screen edge, the circle's aspect and
// a flood fill that stops at its border.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/display.h"
#include "platform/errors.h"

namespace bm {
namespace {

// Adds the comparison itself, 1 for a match and 0 otherwise, over all 64000 pixels. Tests use the
// total to show that nothing was drawn beyond the pixels they name.
int countColour(const Display& d, int colour) {
    int n = 0;
    for (int y = 0; y < Display::kHeight; ++y)
        for (int x = 0; x < Display::kWidth; ++x) n += d.pixelAt(x, y) == colour;
    return n;
}

// Reading off the screen gives -1 and writing there does nothing.
TEST(DisplayDrawing, PixelsOffTheScreen) {
    Display d;
    // One step past each of the four edges, then a point far away in both directions.
    for (const auto& [x, y] : {std::pair{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-5000, 99999}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(d.pixelAt(x, y), -1);
        d.setPixel(x, y, 3);
    }
    // The whole screen is counted because a missing bounds check would hit another pixel: with 80
    // bytes a row, x = 320 in row 0 would land on the first byte of row 2.
    EXPECT_EQ(countColour(d, 0), 320 * 200);
    EXPECT_EQ(d.pixelAt(0, 0), 0);
    EXPECT_EQ(d.pixelAt(319, 199), 0);
}

TEST(DisplayDrawing, ColoursOutside0To3AreErrors) {
    Display d;
    // One entry for each colour argument. setPixel at (-1, -1) shows that a bad colour is an error
    // even where nothing would be drawn, and paintRegion comes twice, for its paint and its border
    // colour.
    const std::function<void(int)> uses[] = {
        [&](int c) { d.setPixel(1, 1, c); },         [&](int c) { d.setPixel(-1, -1, c); },
        [&](int c) { d.drawLine(0, 0, 5, 5, c); },   [&](int c) { d.fillBox(0, 0, 5, 5, c); },
        [&](int c) { d.drawCircle(50, 50, 5, c); },  [&](int c) { d.paintRegion(50, 50, c, 3); },
        [&](int c) { d.paintRegion(50, 50, 3, c); },
    };
    // -1 and 4 are the nearest values outside the range.
    for (size_t i = 0; i < std::size(uses); ++i)
        for (const int colour : {-1, 4}) {
            SCOPED_TRACE(testing::Message() << "use " << i << " colour " << colour);
            try {
                uses[i](colour);
                // Reached only if the call returned without throwing.
                ADD_FAILURE() << "no error";
            } catch (const PlatformError& e) {
                EXPECT_EQ(e.message, err::kIllegalFunctionCall);
            }
        }
    // The 14 failing calls share one display, so this shows that the colour is checked before any
    // pixel changes.
    EXPECT_EQ(countColour(d, 0), 320 * 200);
}

TEST(DisplayDrawing, LinesAreInclusiveAndClipped) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        // On the screen a line has max(|dx|, |dy|) + 1 pixels, as in 10 to 20, which makes 11.
        // Clipping keeps those that fall inside: from 310 to 330 only 310..319 remain, 10 of 21.
        int pixels;
        std::pair<int, int> mustHave[2];
    };
    const Case cases[] = {
        {"horizontal", 10, 5, 20, 5, 11, {{10, 5}, {20, 5}}},
        {"vertical, drawn upwards", 7, 30, 7, 20, 11, {{7, 20}, {7, 30}}},
        {"diagonal", 0, 0, 9, 9, 10, {{0, 0}, {9, 9}}},
        {"single point", 4, 4, 4, 4, 1, {{4, 4}, {4, 4}}},
        {"clipped at the corner", -10, -10, 10, 10, 11, {{0, 0}, {10, 10}}},
        {"clipped at the far edges", 310, 195, 330, 195, 10, {{310, 195}, {319, 195}}},
        {"wholly off the screen", -50, -5, 400, -5, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Display d;
        // Called without a colour, so this also pins the default, 3.
        d.drawLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(countColour(d, 3), c.pixels);
        // The off-screen case gives no points, so its pairs are both (0, 0), which must stay
        // blank.
        if (c.pixels > 0) {
            for (const auto& [x, y] : c.mustHave) EXPECT_EQ(d.pixelAt(x, y), 3) << x << "," << y;
        }
    }
}

// Every line from a centre point to the cells around it, both ways round: the same pixels, and a
// point exactly between two pixels goes the way of the line stepped from its left end.
TEST(DisplayDrawing, LinesDrawTheSamePixelsInBothDirections) {
    // The 361 end points cover all slopes within nine pixels, including the line of a single point
    // where dx and dy are both 0.
    for (int dy = -9; dy <= 9; ++dy)
        for (int dx = -9; dx <= 9; ++dx) {
            SCOPED_TRACE(testing::Message() << "to " << 100 + dx << "," << 100 + dy);
            Display forward, backward;
            forward.drawLine(100, 100, 100 + dx, 100 + dy);
            backward.drawLine(100 + dx, 100 + dy, 100, 100);
            // Comparing the memory covers the whole screen, not just the pixels near the line.
            EXPECT_EQ(forward.memory(), backward.memory());
        }
    // At x = 1 the exact height is 0.5, a tie between rows 0 and 1. Row 1 must win both ways
    // round; rounding along the drawing direction could give a different row for the reversed
    // line.
    for (const auto& [x1, y1, x2, y2] : {std::array{0, 0, 2, 1}, std::array{2, 1, 0, 0}}) {
        Display d;
        d.drawLine(x1, y1, x2, y2);
        EXPECT_EQ(d.pixelAt(1, 1), 3);
        EXPECT_EQ(d.pixelAt(1, 0), 0);
    }
}

TEST(DisplayDrawing, BoxesAreInclusiveInAnyCornerOrderAndClipped) {
    Display d;
    d.fillBox(20, 15, 10, 5, 2);
    // Columns 10..20 and rows 5..15, both ends included, make 11 by 11.
    EXPECT_EQ(countColour(d, 2), 11 * 11);
    EXPECT_EQ(d.pixelAt(10, 5), 2);
    EXPECT_EQ(d.pixelAt(20, 15), 2);
    EXPECT_EQ(d.pixelAt(21, 15), 0);
    // Clipped to columns 0..319 and rows 190..199, clear of the first box.
    d.fillBox(-100, 190, 500, 300, 1);
    EXPECT_EQ(countColour(d, 1), 320 * 10);
    // A box wholly outside must vanish; merely clamping its corners to the screen would leave a
    // dot at (0, 0).
    d.fillBox(-20, -20, -1, -1, 3);
    EXPECT_EQ(countColour(d, 3), 0);
}

// The extent of each colour-3 pixel around the centre.
struct Extent {
    // The start values lie beyond any offset on the screen, so the first pixel found replaces
    // them. If there is none they stay, and comparisons with a real extent fail.
    int left = 1000, right = -1000, top = 1000, bottom = -1000;
};

// Scans the screen and widens the extent for each pixel of colour 3, so left and top come out
// negative for a shape around its centre. Pixels of other colours are ignored.
Extent extentOf(const Display& d, int cx, int cy) {
    Extent e;
    for (int y = 0; y < Display::kHeight; ++y)
        for (int x = 0; x < Display::kWidth; ++x)
            if (d.pixelAt(x, y) == 3) {
                e.left = std::min(e.left, x - cx);
                e.right = std::max(e.right, x - cx);
                e.top = std::min(e.top, y - cy);
                e.bottom = std::max(e.bottom, y - cy);
            }
    return e;
}

TEST(DisplayDrawing, CircleIsFiveSixthsAsHighAsWide) {
    struct Case {
        int radius, verticalRadius;
    };
    // The height is 5/6 of the radius, rounded: 60 gives 50, 2 gives 1.67 and so 2, 1 gives 0.83
    // and so 1. Radius 3 gives exactly 2.5 and must come out as 2.
    const Case cases[] = {{60, 50}, {12, 10}, {6, 5}, {3, 2}, {2, 2}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        Display d;
        d.drawCircle(160, 100, c.radius);
        const Extent e = extentOf(d, 160, 100);
        EXPECT_EQ(e.left, -c.radius);
        EXPECT_EQ(e.right, c.radius);
        EXPECT_EQ(e.top, -c.verticalRadius);
        EXPECT_EQ(e.bottom, c.verticalRadius);
        EXPECT_EQ(d.pixelAt(160, 100), 0);  // an outline only
    }
}

TEST(DisplayDrawing, CircleOfRadiusOneIsTheFourNeighbours) {
    Display d;
    d.drawCircle(35, 190, 1, 2);
    // Four pixels in all, so the four neighbours checked below are the entire circle and the
    // centre is blank.
    EXPECT_EQ(countColour(d, 2), 4);
    for (const auto& [x, y] : {std::pair{34, 190}, {36, 190}, {35, 189}, {35, 191}})
        EXPECT_EQ(d.pixelAt(x, y), 2);
}

TEST(DisplayDrawing, CircleIsClippedAtTheEdge) {
    Display d;
    d.drawCircle(0, 199, 30, 1);
    // The centre sits in the bottom left corner, which leaves a quarter of the circle. It reaches
    // 30 columns right and 30 * 5 / 6 = 25 rows up, to row 199 - 25 = 174.
    EXPECT_EQ(d.pixelAt(30, 199), 1);
    EXPECT_EQ(d.pixelAt(0, 174), 1);
    // An unbroken arc from column 0 to column 30 has at least one pixel in each of those 31
    // columns.
    EXPECT_GT(countColour(d, 1), 30);
}

TEST(DisplayDrawing, PaintFillsUpToTheBorderOnly) {
    Display d;
    d.fillBox(100, 50, 200, 150, 2);
    // Hollows out the box, leaving a border one pixel wide around 99 by 99 pixels.
    d.fillBox(101, 51, 199, 149, 0);
    d.drawLine(101, 100, 199, 100, 1);  // a line of the paint colour inside is passed through
    d.drawLine(120, 51, 120, 99, 3);    // and painted over, as is one of another colour
    // Starts below the line in row 100, so the upper half is filled only if the paint crosses that
    // line.
    d.paintRegion(150, 120, 1, 2);
    EXPECT_EQ(countColour(d, 1), 99 * 99);
    // The 400 border pixels are neither painted over nor added to.
    EXPECT_EQ(countColour(d, 2), 101 * 101 - 99 * 99);
    EXPECT_EQ(d.pixelAt(99, 120), 0);
    EXPECT_EQ(d.pixelAt(201, 120), 0);
    EXPECT_EQ(d.pixelAt(150, 40), 0);
}

// A fill cannot rely on a colour change to know where it has been: here no pixel changes, and it
// must still come to an end.
TEST(DisplayDrawing, PaintEndsWhenTheRegionAlreadyHasThePaintColour) {
    Display d;
    d.fillBox(0, 0, 319, 199, 1);
    d.paintRegion(5, 5, 1, 2);
    EXPECT_EQ(countColour(d, 1), 320 * 200);
    d.paintRegion(5, 5, 3, 1);  // starting on the border colour paints nothing
    EXPECT_EQ(countColour(d, 1), 320 * 200);
    d.paintRegion(-1, 5, 3, 0);  // nor does a point off the screen
    EXPECT_EQ(countColour(d, 1), 320 * 200);
}

TEST(DisplayDrawing, PaintInsideACircleWithItsOwnColourStaysInside) {
    Display d;
    d.drawCircle(51, 14, 3, 3);
    // Counted before painting, to show below that the inside was filled.
    const int outline = countColour(d, 3);
    d.paintRegion(51, 14, 3, 3);
    // The extent after painting is still that of the bare outline, 3 across and 2 up and down, so
    // nothing leaked through a diagonal step of this small circle.
    const Extent e = extentOf(d, 51, 14);
    EXPECT_EQ(e.left, -3);
    EXPECT_EQ(e.right, 3);
    EXPECT_EQ(e.top, -2);
    EXPECT_EQ(e.bottom, 2);
    EXPECT_GT(countColour(d, 3), outline);
    EXPECT_EQ(d.pixelAt(51, 14), 3);
}

// A maze of scattered border pixels, painted and compared with a plain breadth-first fill over
// the four neighbours of each pixel.
TEST(DisplayDrawing, PaintReachesWhatAPlainFloodFillReaches) {
    Display d;
    uint32_t seed = 12345;
    for (int y = 0; y < Display::kHeight; ++y)
        for (int x = 0; x < Display::kWidth; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, so the maze is the same on every
            // run and platform.
            seed = seed * 1103515245u + 12345u;
            // Takes the upper half of the seed, as the low bits of such a generator repeat after a
            // short period.
            const uint32_t draw = (seed >> 16) % 100;
            // About 38 in 100 pixels are border, 7 have colour 1, which the paint must cross, and
            // the rest are blank.
            d.setPixel(x, y, draw < 38 ? 2 : draw < 45 ? 1 : 0);
        }
    std::vector<bool> reached(320 * 200, false);
    std::vector<std::pair<int, int>> queue{{160, 100}};
    // The start may have been drawn as border, from which paintRegion would paint nothing.
    d.setPixel(160, 100, 0);
    reached[100 * 320 + 160] = true;
    // An index, not an iterator, because the vector grows inside the loop; the pair is copied out
    // below for the same reason.
    for (size_t next = 0; next < queue.size(); ++next) {
        const auto [x, y] = queue[next];
        for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
            // The test for -1 must come first: it keeps a neighbour off the screen from indexing
            // outside reached.
            if (d.pixelAt(nx, ny) < 0 || d.pixelAt(nx, ny) == 2 || reached[ny * 320 + nx]) continue;
            reached[ny * 320 + nx] = true;
            queue.emplace_back(nx, ny);
        }
    }
    ASSERT_GT(queue.size(), 1000u);  // the maze leaves a large region open
    const Display before = d;
    // Colour 3 does not occur in the maze, so a painted pixel cannot be mistaken for one that was
    // there before.
    d.paintRegion(160, 100, 3, 2);
    for (int y = 0; y < Display::kHeight; ++y)
        for (int x = 0; x < Display::kWidth; ++x)
            ASSERT_EQ(d.pixelAt(x, y), reached[y * 320 + x] ? 3 : before.pixelAt(x, y)) << x << "," << y;
}

TEST(DisplayDrawing, PaintWithoutBorderFillsTheScreen) {
    Display d;
    d.drawLine(0, 100, 319, 100, 1);
    // No pixel has the border colour 3, so only the screen edges stop the paint.
    d.paintRegion(160, 20, 2, 3);
    EXPECT_EQ(countColour(d, 2), 320 * 200);
}

}  // namespace
}  // namespace bm
