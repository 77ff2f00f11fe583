/*
 * The prompts all end in waitKey, which keeps one key and drops the rest so they cannot answer a
 * later prompt.
 */
#include "game/waiting.h"

namespace bm {

void waitKey(Game& game) {
    game.noteStackDepth();
    std::string key;
    while (key.empty()) key = game.m.pollKey();
    game.s.keyInput = key;
    flushKeys(game);
}

void flushKeys(Game& game) {
    game.m.flushKeys();
}

void pressAnyKey(Game& game) {
    game.m.printText("Press any key to continue!       ");
    waitKey(game);
}

void newLinePressAnyKey(Game& game) {
    game.m.printLine();
    pressAnyKey(game);
}

}  // namespace bm
