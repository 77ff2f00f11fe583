// The end of a won fight: the enemy surrenders (flag lowered, taels and grain taken, sunk or sent
// to Copenhagen as a prize) or is shot to pieces and sinks; then back to the chart.
#pragma once

#include "game/game.h"

namespace bm {

// The victory tune, played at a surrender and at a sinking.
inline constexpr const char* kVictoryTune =
    "T180MBO2L4G.G8O3C1P4O2G.O3C8E1P4O2G.O3C8E2O2G.O3C8E2O2G.O3C8E1P2C.O3E8G1.O2G.G8O3C1";

// Marks the ship's chart cell as a battle site, where no encounter starts again.
void markBattleSite(Game& game);

[[nodiscard]] Phase runSurrender(Game& game);
[[nodiscard]] Phase runSinkEnemy(Game& game);
[[nodiscard]] Phase runSunkEnding(Game& game);
[[nodiscard]] Phase runEndEncounter(Game& game);

}  // namespace bm
