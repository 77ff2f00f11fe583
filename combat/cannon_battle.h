// The cannon battle: the battle picture with the wind, the aiming cross moved with the keypad,
// the broadside with its muzzle flash, the splash and the fall-of-shot marker, and withdrawal.
#pragma once

#include "game/game.h"

namespace bm {

// Blacks out the plot box, draws the flagpole with its knob and the enemy's flag (the pirate flag
// for a pirate ship, the English flag for the others) with XOR at (53, 18).
void drawEnemyFlag(Game& game);
// Prints the enemy's cannon, men and hull, the range, the player's cannon, men and repair points
// and the wind strength at their places on the battle screen.
void showBattleValues(Game& game);
// Takes the fall-of-shot marker off the plot box again (it is only drawn at rank levels 2 and 4).
void eraseShotMarker(Game& game);
// One exchange of fire and what it shows: the splash, the marker, the prompt and the values.
// Does not return when the enemy surrenders or sinks or the ship is lost.
void showShotResult(Game& game);

// The phase: the battle screen and its aiming loop.
[[nodiscard]] Phase runCannonBattle(Game& game);

}  // namespace bm
