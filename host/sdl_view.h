// How the window shows the 320x200 screen: the three ways of scaling it, the size the window
// opens at, and the colours of the colour graphics adapter. Pure functions of sizes and screen
// memory, so that they are tested without a window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

// The colour number 0..3 of every pixel, row by row, from the interleaved screen memory.
void decodeScreen(const uint8_t* memory, uint8_t* colourNumbers);
// The frame as 0xFFRRGGBB pixels, row by row (kScreenPixels of them).
void frameToArgb(const FrameView& frame, uint32_t* pixels);

}  // namespace bm
