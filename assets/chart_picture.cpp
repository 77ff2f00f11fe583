// "map.pic": the sea chart between Jutland, Zealand and Scania, with the status panel's frame.
//
// Land is drawn from the game's own chart table (game/chart_data.h), so the coast lies exactly
// where the ship runs aground. Each cell is ten pixels square, the ship icon's size. The coast is
// shaped within the cells: the land of the cells is softened into rounded shores with a gentle
// wave, but the middle of every cell keeps its own kind, so that the ship icon drawn on a cell
// (its top-left corner at the cell's corner) always stands with its middle on land for a land
// cell and on open water for a sea cell.
#include <algorithm>
#include <array>
#include <cmath>

#include "assets/sources.h"
#include "game/chart_data.h"

namespace bm::assets {

namespace {

constexpr int kCell = 10;
constexpr int kColumns = 31;
constexpr int kRows = 16;
constexpr int kChartWidth = kColumns * kCell;  // 310: x 310..319 is the chart's border
constexpr int kChartHeight = kRows * kCell;    // 160: y 160..199 is the status panel

// The chart's colours in palette 0.
constexpr int kSea = 0;    // blue
constexpr int kLand = 1;   // green
constexpr int kPort = 2;   // red
constexpr int kShore = 3;  // brown: the shore line, the names, the frame

using CellGrid = std::array<std::array<bool, kColumns>, kRows>;

// Land and port cells: a port is a town on the shore, so it is drawn as land.
CellGrid landCells() {
    CellGrid g{};
    forEachLandCell([&](int x, int y) { g[static_cast<size_t>(y)][static_cast<size_t>(x)] = true; });
    for (const auto& p : portCells) g[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)] = true;
    return g;
}

// A smooth wave from a fixed lattice of values, to break the straight shores of the cells.
double hashValue(int i, int j) {
    uint32_t h = static_cast<uint32_t>(i) * 374761393u + static_cast<uint32_t>(j) * 668265263u + 0x9E3779B9u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0 * 2.0 - 1.0;
}

double smoothWave(double x, double y, double spacing) {
    const double gx = x / spacing, gy = y / spacing;
    const int i = static_cast<int>(std::floor(gx)), j = static_cast<int>(std::floor(gy));
    const double fx = gx - i, fy = gy - j;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hashValue(i, j) + (hashValue(i + 1, j) - hashValue(i, j)) * sx;
    const double b = hashValue(i, j + 1) + (hashValue(i + 1, j + 1) - hashValue(i, j + 1)) * sx;
    return a + (b - a) * sy;
}

using PixelMask = std::array<std::array<bool, kChartWidth>, kChartHeight>;

// Which pixels of the chart are land: the cells blurred into soft shapes, waved, cut at half,
// then the middle of each cell forced to its own kind.
PixelMask shapeLand(const CellGrid& cells) {
    // Beyond the chart's edge the land of the edge cells runs on.
    auto cellAt = [&](int px, int py) {
        return cells[static_cast<size_t>(std::clamp(py, 0, kChartHeight - 1) / kCell)]
                    [static_cast<size_t>(std::clamp(px, 0, kChartWidth - 1) / kCell)];
    };
    constexpr int kRadius = 7;
    constexpr double kSigma = 3.2;
    std::array<double, 2 * kRadius + 1> kernel{};
    double sum = 0;
    for (int k = -kRadius; k <= kRadius; ++k) sum += kernel[static_cast<size_t>(k + kRadius)] = std::exp(-k * k / (2 * kSigma * kSigma));
    for (auto& k : kernel) k /= sum;

    static std::array<std::array<double, kChartWidth + 2 * kRadius>, kChartHeight + 2 * kRadius> across{};
    for (int y = -kRadius; y < kChartHeight + kRadius; ++y)
        for (int x = 0; x < kChartWidth; ++x) {
            double v = 0;
            for (int k = -kRadius; k <= kRadius; ++k) v += kernel[static_cast<size_t>(k + kRadius)] * (cellAt(x + k, y) ? 1.0 : 0.0);
            across[static_cast<size_t>(y + kRadius)][static_cast<size_t>(x)] = v;
        }
    PixelMask land{};
    for (int y = 0; y < kChartHeight; ++y)
        for (int x = 0; x < kChartWidth; ++x) {
            double v = 0;
            for (int k = -kRadius; k <= kRadius; ++k)
                v += kernel[static_cast<size_t>(k + kRadius)] * across[static_cast<size_t>(y + k + kRadius)][static_cast<size_t>(x)];
            v += 0.16 * smoothWave(x, y, 7.0) + 0.08 * smoothWave(x + 100, y + 50, 3.5);
            land[static_cast<size_t>(y)][static_cast<size_t>(x)] = v > 0.5;
        }
    // The middle of every cell: four pixels square, offsets 3..6.
    for (int cy = 0; cy < kRows; ++cy)
        for (int cx = 0; cx < kColumns; ++cx)
            for (int y = 3; y <= 6; ++y)
                for (int x = 3; x <= 6; ++x)
                    land[static_cast<size_t>(cy * kCell + y)][static_cast<size_t>(cx * kCell + x)] =
                        cells[static_cast<size_t>(cy)][static_cast<size_t>(cx)];
    return land;
}

// Drops lone pixels that would read as noise: a pixel whose four neighbours are mostly the other kind.
void smoothShore(PixelMask& land) {
    for (int pass = 0; pass < 2; ++pass) {
        PixelMask next = land;
        for (int y = 0; y < kChartHeight; ++y)
            for (int x = 0; x < kChartWidth; ++x) {
                if (x % kCell >= 3 && x % kCell <= 6 && y % kCell >= 3 && y % kCell <= 6) continue;
                const bool self = land[static_cast<size_t>(y)][static_cast<size_t>(x)];
                int same = 0;
                const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
                for (int d = 0; d < 4; ++d) {
                    const int nx = std::clamp(x + dx[d], 0, kChartWidth - 1), ny = std::clamp(y + dy[d], 0, kChartHeight - 1);
                    same += land[static_cast<size_t>(ny)][static_cast<size_t>(nx)] == self;
                }
                if (same <= 1) next[static_cast<size_t>(y)][static_cast<size_t>(x)] = !self;
            }
        land = next;
    }
}

void paintLand(Display& d, const PixelMask& land) {
    auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kChartWidth || y >= kChartHeight) return true;  // the shore runs on past the edge
        return land[static_cast<size_t>(y)][static_cast<size_t>(x)];
    };
    for (int y = 0; y < kChartHeight; ++y)
        for (int x = 0; x < kChartWidth; ++x) {
            if (!at(x, y)) continue;
            const bool shore = !at(x + 1, y) || !at(x - 1, y) || !at(x, y + 1) || !at(x, y - 1);
            d.setPixel(x, y, shore ? kShore : kLand);
        }
}

