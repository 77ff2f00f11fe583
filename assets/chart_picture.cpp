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

#include "assets/drawing.h"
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

// The land cells of the chart, and with them the port cells when asked.
CellGrid landCells(bool withPorts) {
    CellGrid g{};
    forEachLandCell([&](int x, int y) { g[static_cast<size_t>(y)][static_cast<size_t>(x)] = true; });
    if (withPorts)
        for (const auto& p : portCells) g[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)] = true;
    return g;
}

bool isPortCell(int x, int y) {
    for (const auto& p : portCells)
        if (p.x == x && p.y == y) return true;
    return false;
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
    for (int k = -kRadius; k <= kRadius; ++k)
        sum += kernel[static_cast<size_t>(k + kRadius)] = std::exp(-k * k / (2 * kSigma * kSigma));
    for (auto& k : kernel) k /= sum;

    static std::array<std::array<double, kChartWidth + 2 * kRadius>, kChartHeight + 2 * kRadius> across{};
    for (int y = -kRadius; y < kChartHeight + kRadius; ++y)
        for (int x = 0; x < kChartWidth; ++x) {
            double v = 0;
            for (int k = -kRadius; k <= kRadius; ++k)
                v += kernel[static_cast<size_t>(k + kRadius)] * (cellAt(x + k, y) ? 1.0 : 0.0);
            across[static_cast<size_t>(y + kRadius)][static_cast<size_t>(x)] = v;
        }
    PixelMask land{};
    for (int y = 0; y < kChartHeight; ++y)
        for (int x = 0; x < kChartWidth; ++x) {
            double v = 0;
            for (int k = -kRadius; k <= kRadius; ++k)
                v += kernel[static_cast<size_t>(k + kRadius)] *
                     across[static_cast<size_t>(y + k + kRadius)][static_cast<size_t>(x)];
            v += 0.22 * smoothWave(x, y, 9.0) + 0.12 * smoothWave(x + 100, y + 50, 4.5) +
                 0.05 * smoothWave(x + 37, y + 91, 2.0);
            land[static_cast<size_t>(y)][static_cast<size_t>(x)] = v > 0.5;
        }
    // The middle of every cell keeps its kind: four pixels square (offsets 3..6) of open water in a
    // sea cell; in a land cell six pixels square, so that its middle four lie inland of the shore.
    for (int cy = 0; cy < kRows; ++cy)
        for (int cx = 0; cx < kColumns; ++cx) {
            const bool kind = cells[static_cast<size_t>(cy)][static_cast<size_t>(cx)];
            const int from = kind ? 2 : 3, to = kind ? 7 : 6;
            for (int y = from; y <= to; ++y)
                for (int x = from; x <= to; ++x)
                    land[static_cast<size_t>(cy * kCell + y)][static_cast<size_t>(cx * kCell + x)] = kind;
        }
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
                    const int nx = std::clamp(x + dx[d], 0, kChartWidth - 1),
                              ny = std::clamp(y + dy[d], 0, kChartHeight - 1);
                    same += land[static_cast<size_t>(ny)][static_cast<size_t>(nx)] == self;
                }
                if (same <= 1) next[static_cast<size_t>(y)][static_cast<size_t>(x)] = !self;
            }
        land = next;
    }
}

bool inCellMiddle(int x, int y) {
    return x % kCell >= 3 && x % kCell <= 6 && y % kCell >= 3 && y % kCell <= 6;
}

// A town stands on its coast. Round each port the coast is shaped as if the port were sea, then the
// town is set on it: a round of land the size of its mark in the middle of the port's cell, joined
// to each neighbouring land cell by a neck along the line between the two cells' middles (for
// Hundested, at the tip of its peninsula, a spit across the corner). The mark's ring is then the
// shore where the town meets the sea. The necks keep off the middles of the sea cells beside them.
void settleTowns(PixelMask& land, const CellGrid& cells) {
    const PixelMask coast = shapeLand(landCells(false));
    auto isLand = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kColumns && y < kRows &&
               cells[static_cast<size_t>(y)][static_cast<size_t>(x)];
    };
    for (const auto& port : portCells) {
        const int px = port.x, py = port.y;
        const int left = std::max(0, px - 1) * kCell, right = std::min(kColumns, px + 2) * kCell;
        const int top = std::max(0, py - 1) * kCell, bottom = std::min(kRows, py + 2) * kCell;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                auto& pixel = land[static_cast<size_t>(y)][static_cast<size_t>(x)];
                pixel = coast[static_cast<size_t>(y)][static_cast<size_t>(x)];
                const double cx = x - (px * kCell + 4.5), cy = y - (py * kCell + 4.5);
                if (x / kCell == px && y / kCell == py && std::hypot(cx, cy) <= 3.0) pixel = true;
            }
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || !isLand(px + dx, py + dy) || isPortCell(px + dx, py + dy))
                    continue;
                const double ax = px * kCell + 4.5, ay = py * kCell + 4.5;
                const double bx = ax + dx * kCell, by = ay + dy * kCell;
                const double length2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
                for (int y = std::max(0, top); y < bottom; ++y)
                    for (int x = std::max(0, left); x < right; ++x) {
                        const double t =
                            std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2, 0.0, 1.0);
                        if (std::hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) > 2.5) continue;
                        if (inCellMiddle(x, y) && !isLand(x / kCell, y / kCell)) continue;
                        land[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
                    }
            }
    }
}

