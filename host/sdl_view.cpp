#include "host/sdl_view.h"

#include <algorithm>

#include "platform/adapter_colours.h"
#include "platform/display.h"

namespace bm {

namespace {

// The screen shown at its true shape is 4:3: the old monitor drew the 200 rows as tall as 240
// square pixels would be.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

ViewRect centred(int w, int h, int outputWidth, int outputHeight) {
    return ViewRect{(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

ViewRect largestFourByThree(int outputWidth, int outputHeight) {
    if (int64_t{outputWidth} * kAspectHeight > int64_t{outputHeight} * kAspectWidth)
        return centred(outputHeight * kAspectWidth / kAspectHeight, outputHeight, outputWidth, outputHeight);
    return centred(outputWidth, outputWidth * kAspectHeight / kAspectWidth, outputWidth, outputHeight);
}

}  // namespace

double aspectDistance(int w, int h) {
    const double shape = static_cast<double>(w) * kAspectHeight / (static_cast<double>(h) * kAspectWidth);
    return shape >= 1.0 ? shape : 1.0 / shape;
}

namespace {

// Square pixels are as far from the true shape as the pixel mode ever goes: 1.6 against 4:3.
const double kSquareDistance = aspectDistance(kScreenWidth, kScreenHeight);

// Whole-number factors per axis: the tallest row factor that fits, with the column factor that
// brings the picture nearest to 4:3; a pair further from 4:3 than square pixels are is passed over
// for a smaller one.
ViewRect pixelFactors(int outputWidth, int outputHeight) {
    const int widest = outputWidth / kScreenWidth;
    for (int rowFactor = outputHeight / kScreenHeight; rowFactor >= 1; --rowFactor) {
        int best = 0;
        for (int columnFactor = 1; columnFactor <= widest; ++columnFactor)
            if (best == 0 || aspectDistance(kScreenWidth * columnFactor, kScreenHeight * rowFactor) <
                                 aspectDistance(kScreenWidth * best, kScreenHeight * rowFactor))
                best = columnFactor;
        if (best == 0 ||
            aspectDistance(kScreenWidth * best, kScreenHeight * rowFactor) > kSquareDistance + 1e-9)
            continue;
        return centred(kScreenWidth * best, kScreenHeight * rowFactor, outputWidth, outputHeight);
    }
    return largestFourByThree(outputWidth, outputHeight);
}

ViewRect squarePixels(int outputWidth, int outputHeight) {
    const int factor = std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight);
    if (factor < 1) {
        // Smaller than the screen itself: shrink it whole, keeping square pixels.
        if (int64_t{outputWidth} * kScreenHeight > int64_t{outputHeight} * kScreenWidth)
            return centred(outputHeight * kScreenWidth / kScreenHeight, outputHeight, outputWidth,
                           outputHeight);
        return centred(outputWidth, outputWidth * kScreenHeight / kScreenWidth, outputWidth, outputHeight);
    }
    return centred(kScreenWidth * factor, kScreenHeight * factor, outputWidth, outputHeight);
}

}  // namespace

std::optional<ScaleMode> parseScaleMode(std::string_view name) {
    if (name == "sharp") return ScaleMode::Sharp;
    if (name == "pixel") return ScaleMode::Pixel;
    if (name == "square") return ScaleMode::Square;
    return std::nullopt;
}

ViewRect destinationRect(ScaleMode mode, int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return ViewRect{};
    switch (mode) {
        case ScaleMode::Sharp:
            return largestFourByThree(outputWidth, outputHeight);
        case ScaleMode::Pixel:
            return pixelFactors(outputWidth, outputHeight);
        case ScaleMode::Square:
            return squarePixels(outputWidth, outputHeight);
    }
    return ViewRect{};
}

Prescale sharpPrescale(const ViewRect& destination) {
    return Prescale{std::max(1, destination.w / kScreenWidth), std::max(1, destination.h / kScreenHeight)};
}

WindowSize initialWindowSize(ScaleMode mode, int desktopWidth, int desktopHeight) {
    if (mode == ScaleMode::Pixel) {
        // The window is the picture: its factors are the best the pixel mode finds in that space.
        const ViewRect picture = destinationRect(mode, desktopWidth * 4 / 5, desktopHeight * 4 / 5);
        return WindowSize{std::max(picture.w, kMinimumWindowWidth),
                          std::max(picture.h, kMinimumWindowHeight)};
    }
    const int factor = std::max(1, std::min(desktopWidth * 4 / 5 / 320, desktopHeight * 4 / 5 / 240));
    return WindowSize{320 * factor, 240 * factor};
}

uint32_t adapterColour(int index) {
    return kAdapterColours[static_cast<size_t>(index & 15)];
}

std::array<uint32_t, 4> frameColours(int background, int palette) {
    return screenColours(background, palette);
}

std::string screenText(const uint8_t* memory) {
    Display shown;
    shown.loadMemory(memory, kScreenMemoryBytes);
    std::string text;
    std::string blankRows;
    for (int row = 1; row <= Display::kRows; ++row) {
        std::string line = screenRowText(shown, row, U' ');
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            blankRows += "\n";
            continue;
        }
        text += blankRows + line + "\n";
        blankRows.clear();
    }
    return text;
}

void decodeScreen(const uint8_t* memory, uint8_t* colourNumbers) {
    for (int y = 0; y < kScreenHeight; ++y) {
        // Even rows fill the first bank of the memory, odd rows the second from offset 8192.
        const uint8_t* row = memory + (y & 1) * 8192 + 80 * (y >> 1);
        uint8_t* out = colourNumbers + static_cast<size_t>(y) * kScreenWidth;
        for (int byte = 0; byte < 80; ++byte) {
            const uint8_t packed = row[byte];
            out[4 * byte] = static_cast<uint8_t>(packed >> 6);
            out[4 * byte + 1] = static_cast<uint8_t>((packed >> 4) & 3);
            out[4 * byte + 2] = static_cast<uint8_t>((packed >> 2) & 3);
            out[4 * byte + 3] = static_cast<uint8_t>(packed & 3);
        }
    }
}

void frameToArgb(const FrameView& frame, uint32_t* pixels) {
    std::array<uint32_t, 4> colours = frameColours(frame.background, frame.palette);
    for (uint32_t& c : colours) c |= 0xFF000000u;
    // Straight from the screen memory, four pixels to a byte, with no picture in between.
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* row = frame.memory + (y & 1) * 8192 + 80 * (y >> 1);
        uint32_t* out = pixels + static_cast<size_t>(y) * kScreenWidth;
        for (int byte = 0; byte < 80; ++byte, out += 4) {
            const uint8_t packed = row[byte];
            out[0] = colours[packed >> 6];
            out[1] = colours[(packed >> 4) & 3];
            out[2] = colours[(packed >> 2) & 3];
            out[3] = colours[packed & 3];
        }
    }
}

}  // namespace bm
