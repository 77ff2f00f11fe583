// The rules of one exchange of fire in the cannon battle.
#pragma once

#include "game/game.h"

namespace bm {

// The enemy's broadside (with its blasts on the player's ship), then the player's shot from the
// aim, the wind and two jitters. Leaves in splashShown, splashX, splashY, markerX and markerY
// what the battle screen is to draw. Returns while the battle goes on; hands over with
// Handover{Phase::Surrender} or Handover{Phase::SinkEnemy} when the shot beats the enemy, and
// checkShipLost hands over when the broadside sinks the player's ship.
void gunneryRound(Game& game);

}  // namespace bm
