// Meeting a ship at sea: the encounter roll, the lookout's sighting and the attack-or-flee question.
// The phase functions live in game/phases.h; this header shares what the fog event needs too.
#pragma once

#include "game/game.h"

namespace bm {

// Clears the chart area (text rows 1..20) for the encounter's texts and puts the hidden cursor
// at row 1, column 1; the status panel below stays on the screen.
void clearTextWindow(Game& game);

}  // namespace bm
