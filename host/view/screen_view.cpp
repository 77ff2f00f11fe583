#include "host/view/screen_view.h"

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

ScreenArea changedArea(const uint32_t* before, const uint32_t* after) {
    ScreenArea area{kScreenWidth, kScreenHeight, 0, 0};
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t* was = before + static_cast<size_t>(y) * kScreenWidth;
        const uint32_t* is = after + static_cast<size_t>(y) * kScreenWidth;
        if (std::equal(was, was + kScreenWidth, is)) continue;
        int left = 0;
        while (was[left] == is[left]) ++left;
        int right = kScreenWidth;
        while (was[right - 1] == is[right - 1]) --right;
        area.left = std::min(area.left, left);
        area.right = std::max(area.right, right);
        area.top = std::min(area.top, y);
        area.bottom = y + 1;
    }
    return area.empty() ? ScreenArea{} : area;
}

namespace {

// A blend of two 0xAARRGGBB pixels, the second weighing WEIGHT of 256, rounded; red and blue are
// worked out side by side in one word, green and alpha in another.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8;
    const uint32_t alphaGreen =
        ((a >> 8 & 0x00FF00FFu) * keep + (b >> 8 & 0x00FF00FFu) * weight + 0x00800080u) & 0xFF00FF00u;
    return (redBlue & 0x00FF00FFu) | alphaGreen;
}

}  // namespace

std::vector<SoftwareView::Sample> SoftwareView::samples(int screenSize, int prescale, int outputSize,
                                                        bool smooth) {
    std::vector<Sample> result(static_cast<size_t>(outputSize));
    const int64_t twice = 2 * int64_t{outputSize};
    if (!smooth) {
        // Nearest pixels: the screen pixel under the output pixel's centre.
        for (int x = 0; x < outputSize; ++x) {
            const int nearest = static_cast<int>((2 * int64_t{x} + 1) * screenSize / twice);
            result[static_cast<size_t>(x)] = Sample{nearest, nearest, 0};
        }
        return result;
    }
    // The upscaled picture is PRESCALE times the screen; output pixel x samples it at its centre,
    // (x + 1/2) * upscaled / output - 1/2, between two of its pixels, each a screen pixel. Worked
    // out in halves of an output pixel, so that every step is a whole number.
    const int64_t upscaled = int64_t{screenSize} * prescale;
    for (int x = 0; x < outputSize; ++x) {
        const int64_t position = (2 * int64_t{x} + 1) * upscaled - outputSize;
        Sample& sample = result[static_cast<size_t>(x)];
        if (position < 0) continue;  // before the first pixel's centre: the first pixel alone
        const int64_t left = position / twice;
        const int64_t right = std::min(left + 1, upscaled - 1);
        sample.first = static_cast<int>(left / prescale);
        sample.second = static_cast<int>(right / prescale);
        if (sample.first != sample.second)
            sample.weight = static_cast<int>(((position % twice) * 256 + outputSize) / twice);
    }
    return result;
}

void SoftwareView::layout(ScaleMode mode, int outputWidth, int outputHeight) {
    destination_ = destinationRect(mode, outputWidth, outputHeight);
    const bool smooth = mode == ScaleMode::Sharp;
    const Prescale prescale = smooth ? sharpPrescale(destination_) : Prescale{1, 1};
    columns_ = samples(kScreenWidth, prescale.x, destination_.w, smooth);
    rows_ = samples(kScreenHeight, prescale.y, destination_.h, smooth);
    upper_.assign(static_cast<size_t>(destination_.w), 0);
    lower_.assign(static_cast<size_t>(destination_.w), 0);
}

std::pair<int, int> SoftwareView::span(const std::vector<Sample>& samples, int from, int to) {
    // The samples run in order, so those that read screen pixels from..to-1 lie together.
    int begin = 0;
    const int count = static_cast<int>(samples.size());
    while (begin < count && samples[static_cast<size_t>(begin)].second < from) ++begin;
    int end = begin;
    while (end < count && samples[static_cast<size_t>(end)].first < to) ++end;
    return {begin, end};
}

ViewRect SoftwareView::covering(const ScreenArea& area) const {
    if (area.empty()) return ViewRect{};
    const auto [left, right] = span(columns_, area.left, area.right);
    const auto [top, bottom] = span(rows_, area.top, area.bottom);
    return ViewRect{destination_.x + left, destination_.y + top, right - left, bottom - top};
}

void SoftwareView::scaleRow(const uint32_t* screenRow, int left, int right, uint32_t* out) const {
    for (int x = left; x < right; ++x) {
        const Sample& s = columns_[static_cast<size_t>(x)];
        out[x] = s.weight == 0
                     ? screenRow[s.first]
                     : blend(screenRow[s.first], screenRow[s.second], static_cast<uint32_t>(s.weight));
    }
}

void SoftwareView::draw(const uint32_t* screen, const ViewRect& part, uint8_t* output, int pitch) const {
    const int left = part.x - destination_.x;
    const int right = left + part.w;
    int upperRow = -1;
    int lowerRow = -1;
    for (int y = part.y - destination_.y; y < part.y - destination_.y + part.h; ++y) {
        const Sample& s = rows_[static_cast<size_t>(y)];
        // Consecutive output rows mostly read the same screen rows: each is scaled across once.
        if (upperRow != s.first) {
            if (lowerRow == s.first) {
                upper_.swap(lower_);
                lowerRow = upperRow;
            } else {
                scaleRow(screen + static_cast<size_t>(s.first) * kScreenWidth, left, right, upper_.data());
            }
            upperRow = s.first;
        }
        auto* out = reinterpret_cast<uint32_t*>(output + static_cast<ptrdiff_t>(destination_.y + y) * pitch) +
                    destination_.x;
        if (s.weight == 0) {
            std::copy(upper_.begin() + left, upper_.begin() + right, out + left);
            continue;
        }
        if (lowerRow != s.second) {
            scaleRow(screen + static_cast<size_t>(s.second) * kScreenWidth, left, right, lower_.data());
            lowerRow = s.second;
        }
        const auto weight = static_cast<uint32_t>(s.weight);
        for (int x = left; x < right; ++x)
            out[x] = blend(upper_[static_cast<size_t>(x)], lower_[static_cast<size_t>(x)], weight);
    }
}

}  // namespace bm
