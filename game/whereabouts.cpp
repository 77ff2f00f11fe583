/*
 * Puts the ship's surroundings into one line of text, reading the state and changing nothing.
 * whereabouts turns the ship's coordinates into a chart cell, scans the whole grid once for ports
 * and once for coast, and has each find worded as a move count and a compass point.
 */
#include "game/whereabouts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/numbers.h"

namespace bm {

namespace {

struct Found {
    int x = 0;
    int y = 0;
    int code = 0;
};

// The nearest cell whose code `wanted` accepts, by straight-line distance (ties: the first in
// row order).
template <typename Wanted>
std::optional<Found> nearest(const GameState& s, int fromX, int fromY, Wanted wanted) {
    std::optional<Found> best;
    long bestDistance = 0;
    for (int y = 0; y < kMapRows; ++y) {
        for (int x = 0; x < kMapColumns; ++x) {
            const int code = s.mapGrid[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (!wanted(code)) continue;
            const long distance = long{x - fromX} * (x - fromX) + long{y - fromY} * (y - fromY);
            // The test of best lets the first match in, since bestDistance starts at 0 and no
            // distance is below that.
            if (!best || distance < bestDistance) {
                best = Found{x, y, code};
                bestDistance = distance;
            }
        }
    }
    return best;
}

std::string moves(int count) {
    return std::to_string(count) + (count == 1 ? " move" : " moves");
}

// "3 moves to the north-east"
std::string wayTo(int fromX, int fromY, const Found& to) {
    const int dx = to.x - fromX;
    const int dy = to.y - fromY;
    // A diagonal move covers a column and a row at once, so the longer side is the count: 3 across
    // and 1 up is 3 moves.
    return moves(std::max(std::abs(dx), std::abs(dy))) + " to the " + compassDirection(dx, dy);
}

}  // namespace

std::string compassDirection(int dx, int dy) {
    if (dx == 0 && dy == 0) return "here";
    static constexpr const char* kPoints[] = {"east", "south-east", "south", "south-west",
                                              "west", "north-west", "north", "north-east"};
    // Eight sectors of 45 degrees around the cell, y growing southwards down the chart.
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    // Rounding gives -4 to 4, and the mask wraps negatives onto the table: dx 2, dy -2 is -45
    // degrees, sector -1, which becomes 7, "north-east".
    const int sector = static_cast<int>(std::lround(angle / (std::acos(-1.0) / 4))) & 7;
    return kPoints[sector];
}

std::string whereabouts(const GameState& s) {
    // The cell under the ship, as the sailing turn finds it.
    const int x = std::clamp<int>(toInteger(static_cast<float>(s.shipX) / 10.0f), 0, kMapColumns - 1);
    const int y = std::clamp<int>(toInteger(static_cast<float>(s.shipY) / 10.0f), 0, kMapRows - 1);
    std::string text = "At sea.";
    // Codes 2 to 8 also index portName below, so the range must stay within that table.
    const auto port = nearest(s, x, y, [](int code) { return code >= 2 && code <= 8; });
    if (port)
        text += std::string(" ") + portName[static_cast<size_t>(port->code)] + " " + wayTo(x, y, *port) + ";";
    const auto coast = nearest(s, x, y, [](int code) { return code == 1; });
    if (coast) text += " the nearest coast " + wayTo(x, y, *coast) + ".";
    // With a port but no coast, the text would otherwise end in the port's semicolon.
    if (text.back() == ';') text.back() = '.';
    return text;
}

}  // namespace bm
