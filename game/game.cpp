/*
 * Drives the game from one loop that asks each phase for the next, and measures how far the stack
 * reaches from that loop.
 */
#include "game/game.h"

#include <algorithm>
#include <cstdint>

namespace bm {

namespace {

std::uintptr_t stackAddress() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

size_t Game::stackDepth() const {
    const std::uintptr_t here = stackAddress();
    return static_cast<size_t>(stackBase > here ? stackBase - here : here - stackBase);
}

void Game::noteStackDepth() {
    if (stackBase == 0) return;
    deepestStack = std::max(deepestStack, stackDepth());
}

void runGame(Game& game, Phase first) {
    game.stackBase = stackAddress();
    Phase phase = first;
    while (phase != Phase::Exit) {
        try {
            phase = runPhase(phase, game);
        } catch (const Handover& handover) {
            // The phase that threw gave no result, so the thrown one takes its place and the loop
            // goes on.
            phase = handover.next;
        }
    }
    game.stackBase = 0;
}

}  // namespace bm
