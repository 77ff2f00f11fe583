// The four small routines with which every screen waits for the player.
#pragma once

#include "game/game.h"

namespace bm {

// Waits for one key (polling until one arrives), keeps it in keyInput, then empties the buffer.
void waitKey(Game& game);
// Discards every key waiting in the buffer (a soft-key text being delivered goes on).
void flushKeys(Game& game);
// "Press any key to continue!       " at the cursor, then waitKey.
void pressAnyKey(Game& game);
// An empty line first, then pressAnyKey.
void newLinePressAnyKey(Game& game);

}  // namespace bm