// A port: a red town mark on the shore.
void drawPortMark(Display& d, int cx, int cy) {
    const int x = cx * kCell, y = cy * kCell;
    d.fillBox(x + 2, y + 2, x + 7, y + 7, kShore);
    d.fillBox(x + 3, y + 3, x + 6, y + 6, kPort);
}

// Where each port's name stands (top-left of the lettering), chosen so that the names keep off the
// middle of the sea cells: they run along the line between two rows of cells.
struct PortLabel {
    std::string_view name;
    int x, y;
};
constexpr PortLabel kPortLabels[] = {
    {"COPENHAGEN", 263, 117}, {"ELSINORE", 214, 57},  {"HUNDESTED", 167, 67}, {"GRENAA", 102, 17},
    {"EBELTOFT", 82, 47},     {"KALUNDBORG", 68, 137}, {"MOELLE", 212, 27},
};

void drawPanelFrame(Display& d) {
    // The chart's right border, beside the encounter window.
    d.fillBox(kChartWidth, 0, 319, kChartHeight - 1, kSea);
    d.drawLine(kChartWidth + 2, 0, kChartWidth + 2, 161, kShore);
    d.drawLine(317, 0, 317, 199, kShore);
    // The panel: a box with the same three columns as the battle status panel.
    d.fillBox(0, kChartHeight, 319, 199, kSea);
    d.drawLine(2, 163, 317, 163, kShore);
    d.drawLine(2, 196, 317, 196, kShore);
    d.drawLine(2, 163, 2, 196, kShore);
    d.drawLine(100, 163, 100, 196, kShore);
    d.drawLine(210, 163, 210, 196, kShore);
    d.drawLine(3, 179, 316, 179, kLand);
}

}  // namespace

void drawChartPicture(Display& d, const Lettering& lettering) {
    d.clearScreen();
    const CellGrid cells = landCells();
    PixelMask land = shapeLand(cells);
    smoothShore(land);
    paintLand(d, land);
    for (const auto& p : portCells) drawPortMark(d, p.x, p.y);
    for (const auto& label : kPortLabels) lettering.draw(d, label.x, label.y, "small", label.name, kShore);
    drawPanelFrame(d);
}

}  // namespace bm::assets
