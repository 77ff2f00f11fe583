// The end of game. Its three entries fall one into the next: the ship lost in the harbour mouth,
// the sinking tones after every lost game, and the closing sequence (also reached by Esc on the
// chart), which compares the score with the record and ends the program.
#include "ports/end_of_game.h"

#include <cmath>

#include "game/startup.h"
#include "game/waiting.h"

namespace bm {

namespace {

constexpr int kRecordNumber = 2;

void closingTunesAndKeyboard(Game& game) {
    Machine& m = game.m;
    const GameState& s = game.s;
    if (s.soundOn != 0) m.playMusic("O2T85MBMNL8B.A16G4D4G.B16A4.P8B.O3C16D4E4D.C16O2B4P4");
    m.writeKeyboardFlags(s.savedKeyboardFlags);
    if (s.soundOn != 0) m.playMusic("O3E.D16DCO2BAG2BAG2");
    m.markDisplayForReset();
}

void finalScore(Game& game) {
    Machine& m = game.m;
    m.locate(10, 12);
    m.printText("You got ");
    m.printNumber(game.s.points, true);
    m.locate(14, 12);
    m.printText("Record ");
    m.printNumber(int32_t{game.s.recordScore}, true);
}

}  // namespace

int16_t recordScoreOf(float points) {
    // deviation: record-score-clamped
    // The field holds a 16-bit integer; a score beyond it is kept at the largest that fits rather
    // than ending the game with "Overflow" at the very last screen.
    const double rounded = std::round(static_cast<double>(points));
    if (rounded > 32767.0) return 32767;
    if (rounded < -32768.0) return -32768;
    return toInteger(points);
}

void saveRecord(Game& game, RandomFile& file) {
    Machine& m = game.m;
    GameState& s = game.s;
    m.printText("You got ");
    m.printNumber(s.points);
    m.printLine(" points.");
    m.printText("What is your name ");
    m.printText(s.playerName);
    m.printLine("?");
    const std::string recordName = m.inputLine("");
    file.lset(1, recordName);
    const int16_t score = recordScoreOf(s.points);
    file.rset(0, packInteger(score));
    s.recordScore = score;
    file.putRecord(kRecordNumber);
    file.close();
}

Phase runLostInHarbour(Game& game) {
    game.m.clearScreen();
    game.m.printLine("Your ship is done for");
    game.m.printLine("and so are you!");
    return Phase::SinkingTones;
}

Phase runSinkingTones(Game& game) {
    if (game.s.soundOn != 0)
        for (int32_t f = 5000; f >= 200; f -= 100) game.m.tone(f, 0.05f);
    return Phase::ClosingSequence;
}

Phase runClosingSequence(Game& game) {
    Machine& m = game.m;
    closingTunesAndKeyboard(game);
    pressAnyKey(game);
    m.clearScreen();
    if (static_cast<float>(game.s.recordScore) < game.s.points) {
        RandomFile file = openRecordFile(game);
        saveRecord(game, file);
        m.clearScreen();
    }
    finalScore(game);
    m.locate(22, 1);
    m.printText("Press any key to finish.");
    waitKey(game);
    m.shutdown();
    return Phase::Exit;
}

}  // namespace bm