// Takes away land narrower than three pixels (threads and spikes off the shore), then water as
// narrow (cracks in the land): at four colours such slivers read as dirt. The cells' middles stay.
void clearSlivers(PixelMask& land) {
    auto at = [&](const PixelMask& m, int x, int y, bool beyond) {
        if (x < 0 || y < 0 || x >= kChartWidth || y >= kChartHeight) return beyond;
        return m[static_cast<size_t>(y)][static_cast<size_t>(x)];
    };
    for (const bool kind : {true, false}) {
        // Shrink the kind by one pixel all round, then grow what is left by one pixel again.
        PixelMask shrunk = land;
        for (int y = 0; y < kChartHeight; ++y)
            for (int x = 0; x < kChartWidth; ++x) {
                bool whole = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) whole = whole && at(land, x + dx, y + dy, kind) == kind;
                if (!whole) shrunk[static_cast<size_t>(y)][static_cast<size_t>(x)] = !kind;
            }
        for (int y = 0; y < kChartHeight; ++y)
            for (int x = 0; x < kChartWidth; ++x) {
                auto& pixel = land[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (pixel != kind || inCellMiddle(x, y)) continue;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) near = near || at(shrunk, x + dx, y + dy, !kind) == kind;
                if (!near) pixel = !kind;
            }
    }
}

// Drops specks of land in the sea and pools of sea in the land: pieces of a few pixels that hold
// no cell's middle read as dirt, not as islands or lakes.
void dropSpecks(PixelMask& land) {
    std::array<std::array<bool, kChartWidth>, kChartHeight> seen{};
    for (int sy = 0; sy < kChartHeight; ++sy)
        for (int sx = 0; sx < kChartWidth; ++sx) {
            if (seen[static_cast<size_t>(sy)][static_cast<size_t>(sx)]) continue;
            const bool kind = land[static_cast<size_t>(sy)][static_cast<size_t>(sx)];
            std::vector<std::pair<int, int>> piece{{sx, sy}}, todo{{sx, sy}};
            seen[static_cast<size_t>(sy)][static_cast<size_t>(sx)] = true;
            bool anchored = false;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                anchored |= inCellMiddle(x, y);
                const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    const int nx = x + dx[k], ny = y + dy[k];
                    if (nx < 0 || ny < 0 || nx >= kChartWidth || ny >= kChartHeight) {
                        anchored = true;  // a piece that runs off the chart is part of something larger
                        continue;
                    }
                    auto& s = seen[static_cast<size_t>(ny)][static_cast<size_t>(nx)];
                    if (s || land[static_cast<size_t>(ny)][static_cast<size_t>(nx)] != kind) continue;
                    s = true;
                    piece.push_back({nx, ny});
                    todo.push_back({nx, ny});
                }
            }
            if (!anchored && piece.size() < 40)
                for (auto [x, y] : piece) land[static_cast<size_t>(y)][static_cast<size_t>(x)] = !kind;
        }
}

// Makes sure each cell's footprint is mostly of its own kind, growing its kind round the cell's
// middle where the shaping left too little of it (a lone islet, a narrow sound).
void keepCellsTheirKind(PixelMask& land, const CellGrid& cells) {
    for (int cy = 0; cy < kRows; ++cy)
        for (int cx = 0; cx < kColumns; ++cx) {
            if (isPortCell(cx, cy)) continue;  // a town is the size of its mark
            const bool kind = cells[static_cast<size_t>(cy)][static_cast<size_t>(cx)];
            for (double r = 2.5;; r += 0.5) {
                int own = 0;
                for (int y = 0; y < kCell; ++y)
                    for (int x = 0; x < kCell; ++x)
                        own +=
                            land[static_cast<size_t>(cy * kCell + y)][static_cast<size_t>(cx * kCell + x)] ==
                            kind;
                if (own >= 60) break;
                for (int y = 0; y < kCell; ++y)
                    for (int x = 0; x < kCell; ++x)
                        if (std::hypot(x - 4.5, y - 4.5) <= r)
                            land[static_cast<size_t>(cy * kCell + y)][static_cast<size_t>(cx * kCell + x)] =
                                kind;
            }
        }
}

