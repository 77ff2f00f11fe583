// A scripted game for the tests: files in memory holding the five data files, the headless host
// with a key script and a fixed clock, the machine and the game.
//
//   ScriptedGame g(toFirstChart("Tom") + "6");  // title, sound menu, title picture, name, intro; a move
//   g.run();                                   // until the script ends or the game does
//   EXPECT_EQ(g.row(22), ...);  EXPECT_EQ(g.game.s.moveCount, 1);
//
// To start anywhere else: prepareWithoutStartup() puts the game where the introduction leaves it
// (the chart drawn in palette 0, the ship at 100,100, rankLevel 2 with goal 1000 by move 300, the
// F1/F2 traps on); change the state, then run(Phase::ResumeSailing) or any other phase.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/headless/headless_host.h"
#include "platform/memory_files.h"

namespace bm::test {

// The key script that takes a game from the title to the first chart: a key at the title, the
// sound choice, a key at the title picture, the name and Enter, a key after the introduction.
std::string toFirstChart(const std::string& name = "Tom", char soundChoice = '0');

// Files in memory holding the five data files as the build made them (read from the build
// directory once).
MemoryFileStore dataFiles();

// A new directory under the system's temporary directory, with the five data files or empty, for
// the runner program (the caller removes it).
std::filesystem::path makeGameDirectory(bool withDataFiles = true);

struct ScriptedGame {
    explicit ScriptedGame(const std::string& keys, std::string clock = "00:00:00", uint8_t model = 0xFF);
    ~ScriptedGame();
    ScriptedGame(const ScriptedGame&) = delete;
    ScriptedGame& operator=(const ScriptedGame&) = delete;

    MemoryFileStore files = dataFiles();  // data files in, "rec.dat" and "temp.pic" out
    HeadlessHost host;
    Machine m;
    Game game;

    bool ended = false;  // the game reached its end (Phase::Exit)
    std::string error;   // the message of a platform error that stopped it, if any

    // Runs from `first` until the script is used up (the host stops the game), the game ends, or a
    // platform error stops it.
    void run(Phase first = Phase::Startup);
    // The state the introduction leaves, without playing it (see above).
    void prepareWithoutStartup();
    // More keys for the next run().
    void keys(const std::string& more);

    std::string row(int r) const;  // text row 1..25 as read back from the screen
    // `length` cells of a row from column 1..40 (rows of plain ASCII text and '?' cells).
    std::string text(int r, int column, size_t length) const;
    std::string screen() const;  // all 25 rows, one per line
    // The bytes of a file (none when it is missing).
    std::vector<uint8_t> fileBytes(const std::string& name) const;
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes);
};

// The state the introduction leaves (see ScriptedGame::prepareWithoutStartup), for a game on any host.
void prepareWithoutStartup(Game& game);

// A "rec.dat" holding record 2 with this score and holder (padded to 25 characters).
std::vector<uint8_t> recordFileBytes(int16_t score, const std::string& holder);

// A screen row without its trailing spaces.
std::string trimmed(std::string text);

}  // namespace bm::test
