// Ship encounters: the roll that decides what is met, the sighting of a ship, and the captain's
// choice to attack or to flee.
#pragma once

#include "game/game.h"

namespace bm {

[[nodiscard]] Phase runShipEncounter(Game& game);
[[nodiscard]] Phase runSightShip(Game& game);
[[nodiscard]] Phase runAttackOrFlee(Game& game);

}  // namespace bm