void paintLand(Display& d, const PixelMask& land) {
    auto at = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kChartWidth || y >= kChartHeight)
            return true;  // the shore runs on past the edge
        return land[static_cast<size_t>(y)][static_cast<size_t>(x)];
    };
    for (int y = 0; y < kChartHeight; ++y)
        for (int x = 0; x < kChartWidth; ++x) {
            if (!at(x, y)) continue;
            const bool shore = !at(x + 1, y) || !at(x - 1, y) || !at(x, y + 1) || !at(x, y - 1);
            d.setPixel(x, y, shore ? kShore : kLand);
        }
}

// A port: a red town mark in a brown ring, the sign of a town on old charts. The town's round of
// land is the mark's size, so towards the sea its ring is the shore line itself.
void drawPortMark(Display& d, int cx, int cy) {
    const int x = cx * kCell + 2, y = cy * kCell + 2;
    drawArt(d, x, y, {".3333.", "332233", "322223", "322223", "332233", ".3333."});
}

// A name on the chart, in brown with a thin blue edge wherever it crosses the land, so that it
// reads on green as on blue. The edge keeps off the middles of the land cells.
void drawName(Display& d, const Lettering& lettering, int x, int y, std::string_view text) {
    Display ink;
    ink.clearScreen();
    lettering.draw(ink, x, y, "small", text, kShore);
    const int w = lettering.width("small", text), h = lettering.height("small");
    for (int py = y - 1; py <= y + h; ++py)
        for (int px = x - 1; px <= x + w; ++px) {
            if (ink.pixelAt(px, py) == kShore || inCellMiddle(px, py)) continue;
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) touches |= ink.pixelAt(px + dx, py + dy) == kShore;
            if (touches && d.pixelAt(px, py) != kPort) d.setPixel(px, py, kSea);
        }
    lettering.draw(d, x, y, "small", text, kShore);
}

// Where each port's name stands (top-left of the lettering), chosen so that the names keep off the
// middle of the sea cells: they run along the line between two rows of cells.
struct PortLabel {
    std::string_view name;
    int x, y;
};
constexpr PortLabel kPortLabels[] = {
    {"COPENHAGEN", 263, 117}, {"ELSINORE", 218, 77},   {"HUNDESTED", 166, 67}, {"GRENAA", 102, 17},
    {"EBELTOFT", 82, 47},     {"KALUNDBORG", 68, 137}, {"MOELLE", 212, 27},
};

void drawPanelFrame(Display& d) {
    // The chart's right edge: a border with a scale, one tick to a cell, beside the encounter window.
    d.fillBox(kChartWidth, 0, 319, kChartHeight - 1, kSea);
    stroke(d, kChartWidth + 2, 0, kChartWidth + 2, kChartHeight + 2, kShore);
    stroke(d, kChartWidth + 7, 0, kChartWidth + 7, kChartHeight + 2, kShore);
    for (int y = 0; y < kChartHeight; y += kCell)
        d.fillBox(kChartWidth + 3, y + (y / kCell % 2) * 5, kChartWidth + 6, y + (y / kCell % 2) * 5 + 4,
                  kShore);
    // The panel: a double box with the same three columns as the battle status panel.
    d.fillBox(0, kChartHeight, 319, 199, kSea);
    stroke(d, 0, 162, 319, 162, kShore);
    stroke(d, 0, 164, 319, 164, kLand);
    stroke(d, 1, 196, 318, 196, kLand);
    stroke(d, 0, 198, 319, 198, kShore);
    stroke(d, 1, 164, 1, 196, kLand);
    stroke(d, 318, 164, 318, 196, kLand);
    stroke(d, 100, 165, 100, 195, kShore);
    stroke(d, 210, 165, 210, 195, kShore);
    stroke(d, 2, 179, 317, 179, kShore);
}

}  // namespace

void drawChartPicture(Display& d, const Lettering& lettering) {
    d.clearScreen();
    const CellGrid cells = landCells(true);
    PixelMask land = shapeLand(cells);
    settleTowns(land, cells);
    smoothShore(land);
    clearSlivers(land);
    dropSpecks(land);
    keepCellsTheirKind(land, cells);
    paintLand(d, land);
    for (const auto& p : portCells) drawPortMark(d, p.x, p.y);
    for (const auto& label : kPortLabels) drawName(d, lettering, label.x, label.y, label.name);
    drawName(d, lettering, 128, 27, "K A T T E G A T");
    drawPanelFrame(d);
}

}  // namespace bm::assets
