// Where the ship is on the chart, in words, for a player who cannot see the chart (the page reads
// it aloud with the screen's text): the nearest port and the nearest coast, each with the number of
// moves to it and its direction. Read from the game's state alone: the ship's position and the
// chart's cells as the game keeps them.
#pragma once

#include <string>

#include "game/game_state.h"

namespace bm {

// "At sea. Elsinore 3 moves to the north-east; the nearest coast 1 move to the west." A move is
// one cell of the chart, the distance a steering key sails (the diagonals too).
std::string whereabouts(const GameState& s);

// The direction from one chart cell to another as a point of the compass ("north", "south-west"),
// north being up the chart; "here" when they are the same cell.
std::string compassDirection(int dx, int dy);

}  // namespace bm
