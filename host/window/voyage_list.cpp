#include "host/window/voyage_list.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace bm {

namespace {

// The window's own lettering: 5x8 letters (the eighth row for the tails of g, j, p, q, y), each as
// five columns, the top row in the lowest bit, for the printable characters from the space to the
// tilde.
constexpr std::array<std::array<uint8_t, 5>, 95> kLetters = {{
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x80, 0x60, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x80, 0x6C, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01},
    {0x3E, 0x41, 0x49, 0x49, 0x7A}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x0C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x07, 0x08, 0x70, 0x08, 0x07}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x98, 0xA4, 0xA4, 0xA4, 0x7C},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x40, 0x80, 0x84, 0x7D, 0x00},
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0xFC, 0x24, 0x24, 0x24, 0x18},
    {0x18, 0x24, 0x24, 0x24, 0xFC}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x9C, 0xA0, 0xA0, 0xA0, 0x7C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x08, 0x04, 0x08, 0x10, 0x08},
}};

constexpr uint32_t kPanel = 0xE0101828;  // the list's ground: dark blue, nearly opaque
constexpr uint32_t kChosenRow = 0xFF2C4870;
constexpr uint32_t kText = 0xFFE8E8E8;
constexpr uint32_t kDim = 0xFFA0A8B0;
constexpr uint32_t kHeading = 0xFFFFD060;
constexpr uint32_t kFrame = 0xFF607890;

void fillRect(Canvas c, int x, int y, int w, int h, uint32_t argb) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(c.width, x + w), y1 = std::min(c.height, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) c.pixels[static_cast<std::ptrdiff_t>(yy) * c.pitch + xx] = argb;
}

uint32_t blend(uint32_t under, uint32_t over) {
    const uint32_t a = over >> 24;
    auto channel = [&](int shift) {
        const uint32_t u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        return ((o * a + u * (255 - a)) / 255) << shift;
    };
    return 0xFF000000 | channel(16) | channel(8) | channel(0);
}

// The text cut to fit `width` pixels, with ".." where it was cut.
std::string fitted(const std::string& text, int width, int scale) {
    const auto fits = static_cast<size_t>(std::max(0, width / letterWidth(scale)));
    if (text.size() <= fits) return text;
    return fits < 2 ? std::string() : text.substr(0, fits - 2) + "..";
}

}  // namespace

int letterWidth(int scale) {
    return 6 * scale;
}

int drawText(Canvas c, int x, int y, const std::string& text, uint32_t argb, int scale) {
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        const auto& letter = kLetters[code >= 0x20 && code < 0x7F ? code - 0x20 : '?' - 0x20];
        for (int col = 0; col < 5; ++col)
            for (int row = 0; row < 8; ++row)
                if ((letter[static_cast<size_t>(col)] >> row) & 1)
                    fillRect(c, x + col * scale, y + row * scale, scale, scale, argb);
        x += letterWidth(scale);
    }
    return x;
}

void shadeRect(Canvas c, int x, int y, int w, int h, uint32_t argb) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(c.width, x + w), y1 = std::min(c.height, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            uint32_t& p = c.pixels[static_cast<std::ptrdiff_t>(yy) * c.pitch + xx];
            p = blend(p, argb);
        }
}

void drawPicture(Canvas c, int x, int y, int w, int h, const std::vector<uint32_t>& picture, int pictureWidth,
                 int pictureHeight) {
    const int pw = pictureWidth;
    const int ph = pictureHeight;
    if (picture.size() < static_cast<size_t>(pw) * static_cast<size_t>(ph) || pw <= 0 || ph <= 0 || w <= 0 ||
        h <= 0)
        return;
    for (int yy = 0; yy < h; ++yy) {
        if (y + yy < 0 || y + yy >= c.height) continue;
        const int sy = yy * ph / h;
        for (int xx = 0; xx < w; ++xx) {
            if (x + xx < 0 || x + xx >= c.width) continue;
            const int sx = xx * pw / w;
            c.pixels[static_cast<std::ptrdiff_t>(y + yy) * c.pitch + x + xx] =
                0xFF000000 |
                picture[static_cast<size_t>(sy) * static_cast<size_t>(pw) + static_cast<size_t>(sx)];
        }
    }
}

