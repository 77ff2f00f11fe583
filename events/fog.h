// The fog event: a strange mist reported by the lookout, the question whether to investigate it,
// and the eight things that can be found inside.
#pragma once

#include "game/game.h"

namespace bm {

// Entered with the text window cleared and the cursor at row 1, column 1. Returns
// Phase::EncounterReturn when the encounter ends on the chart (declined, an island, nothing, or the
// plague when the ship survives it), or Phase::SightShip with Game::sightType set when a strange
// ship comes out of the mist. The plague may end the game inside checkShipLost.
[[nodiscard]] Phase fogEvent(Game& game);

}  // namespace bm
