// The text window: the chart area of the screen (text rows 1..20), cleared for the texts of a ship
// sighting, a fog event or a withdrawal, with the status panel left standing below it.
#pragma once

#include "game/game.h"

namespace bm {

// Clears the chart area and puts the hidden cursor at row 1, column 1.
void clearTextWindow(Game& game);
// "Well <rank> <name>," and "time to choose:", each piece printed on its own; counts one more
// encounter (encounterCount).
void timeToChoose(Game& game);

}  // namespace bm
