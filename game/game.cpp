#include "game/game.h"

namespace bm {

void Game::noteStackDepth() {
    char here = 0;
    if (stackBase == nullptr) return;
    const auto depth = static_cast<size_t>(stackBase > &here ? stackBase - &here : &here - stackBase);
    if (depth > deepestStack) deepestStack = depth;
}

void runGame(Game& game, Phase first) {
    char base = 0;
    game.stackBase = &base;
    Phase phase = first;
    while (phase != Phase::Exit) {
        try {
            phase = runPhase(phase, game);
        } catch (const Handover& handover) {
            phase = handover.next;
        }
    }
    game.stackBase = nullptr;
}

}  // namespace bm
