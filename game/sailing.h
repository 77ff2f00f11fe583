// The sailing loop: one turn per direction key, the ship icon drawn on the chart, and the chart
// drawn again when an encounter ends.
#pragma once

#include "game/game.h"

namespace bm {

[[nodiscard]] Phase runResumeSailing(Game& game);
[[nodiscard]] Phase runSailingTurn(Game& game);
[[nodiscard]] Phase runEncounterReturn(Game& game);

}  // namespace bm
