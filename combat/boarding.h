// The boarding battle: the ships lie alongside and the crews fight it out in rounds. Each round
// both crews lose men by a rule that weighs the crews against each other, the captain's rank and
// how often he has fled; then he fights on or withdraws to his ship.
#pragma once

#include <cstdint>

#include "game/game.h"

namespace bm {

// The enemy crew's strength against the player's, in single precision, kept within 0.6..1.2.
float boardingRatio(const GameState& s);
// The men the player loses in a round, for the random draw `draw` in [0, 1).
int16_t boardingCrewLost(const GameState& s, float draw);
// The men the enemy loses when the player has lost `crewLost`: the loss weighed by the ratio, but
// never less than a tenth of the enemy crew as it stood before the round.
int16_t boardingEnemyDead(int16_t crewLost, float ratio, int16_t enemyMen);

// The phase: one round of boarding.
[[nodiscard]] Phase runBoardingRound(Game& game);

}  // namespace bm
