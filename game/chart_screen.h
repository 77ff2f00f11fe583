// The chart screen: the captured sea chart with the status panel printed over it in palette 0.
#pragma once

#include <cstdint>

#include "game/game.h"

namespace bm {

// palette = p, then setColor(1, palette).
void setPalette(Game& game, int16_t p);
// clearScreen, the captured chart, then redrawPanel.
void redrawChart(Game& game);
// Palette 0, the four load limits (money, men, cannon, grain: the first exceeded ends the game with
// Handover{Phase::Overload}), the labels, then showPanelValues.
void redrawPanel(Game& game);
// Palette 0 and the six panel values.
void showPanelValues(Game& game);

}  // namespace bm
