// Shared set-up of the encounter and battle tests: a game placed on the chart as the introduction
// leaves it, with a captain's name, and the screen rows as the tests compare them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "scripted_game.h"

namespace bm::test {

// The game on the chart at (100, 100) in the first rank step, sound off, captain "Tom".
inline void prepareAtSea(ScriptedGame& g) {
    g.prepareWithoutStartup();
    g.game.s.playerName = "Tom";
}

// A text padded with spaces to the 40 columns of a screen row.
inline std::string fullRow(std::string text) {
    text.resize(40, ' ');
    return text;
}

// The encounter's text window clears the chart up to x 309: columns 1..38 of a row, padded.
inline std::string windowRow(const ScriptedGame& g, int row) {
    return g.row(row).substr(0, 38);
}
inline std::string windowText(std::string text) {
    text.resize(38, ' ');
    return text;
}

// True when the chart is shown again with its panel (row 1 begins with the points).
inline bool chartShown(const ScriptedGame& g) {
    return g.row(1).substr(2, 6) == "Point:";
}

// The engaged ship as a sighting of this type sets it up, with a hull and range of our choosing.
inline void engage(GameState& s, int16_t type, int16_t repair, int16_t distance) {
    const ShipType& ship = shipTypes.at(static_cast<size_t>(type));
    s.enemyType = type;
    s.enemyName = ship.name;
    s.enemyCannon = ship.cannon;
    s.enemyMen = ship.men;
    s.enemyTaels = ship.taels;
    s.enemyGrain = 1;
    s.enemyRepair = repair;
    s.enemyDistance = distance;
}

// Colour of pixel (x, y) of an image array.
inline int imagePixel(const ImageArray& image, int x, int y) {
    const int bytesPerRow = (image.widthPixels() * 2 + 7) / 8;
    const uint8_t byte = image.byteAt(static_cast<size_t>(4 + y * bytesPerRow + x / 4));
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

// `count` text cells of a row from `column` on, as read back: a cell that shows no character on
// colour 0 (the battle backdrop) reads as '?'.
inline std::string cells(const ScriptedGame& g, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
        const std::optional<uint8_t> code = recogniseCell(g.m.display(), row, c);
        text += code ? static_cast<char>(*code) : '?';
    }
    return text;
}

// A table case is named by its `name`, in the test's name and in its printout.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

namespace {
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
}  // namespace

// The refusal beeps made so far (800 Hz; with sound off the only sounds).
inline int beepCount(const ScriptedGame& g) {
    int beeps = 0;
    for (const SoundEvent& e : g.host.soundEvents())
        if (e.kind == SoundKind::Note && e.frequency == 800) ++beeps;
    return beeps;
}

}  // namespace bm::test
