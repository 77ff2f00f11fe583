// The help library behind F1: a subject menu and the subjects' pages, read line by line from the
// help file, with a still picture of the battle screen that a page can call up. It runs between
// two steps of the game and leaves the screen, the colours and the text cursor as they were.
#pragma once

#include <array>
#include <cstdint>

#include "game/game.h"

namespace bm {

// The record at which each subject's run of lines begins; index 1..9 for the keys 1..9, 10 for "0".
inline constexpr std::array<int16_t, 11> subjectStart = {0, 1, 45, 57, 78, 141, 164, 184, 205, 235, 245};

// The F1 trap's handler, handed to the game by the play loop.
void helpLibrary(Game& game);
// The battle screen with fixed example values, the aiming cross where the last battle left it.
void battleDemoScreen(Game& game);
// The battle screen and the two pictures of a splash one after the other, then a key.
void battleDemo(Game& game);

}  // namespace bm
