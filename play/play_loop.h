// The play loop: the one loop over the game's phases, and the dispatch from each phase to the
// function of its screen in game/, ports/, combat/ or events/. It stands above every folder of the
// game, so that none of them needs to know another's phases.
#pragma once

#include <functional>

#include "game/game.h"

namespace bm {

// Runs the phases from `first` until Exit, with the help library as the F1 trap's handler.
// `beforePhase`, when given, sees each phase as it begins, with the game as it stands then (the
// album follows the ship's route by it); it changes nothing.
void runGame(Game& game, Phase first = Phase::Startup,
             const std::function<void(Phase, const Game&)>& beforePhase = {});
// The phase function of each phase.
[[nodiscard]] Phase runPhase(Phase phase, Game& game);

}  // namespace bm
