// Loading: the sprites of "figures.dat" (with the title music between the reads), the chart's land
// and port cells, the two whole-screen pictures and the machine check.
#pragma once

#include "game/game.h"

namespace bm {

// Reads the eight sprites from "figures.dat", playing the title music between the reads when
// sound is on.
void loadFigures(Game& game);
// The chart's land cells (1), then its port cells (2..8) over them.
void loadLandCells(Game& game);
void loadPortCells(Game& game);
// Both, land first. (Prices and ship types are constant tables.)
void loadChartTables(Game& game);
// Loads "aim.pic" and "map.pic" and captures each whole screen; the chart stays on the screen.
void loadScreens(Game& game);
// speedFactor 2 on an AT-class machine (model byte FC), else 1; the model byte's hexadecimal text
// is left in keyInput.
void detectSpeedFactor(Game& game);

}  // namespace bm
