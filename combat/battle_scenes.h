// The two drawings of the boarding battle: the status panel at the bottom of the screen, shown
// while the captain decides to fight on or withdraw, and the scene of his ship coming alongside.
#pragma once

#include "game/game.h"

namespace bm {

// The player's six values in the bottom rows, divided by three lines. Writes only its own cells.
void battleStatusPanel(Game& game);
// Clears the screen, shows the enemy ship at the top and sails the player's ship up beside it;
// sets boardingSceneDrawn. Needs the picture that a cannon battle captured into targetImage.
void boardingScene(Game& game);

}  // namespace bm
