// The port's services after a successful harbour entry: the prices of the visit, the prize crews
// and prize money waiting in Copenhagen, then the trade menu until the ship leaves the port.
// runPortServices and runPortMenu are the phases.
#pragma once

#include "game/game.h"

namespace bm {

// The prices of this visit: each base price times a factor drawn from [0.8, 1.8), rounded; five
// draws in order (men, repair point, cannon, grain, jewel).
void rollPrices(Game& game);
// Leaving the port: palette 0, the chart redrawn, then sailing resumes from the port cell.
[[nodiscard]] Phase returnToChart(Game& game);

[[nodiscard]] Phase runPortServices(Game& game);
[[nodiscard]] Phase runPortMenu(Game& game);

}  // namespace bm
