/*
 * Checks how a 320x200 four-colour screen becomes the picture in a window: where it is placed, how
 * large the window opens, how screen memory turns into colours and text, and how the picture is
 * scaled in software. The placement and window-size tests compare pure functions with tables
 * worked out by hand. The scaling tests lay out a SoftwareView, take its destination rectangle,
 * draw into a plain pixel buffer, and compare the result with a slow reference or with a second,
 * whole draw. Their random screens come from fixed seeds, so a failure repeats with the same
 * pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "host/view/screen_view.h"
#include "platform/display.h"

namespace bm {
namespace {

struct RectCase {
    ScaleMode mode;
    int width;
    int height;
    ViewRect expected;
};

TEST(Picture, DestinationRectanglesForEachWayOfShowingTheScreen) {
    // Expected rectangles read x, y, width, height, and odd leftovers round down. Sharp at
    // 1366x768 is limited by its height: 768 * 4 / 3 = 1024 wide, with (1366 - 1024) / 2 = 171 to
    // the left. At 321x241 the width limits it: 321 * 3 / 4 = 240.75 gives 240 rows, and half of
    // the one spare row is 0.
    const RectCase cases[] = {
        // sharp: the largest 4:3 rectangle, centred, letterboxed left and right or above and below
        {ScaleMode::Sharp, 1366, 768, {171, 0, 1024, 768}},
        {ScaleMode::Sharp, 1920, 1080, {240, 0, 1440, 1080}},
        {ScaleMode::Sharp, 3840, 2160, {480, 0, 2880, 2160}},
        {ScaleMode::Sharp, 640, 480, {0, 0, 640, 480}},
        {ScaleMode::Sharp, 800, 1000, {0, 200, 800, 600}},
        {ScaleMode::Sharp, 321, 241, {0, 0, 321, 240}},
        // pixel: whole-number factors per axis, rows 1.2 times the columns as near as they come
        {ScaleMode::Pixel, 1366, 768, {203, 84, 960, 600}},     // 3x3
        {ScaleMode::Pixel, 1920, 1080, {320, 40, 1280, 1000}},  // 4x5
        {ScaleMode::Pixel, 1600, 1200, {0, 0, 1600, 1200}},     // 5x6, the true shape
        {ScaleMode::Pixel, 1280, 800, {160, 0, 960, 800}},      // 3x4
        {ScaleMode::Pixel, 960, 800, {0, 0, 960, 800}},         // 3x4, the window it opens as
        {ScaleMode::Pixel, 960, 720, {0, 60, 960, 600}},        // 3x3: 2x3 would be further from 4:3
        {ScaleMode::Pixel, 1280, 700, {160, 50, 960, 600}},     // 3x3
        {ScaleMode::Pixel, 3840, 2160, {640, 80, 2560, 2000}},  // 8x10
        {ScaleMode::Pixel, 2560, 1440, {320, 20, 1920, 1400}},  // 6x7
        {ScaleMode::Pixel, 700, 2000, {30, 800, 640, 400}},     // too narrow for taller rows
        {ScaleMode::Pixel, 320, 240, {0, 20, 320, 200}},
        // square: one whole-number factor for both axes
        {ScaleMode::Square, 1366, 768, {203, 84, 960, 600}},
        {ScaleMode::Square, 1920, 1080, {160, 40, 1600, 1000}},
        {ScaleMode::Square, 3840, 2160, {320, 80, 3200, 2000}},
        {ScaleMode::Square, 639, 480, {159, 140, 320, 200}},
        // outputs smaller than the screen shrink it whole (only a HiDPI oddity could give one)
        {ScaleMode::Square, 160, 160, {0, 30, 160, 100}},
        {ScaleMode::Pixel, 160, 120, {0, 0, 160, 120}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " " << c.width << "x" << c.height);
        const ViewRect r = destinationRect(c.mode, c.width, c.height);
        EXPECT_EQ(r, c.expected) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        // These bounds hold for the small outputs too: the picture must never reach outside the
        // output, whatever the table says.
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, c.width);
        EXPECT_LE(r.y + r.h, c.height);
    }
}

TEST(Picture, PixelModeIsNeverFurtherFrom4To3ThanSquarePixelsAtAnySize) {
    // The distance is a ratio of at least 1, whichever side of 4:3 the shape lies on: 320x200 is
    // 1.6, and 1.6 / 1.333 = 1.2, while 960x800 is 1.2, and 1.333 / 1.2 = 10/9.
    const double square = aspectDistance(320, 200);
    EXPECT_NEAR(square, 1.2, 1e-9);
    EXPECT_NEAR(aspectDistance(960, 800), 10.0 / 9.0, 1e-9);  // 3x4: 1.2 against 1.333
    // The sweep starts at 320x200 because a smaller output shrinks the picture, and the
    // whole-multiple checks below would no longer hold. With steps of 37 and 23, no later width or
    // height in the range is an exact multiple, so the leftover space is exercised throughout.
    for (int w = 320; w <= 4000; w += 37) {
        for (int h = 200; h <= 2400; h += 23) {
            const ViewRect r = destinationRect(ScaleMode::Pixel, w, h);
            SCOPED_TRACE(testing::Message() << w << "x" << h << ": " << r.w << "x" << r.h);
            // Equal factors such as 3x3 have exactly the square shape, so the tolerance keeps
            // rounding from failing a tie.
            EXPECT_LE(aspectDistance(r.w, r.h), square + 1e-9);
            EXPECT_EQ(r.w % 320, 0);
            EXPECT_EQ(r.h % 200, 0);
            EXPECT_LE(r.w, w);
            EXPECT_LE(r.h, h);
        }
    }
}

TEST(Picture, SharpModeUpscalesByTheLargestWholeFactorsThatStayWithinTheRectangle) {
    // The factors are the rectangle over the screen, rounded down per axis: 1024 / 320 = 3.2 and
    // 768 / 200 = 3.84 both give 3.
    EXPECT_EQ(sharpPrescale(destinationRect(ScaleMode::Sharp, 1366, 768)).x, 3);  // 1024 wide
    EXPECT_EQ(sharpPrescale(destinationRect(ScaleMode::Sharp, 1366, 768)).y, 3);  // 768 high
    // The axes are independent: 2880 / 320 is 9 exactly, while 2160 / 200 = 10.8 gives 10.
    EXPECT_EQ(sharpPrescale(destinationRect(ScaleMode::Sharp, 3840, 2160)).x, 9);
    EXPECT_EQ(sharpPrescale(destinationRect(ScaleMode::Sharp, 3840, 2160)).y, 10);
    // A rectangle smaller than the screen would round down to 0; the factor stays at 1, so code
    // dividing by it has no zero to meet.
    EXPECT_EQ(sharpPrescale(ViewRect{0, 0, 300, 190}).x, 1);
    EXPECT_EQ(sharpPrescale(ViewRect{0, 0, 300, 190}).y, 1);
}

TEST(Picture, WindowOpensAtTheLargestMultipleOf320x240WithinFourFifthsOfTheDesktop) {
    const struct {
        int w, h;
        WindowSize expected;
    } cases[] = {
        {1920, 1080, {960, 720}},  {1366, 768, {640, 480}},  {3840, 2160, {2240, 1680}},
        {2560, 1440, {1280, 960}}, {1280, 1024, {960, 720}}, {800, 600, {640, 480}},
        {320, 240, {320, 240}},  // a desktop too small still gets the smallest window
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initialWindowSize(ScaleMode::Sharp, c.w, c.h), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(initialWindowSize(ScaleMode::Square, c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
}

TEST(Picture, InThePixelModeTheWindowOpensAsThePictureNearest4To3ThatFits) {
    // Nearness to 4:3 does not decide alone. On 3840x2160 the limit is 3072x1728, where 5x6 would
    // be 1600x1200 and exactly 4:3, yet the larger 7x8 is expected.
    const struct {
        int w, h;
        WindowSize expected;
    } cases[] = {
        {1920, 1080, {960, 800}},    // 3x4
        {1280, 1024, {960, 800}},    // 3x4
        {2560, 1440, {1280, 1000}},  // 4x5
        {3840, 2160, {2240, 1600}},  // 7x8
        {1366, 768, {960, 600}},     // 3x3: no row factor above 3 fits in 614
        {800, 600, {640, 400}},      // 2x2
        {320, 240, {320, 240}},      // never below the smallest window
    };
    for (const auto& c : cases)
        EXPECT_EQ(initialWindowSize(ScaleMode::Pixel, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(Picture, ScreenMemoryIsReadInterleavedAndColouredOnlyFromTheFramesColours) {
    std::vector<uint8_t> memory(kScreenMemoryBytes, 0);
    // Each byte holds four pixels of two bits, the leftmost in the highest bits, and a row takes
    // 80 bytes. Even rows lie from offset 0, odd rows from 8192.
    memory[0] = 0b00011011;        // row 0: pixels 0..3 in colours 0, 1, 2, 3
    // Past 8192, one row of 80 bytes leads to the second odd row, which is row 3, and one more
    // byte to pixels 4 to 7; 0xC0 sets the first of them.
    memory[8192 + 80 + 1] = 0xC0;  // row 3, pixel 4 in colour 3
    // Row 198 is the hundredth even row, so it starts at 80 * 99; byte 79 is its last, and the low
    // two bits are its last pixel.
    memory[80 * 99 + 79] = 0x03;   // row 198, pixel 319 in colour 3
    std::vector<uint32_t> pixels(kScreenPixels);

    // The second value of the frame is the background colour, the third the palette; colour 0
    // takes the background, 1 to 3 come from the palette.
    frameToArgb(FrameView{memory.data(), 1, 0}, pixels.data());
    EXPECT_EQ(pixels[0], 0xFF0000AAu);  // the game's blue background
    EXPECT_EQ(pixels[1], 0xFF00AA00u);  // palette 0: green, red, brown
    EXPECT_EQ(pixels[2], 0xFFAA0000u);
    EXPECT_EQ(pixels[3], 0xFFAA5500u);
    EXPECT_EQ(pixels[3 * 320 + 4], 0xFFAA5500u);
    EXPECT_EQ(pixels[198 * 320 + 319], 0xFFAA5500u);
    // Row 2 has the same offset in the even half as row 3 has in the odd half, so this pixel would
    // light up if the halves were mixed.
    EXPECT_EQ(pixels[2 * 320 + 4], 0xFF0000AAu);

    // The same memory in palette 1 and a black background: everything changes colour at once.
    frameToArgb(FrameView{memory.data(), 0, 1}, pixels.data());
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[1], 0xFF00AAAAu);  // cyan, magenta, white
    EXPECT_EQ(pixels[2], 0xFFAA00AAu);
    EXPECT_EQ(pixels[3], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[198 * 320 + 319], 0xFFFFFFFFu);
}

TEST(Picture, CopiedTextHasSpacesForThePicturesCellsAndNoTrailingBlanks) {
    // Rows and columns count from 1 here and cells are 8 pixels square, so the box covers row 3,
    // columns 1 and 2. Those and the untouched column 3 give the three spaces before the x. The
    // empty row 2 is kept as a bare line, but the blank rows after the last text are dropped, row
    // 24 with its typed space among them.
    Display d;
    d.locate(1, 1);
    d.printText("Gold? ");
    d.fillBox(0, 16, 15, 23, 2);  // a picture over the first two cells of row 3
    d.locate(3, 4);
    d.printText("x");
    d.locate(24, 1);
    d.printText(" ");
    EXPECT_EQ(screenText(d.memory().data()), "Gold?\n\n   x\n");
}

// The window drawn on its own pixels: the processor's scaling against a plain reference, and a
// frame drawn only where it changed against the same frame drawn whole.
struct SoftwareCase {
    ScaleMode mode;
    int width;
    int height;
};
const SoftwareCase kSoftwareCases[] = {
    {ScaleMode::Sharp, 960, 720},  {ScaleMode::Sharp, 1920, 1080},  {ScaleMode::Sharp, 1366, 768},
    {ScaleMode::Sharp, 321, 241},  {ScaleMode::Sharp, 800, 1000},   {ScaleMode::Pixel, 1920, 1080},
    {ScaleMode::Pixel, 1366, 768}, {ScaleMode::Square, 1280, 1024}, {ScaleMode::Square, 300, 190},
};

// The generator is taken by reference, so successive calls go on through its sequence and give
// different screens.
std::vector<uint32_t> randomScreen(std::mt19937& random) {
    const std::array<uint32_t, 4> colours = {0xFF0000AAu, 0xFF00AAAAu, 0xFFAA00AAu, 0xFFFFFFFFu};
    std::vector<uint32_t> screen(kScreenPixels);
    for (uint32_t& pixel : screen) pixel = colours[random() % 4];
    return screen;
}

// What the renderer draws, worked out the plain way: nearest pixels, or a linear filter over the
// whole-number upscale sampled at the output pixel's centre.
double referenceChannel(const std::vector<uint32_t>& screen, const ViewRect& d, ScaleMode mode, int x, int y,
                        int shift) {
    auto channel = [&](int column, int row) {
        return static_cast<double>(screen[static_cast<size_t>(row) * kScreenWidth + column] >> shift & 0xFF);
    };
    // The centre of the output pixel picks the screen pixel. With a width of 960, x = 4 gives 4.5
    // * 320 / 960 = 1.5, so column 1. Both x and y count from the rectangle's corner, not the
    // window's.
    if (mode != ScaleMode::Sharp)
        return channel(static_cast<int>((x + 0.5) * kScreenWidth / d.w),
                       static_cast<int>((y + 0.5) * kScreenHeight / d.h));
    const Prescale p = sharpPrescale(d);
    struct Between {
        int first, second;
        double weight;
    };
    // Finds the two upscaled pixels around the output pixel's centre and divides by the factor to
    // get back to screen pixels. For 1024 output pixels over 960 upscaled at factor 3, at = 3
    // gives u = 2.78125: upscaled pixels 2 and 3, screen pixels 0 and 1, weight 0.78125. At at = 1
    // both neighbours fall in screen pixel 0, so its colour stays unmixed. The max and min hold
    // the two ends inside the picture.
    const auto axis = [](int at, int output, int upscaled, int factor) {
        const double u = std::max(0.0, (at + 0.5) * upscaled / output - 0.5);
        const int left = static_cast<int>(u);
        const int right = std::min(left + 1, upscaled - 1);
        return Between{left / factor, right / factor, u - left};
    };
    const Between column = axis(x, d.w, kScreenWidth * p.x, p.x);
    const Between row = axis(y, d.h, kScreenHeight * p.y, p.y);
    const auto across = [&](int r) {
        return channel(column.first, r) * (1 - column.weight) + channel(column.second, r) * column.weight;
    };
    return across(row.first) * (1 - row.weight) + across(row.second) * row.weight;
}

TEST(Picture, TheProcessorScalesTheScreenAsTheRendererWould) {
    std::mt19937 random(7);
    const std::vector<uint32_t> screen = randomScreen(random);
    for (const SoftwareCase& c : kSoftwareCases) {
        SoftwareView view;
        view.layout(c.mode, c.width, c.height);
        const ViewRect d = view.destination();
        ASSERT_EQ(d, destinationRect(c.mode, c.width, c.height));
        // The filler is none of the screen's colours, so a write outside the rectangle shows up
        // below.
        std::vector<uint32_t> output(static_cast<size_t>(c.width) * c.height, 0x12345678u);
        view.draw(screen.data(), d, reinterpret_cast<uint8_t*>(output.data()), c.width * 4);
        // Mismatches are counted and reported once per case, since an expectation for each pixel
        // could flood the output.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint32_t got = output[static_cast<size_t>(y) * c.width + x];
                const bool inside = x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h;
                if (!inside) {
                    wrong += got != 0x12345678u;  // the bars are the caller's
                    continue;
                }
                for (const int shift : {0, 8, 16, 24}) {
                    const double expected = referenceChannel(screen, d, c.mode, x - d.x, y - d.y, shift);
                    // Nearest pixels exactly; the blend within one level for its two roundings.
                    const double allowed = c.mode == ScaleMode::Sharp ? 1.0 : 0.0;
                    // Nearest pixels differ from the reference by whole levels, so the limit of
                    // 0.5 means equal. For the blend the extra half allows for the reference
                    // keeping its fraction.
                    wrong += std::abs(static_cast<double>(got >> shift & 0xFF) - expected) > allowed + 0.5;
                }
            }
        EXPECT_EQ(wrong, 0) << static_cast<int>(c.mode) << " " << c.width << "x" << c.height;
    }
}

TEST(Picture, AFrameDrawnWhereItChangedIsTheFrameDrawnWhole) {
    std::mt19937 random(11);
    for (const SoftwareCase& c : kSoftwareCases) {
        SoftwareView view;
        view.layout(c.mode, c.width, c.height);
        std::vector<uint32_t> before = randomScreen(random);
        std::vector<uint32_t> shown(static_cast<size_t>(c.width) * c.height);
        view.draw(before.data(), view.destination(), reinterpret_cast<uint8_t*>(shown.data()), c.width * 4);
        for (int round = 0; round < 20; ++round) {
            // A sprite's worth moved, a single pixel, a row, the corners: whatever the change.
            std::vector<uint32_t> after = before;
            // Every fourth round may change up to the full width, and the round after it up to the
            // full height; otherwise the change is at most 24x16. The position below is drawn so
            // that the box stays on the screen: at w = 320, left can only be 0.
            const int w = 1 + static_cast<int>(random() % (round % 4 == 0 ? 320 : 24));
            const int h = 1 + static_cast<int>(random() % (round % 4 == 1 ? 200 : 16));
            const int left = static_cast<int>(random() % static_cast<unsigned>(kScreenWidth - w + 1));
            const int top = static_cast<int>(random() % static_cast<unsigned>(kScreenHeight - h + 1));
            // The exclusive or flips red and green entirely, so every pixel in the box really
            // changes and the box's edges are exactly the area to be found.
            for (int y = top; y < top + h; ++y)
                for (int x = left; x < left + w; ++x)
                    after[static_cast<size_t>(y) * kScreenWidth + x] ^= 0x00FFFF00u;
            const ScreenArea changed = changedArea(before.data(), after.data());
            // Right and bottom are exclusive: one changed pixel at 5, 7 is the area 5, 7, 6, 8.
            ASSERT_EQ(changed, (ScreenArea{left, top, left + w, top + h}));
            // The area is in screen pixels, the rectangle to draw in output pixels. In the sharp
            // mode it must also take in output pixels that blend a changed pixel with an unchanged
            // neighbour, or they would keep their old colour.
            view.draw(after.data(), view.covering(changed), reinterpret_cast<uint8_t*>(shown.data()),
                      c.width * 4);
            std::vector<uint32_t> whole(shown.size());
            view.draw(after.data(), view.destination(), reinterpret_cast<uint8_t*>(whole.data()),
                      c.width * 4);
            const ViewRect d = view.destination();
            int differing = 0;
            for (int y = d.y; y < d.y + d.h; ++y)
                for (int x = d.x; x < d.x + d.w; ++x)
                    differing += shown[static_cast<size_t>(y) * c.width + x] !=
                                 whole[static_cast<size_t>(y) * c.width + x];
            ASSERT_EQ(differing, 0) << static_cast<int>(c.mode) << " " << c.width << "x" << c.height
                                    << " round " << round;
            // The shown buffer is never redrawn whole after the first draw, so anything left stale
            // would carry into later rounds; that is why the checks above stop the test at once.
            before = after;
        }
    }
    const std::vector<uint32_t> same(kScreenPixels, 0xFF0000AAu);
    EXPECT_TRUE(changedArea(same.data(), same.data()).empty());
}

TEST(Picture, ScaleModesByName) {
    // Names match only in lower case: a capital letter yields no mode, not a default one.
    EXPECT_EQ(parseScaleMode("sharp"), ScaleMode::Sharp);
    EXPECT_EQ(parseScaleMode("pixel"), ScaleMode::Pixel);
    EXPECT_EQ(parseScaleMode("square"), ScaleMode::Square);
    EXPECT_EQ(parseScaleMode("Sharp"), std::nullopt);
    EXPECT_EQ(parseScaleMode(""), std::nullopt);
}

}  // namespace
}  // namespace bm
