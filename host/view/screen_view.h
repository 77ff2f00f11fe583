// How the window shows the 320x200 screen: the three ways of scaling it, the size the window
// opens at, and the colours of the colour graphics adapter. Pure functions of sizes and screen
// memory, so that they are tested without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_values.h"

namespace bm {

enum class ScaleMode {
    Sharp,   // the true 4:3 shape: whole-number nearest upscale, then smooth to the largest 4:3 area
    Pixel,   // whole-number factors per axis close to 4:3 (5x6, 4x5, 3x4, ...)
    Square,  // square pixels at a whole-number scale
};

std::optional<ScaleMode> parseScaleMode(std::string_view name);

struct ViewRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// Where the picture goes in an output of this many pixels (letterboxed, centred).
ViewRect destinationRect(ScaleMode mode, int outputWidth, int outputHeight);

// For the sharp mode: the whole-number factors of the nearest-pixel upscale into the intermediate
// picture, the largest that do not pass the destination in each direction (at least 1).
struct Prescale {
    int x = 1;
    int y = 1;
};
Prescale sharpPrescale(const ViewRect& destination);

// How far a picture of this size is from the true 4:3 shape: the ratio of the larger to the
// smaller of its shape and 4:3 (1 exactly 4:3; square pixels, 1.6 against 1.333, are 1.2).
double aspectDistance(int w, int h);

// The smallest the window may be made.
inline constexpr int kMinimumWindowWidth = 320;
inline constexpr int kMinimumWindowHeight = 240;

// The window's first size within 80% of the desktop: the largest whole multiple of 320x240, or
// in the pixel mode the picture at the factors that mode finds there (3x4 pixels, 960x800, on a
// 1920x1080 desktop), so that it opens without bars and near 4:3.
struct WindowSize {
    int w = 320;
    int h = 240;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
WindowSize initialWindowSize(ScaleMode mode, int desktopWidth, int desktopHeight);

// Colours as 0xRRGGBB. Colour 0 is the background, one of the adapter's sixteen; colours 1..3
// come from the palette: 0 green, red, brown; 1 cyan, magenta, white. The white is the bright
// FFFFFF, as in the headless runner's pictures.
uint32_t adapterColour(int index);
std::array<uint32_t, 4> frameColours(int background, int palette);

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr size_t kScreenPixels = size_t{kScreenWidth} * kScreenHeight;
inline constexpr size_t kScreenMemoryBytes = 16384;

// The screen's text as Alt+C copies it: the 25 rows read back as the headless runner reads them,
// but a cell of a picture as a space; each row without its trailing spaces, and the blank rows at
// the end left out.
std::string screenText(const uint8_t* memory);

// A part of the 320x200 screen: columns [left, right) and rows [top, bottom).
struct ScreenArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};
inline constexpr ScreenArea kWholeScreen{0, 0, kScreenWidth, kScreenHeight};

// The smallest area in which two frames of 0xAARRGGBB pixels differ (empty when they are equal).
ScreenArea changedArea(const uint32_t* before, const uint32_t* after);

// The screen scaled on the processor, for a window drawn without a graphics card. It draws what
// the renderer draws in each mode: nearest pixels, and in the sharp mode the whole-number upscale
// smoothed into the 4:3 area as a linear filter samples it at pixel centres. Which screen pixels
// and weights make each column and row of the output is worked out once per output size, so a
// frame costs only the part of the output that the screen's change touches.
class SoftwareView {
  public:
    // Lays the picture out in an output of this many pixels, as destinationRect does.
    void layout(ScaleMode mode, int outputWidth, int outputHeight);
    const ViewRect& destination() const { return destination_; }
    // The part of the output (within the destination) that shows this area of the screen.
    ViewRect covering(const ScreenArea& area) const;
    // Draws that part of the output from the screen's 0xAARRGGBB pixels into OUTPUT, which holds
    // the output's pixels 32 bits each, rows PITCH bytes apart, its pixel (0, 0) first.
    void draw(const uint32_t* screen, const ViewRect& part, uint8_t* output, int pitch) const;

  private:
    // One output column (or row) blends screen column (row) `first` with `second`, the second
    // weighing `weight` of 256.
    struct Sample {
        int first = 0;
        int second = 0;
        int weight = 0;
    };
    static std::vector<Sample> samples(int screenSize, int prescale, int outputSize, bool smooth);
    static std::pair<int, int> span(const std::vector<Sample>& samples, int from, int to);
    void scaleRow(const uint32_t* screenRow, int left, int right, uint32_t* out) const;

    ViewRect destination_;
    std::vector<Sample> columns_;
    std::vector<Sample> rows_;
    // Two screen rows scaled across, for the rows of the output between them.
    mutable std::vector<uint32_t> upper_;
    mutable std::vector<uint32_t> lower_;
};

// The colour number 0..3 of every pixel, row by row, from the interleaved screen memory.
void decodeScreen(const uint8_t* memory, uint8_t* colourNumbers);
// The frame as 0xFFRRGGBB pixels, row by row (kScreenPixels of them).
void frameToArgb(const FrameView& frame, uint32_t* pixels);

}  // namespace bm
