// The fog event: the lookout reports a strange mist, the captain is asked, and what is found.
#pragma once

#include "game/game.h"

namespace bm {

// Entered with the text window cleared. Ends on the chart (EncounterReturn) when the captain
// declines, after an island, nothing, or the plague when the ship survives it; a strange ship out
// of the mist is sighted next (SightShip, with Game::sightType set). The plague may end the game
// inside checkShipLost.
[[nodiscard]] Phase runFogEvent(Game& game);

}  // namespace bm