void drawVoyageList(Canvas c, VoyageListView& view) {
    const int scale = std::max(1, std::min(c.width / 420, c.height / 300));
    const int line = 10 * scale;
    const int margin = 8 * scale;
    shadeRect(c, 0, 0, c.width, c.height, kPanel);
    int y = margin;
    drawText(c, margin, y, "Voyages", kHeading, scale * 2);
    y += 2 * line + scale * 2;
    // The rows at the left, the chosen one's pictures at the right.
    const int pictureWidth = std::min(c.width * 2 / 5, (c.height - 4 * line) * 8 / 10);
    const int listWidth = c.width - 3 * margin - pictureWidth;
    const int rowHeight = 3 * line + 3 * scale;
    const int footer = 2 * line;
    const int shown = std::max(1, (c.height - y - footer - margin) / rowHeight);
    if (view.rows.empty()) {
        drawText(c, margin, y, fitted("No voyages yet: every game played is kept here.", listWidth, scale),
                 kText, scale);
    }
    if (view.chosen < view.first) view.first = view.chosen;
    if (view.chosen >= view.first + static_cast<size_t>(shown))
        view.first = view.chosen + 1 - static_cast<size_t>(shown);
    for (size_t i = view.first; i < view.rows.size() && i < view.first + static_cast<size_t>(shown); ++i) {
        const VoyageListRow& row = view.rows[i];
        const int top = y + static_cast<int>(i - view.first) * rowHeight;
        if (i == view.chosen)
            fillRect(c, margin - 2 * scale, top - scale, listWidth + 4 * scale, rowHeight, kChosenRow);
        drawText(c, margin, top, fitted(row.title, listWidth, scale), kText, scale);
        drawText(c, margin, top + line, fitted(row.detail, listWidth, scale), kDim, scale);
        drawText(c, margin, top + 2 * line, fitted(row.standing, listWidth, scale), kDim, scale);
    }
    // The picture area: the chosen voyage's last screen, small, and its route chart below it.
    const int px = c.width - margin - pictureWidth;
    const int ph = pictureWidth * 200 / 320 * 5 / 6;  // the old screen's 4:3 shape
    fillRect(c, px - scale, y - scale, pictureWidth + 2 * scale, ph + 2 * scale, kFrame);
    fillRect(c, px, y, pictureWidth, ph, 0xFF000000);
    if (view.chosen < view.rows.size()) {
        const VoyageListRow& row = view.rows[view.chosen];
        drawPicture(c, px, y, pictureWidth, ph, row.lastScreen, row.screenWidth, row.screenHeight);
        const int cy = y + ph + line;
        if (!row.chart.empty()) {
            const int chartHeight =
                std::min(c.height - cy - footer - margin,
                         pictureWidth * std::max(1, row.chartHeight) / std::max(1, row.chartWidth));
            drawPicture(c, px, cy, pictureWidth, chartHeight, row.chart, row.chartWidth, row.chartHeight);
        }
    }
    drawText(c, margin, c.height - footer, fitted(view.note, c.width - 2 * margin, scale), kHeading, scale);
}

void drawMessage(Canvas c, const std::vector<std::string>& lines) {
    const int scale = std::max(1, std::min(c.width / 420, c.height / 300));
    const int line = 10 * scale;
    const int margin = 6 * scale;
    const int width = c.width - 4 * margin;
    const int height = static_cast<int>(lines.size()) * line + 2 * margin;
    const int x = 2 * margin;
    const int y = c.height - height - 2 * margin;
    shadeRect(c, x, y, width, height, kPanel);
    for (size_t i = 0; i < lines.size(); ++i)
        drawText(c, x + margin, y + margin + static_cast<int>(i) * line,
                 fitted(lines[i], width - 2 * margin, scale), kText, scale);
}

}  // namespace bm
