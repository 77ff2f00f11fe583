// The end of game: the closing sounds, the keyboard and display put back, the final score beside
// the record, a new record saved in "rec.dat", and the end of the program. Its three entries are
// the phases LostInHarbour, SinkingTones and ClosingSequence, each falling into the next.
#pragma once

#include "game/game.h"

namespace bm {

// With the record file open: asks the name for the new record and writes record 2 (the file is
// replaced safely), then closes the file. recordScore becomes the stored score.
void saveRecord(Game& game, RandomFile& file);

// The score as it is stored: the nearest integer, held at -32768..32767.
[[nodiscard]] int16_t recordScoreOf(float points);

// The three phases, each falling into the next.
[[nodiscard]] Phase runLostInHarbour(Game& game);
[[nodiscard]] Phase runSinkingTones(Game& game);
[[nodiscard]] Phase runClosingSequence(Game& game);

}  // namespace bm
