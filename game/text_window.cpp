/*
 * Readies the chart area for text and prints the captain's prompt.
 */
#include "game/text_window.h"

namespace bm {

void clearTextWindow(Game& game) {
    game.m.fillBox(0, 0, 309, 159, 0);
    game.m.locate(1, 1, false);
}

void timeToChoose(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    m.printText("Well ");
    // Two levels span one index step (level 4 gives 2); at() throws beyond the table.
    m.printText(rankName.at(static_cast<size_t>(toInteger(static_cast<float>(s.rankLevel) * 0.5f))));
    m.printText(" ");
    m.printText(s.playerName);
    m.printLine(",");
    m.printLine("time to choose:");
    s.encounterCount = add16(s.encounterCount, 1);
}

}  // namespace bm
