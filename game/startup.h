// Start-up: the title screen with the record, the sound menu and the first goal, the loading of the
// pictures and sprites, and the introduction that leads onto the chart (runStartup).
// Also the small routines other screens use: the F2 sound switch, the goal of a rank step and the
// record file.
#pragma once

#include "game/game.h"

namespace bm {

// F9 types Esc, "width 80" and Enter; on the chart it quits as Esc does.
inline constexpr char kF9SoftKeyText[] =
    "\x1b"
    "width 80\r";

// The F2 trap's handler. Switching on clears keyInput and the keys typed ahead; switching off
// leaves both as they were.
void toggleSound(Game& game);

// The next rank step: rankLevel + 2, its move limit and its points goal.
void nextGoal(Game& game);

// "rec.dat" opened as a random-access file (created empty when missing), its record buffer divided
// into the score field (2 bytes) and the holder field (25 bytes).
[[nodiscard]] RandomFile openRecordFile(Game& game);
// Reads record 2 of an open record file into recordScore and recordHolder.
void readRecordFields(Game& game, RandomFile& file);
// The whole read: open, read record 2, close.
void readRecord(Game& game);

// The key traps as the game arms them at start: F2 switches the sound (and is on from the title
// screen), F1 opens the help library (on from the first chart).
void armKeyTraps(Game& game);

// The phase: the title, the loading, the introduction and the first chart.
[[nodiscard]] Phase runStartup(Game& game);

}  // namespace bm
