// The sea chart's land and port cells: the one table both the game and the chart picture's
// generator read, so that land is drawn exactly where the ship runs aground.
#pragma once

#include <array>
#include <cstdint>

namespace bm {

// A run of land cells on one row of the chart: columns first..last inclusive.
struct LandRun {
    int8_t row;
    int8_t first;
    int8_t last;
};

// The land of the chart after loading, row by row (the port cells are not in it).
// clang-format off: one chart row a line
inline constexpr std::array<LandRun, 54> landRuns = {{
    {0, 26, 27},  {1, 8, 8},    {1, 27, 28},  {2, 4, 5},    {2, 7, 8},    {2, 27, 28},  {3, 2, 3},
    {3, 5, 7},    {3, 25, 25},  {3, 28, 28},  {4, 2, 2},    {4, 5, 5},    {4, 26, 28},  {5, 2, 2},
    {5, 4, 4},    {5, 7, 7},    {5, 26, 27},  {6, 2, 2},    {6, 21, 23},  {6, 27, 27},  {7, 2, 2},
    {7, 20, 24},  {7, 27, 28},  {8, 2, 2},    {8, 5, 6},    {8, 13, 14},  {8, 21, 24},  {8, 28, 28},
    {9, 1, 2},    {9, 6, 6},    {9, 11, 11},  {9, 15, 16},  {9, 19, 19},  {9, 21, 24},  {9, 26, 26},
    {9, 28, 29},  {10, 6, 6},   {10, 15, 16}, {10, 19, 19}, {10, 21, 24}, {10, 29, 29}, {11, 6, 6},
    {11, 14, 15}, {11, 19, 19}, {11, 21, 24}, {11, 29, 29}, {12, 3, 3},   {12, 10, 19}, {12, 21, 24},
    {13, 12, 13}, {13, 16, 25}, {14, 11, 11}, {14, 21, 25}, {15, 21, 24},
}};
// clang-format on

struct PortCell {
    int8_t port;  // 2..8, the index of portName
    int8_t x;
    int8_t y;
};

inline constexpr std::array<PortCell, 7> portCells = {{
    {2, 25, 12},
    {3, 25, 7},
    {4, 18, 8},
    {5, 9, 1},
    {6, 7, 4},
    {7, 11, 13},
    {8, 24, 3},
}};

// Calls f(x, y) for every land cell, in row order.
template <typename F>
constexpr void forEachLandCell(F&& f) {
    for (const auto& r : landRuns)
        for (int x = r.first; x <= r.last; ++x) f(x, static_cast<int>(r.row));
}

constexpr int landCellCount() {
    int n = 0;
    forEachLandCell([&](int, int) { ++n; });
    return n;
}
static_assert(landCellCount() == 120, "the chart has 120 land cells");

}  // namespace bm
