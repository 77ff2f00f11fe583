/*
 * Measures the stack's distance from stackBase, whichever way it grows, and records the maximum
 * while a base is set.
 */
#include "game/game.h"

#include <algorithm>

namespace bm {

size_t Game::stackDepth() const {
    const std::uintptr_t here = frameAddress();
    return static_cast<size_t>(stackBase > here ? stackBase - here : here - stackBase);
}

void Game::noteStackDepth() {
    if (stackBase == 0) return;
    deepestStack = std::max(deepestStack, stackDepth());
}

}  // namespace bm
