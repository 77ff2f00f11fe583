// Progress checks and endings: the loss test every screen runs after a loss of men or repair
// points, the promotion, and the summaries every ending shows before the end of game.
//
// The endings are phases (runShipLost, runOverload, runTimeUp, runVictory below); the rules
// below reach them from deep inside a screen by a Handover.
#pragma once

#include "game/game.h"

namespace bm {

// Returns when repairPoints > 20 and men > 10. Otherwise clamps both at 0 and hands over to the
// ship-lost ending (Handover{Phase::ShipLost}).
void checkShipLost(Game& game);
// The promotion screen and the next goal. At the top rank the game is won: Handover{Phase::Victory}.
void promote(Game& game);
// A load limit was passed: Handover{Phase::Overload} with overloadKind set.
[[noreturn]] void overloadEnding(Game& game, OverloadKind kind);
// The moves of the rank step ran out: Handover{Phase::TimeUp}.
[[noreturn]] void timeUpEnding(Game& game);
// The "Sorry!" screen with the points and taels.
void shipLostSummary(Game& game);
// The last lines of every ending (men and repair points); the end of game follows with the
// sinking tones, the phase this returns.
[[nodiscard]] Phase finalTally(Game& game);

// The endings, each a phase.
[[nodiscard]] Phase runShipLost(Game& game);
[[nodiscard]] Phase runOverload(Game& game);
[[nodiscard]] Phase runTimeUp(Game& game);
[[nodiscard]] Phase runVictory(Game& game);

}  // namespace bm
