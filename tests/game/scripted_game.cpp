/*
 * Plays the game from a key script on the headless host, with its files in memory, and reads back
 * the screen and files it leaves. A test either plays from the title with run(), or calls
 * prepareWithoutStartup(), changes the state and runs from a chosen phase. A run comes back when
 * the game ends, the keys run out or a platform error stops it.
 */
#include "scripted_game.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "game/assets.h"
#include "game/chart_screen.h"
#include "game/data_files.h"
#include "game/startup.h"
#include "play/play_loop.h"

namespace bm::test {

namespace fs = std::filesystem;

namespace {}

std::string toFirstChart(const std::string& name, char soundChoice) {
    return std::string("{Enter}") + soundChoice + "{Enter}" + name + "{Enter}{Enter}";
}

MemoryFileStore dataFiles() {
    static const MemoryFileStore files = [] {
        MemoryFileStore built;
        for (const char* name : kDataFiles) {
            std::ifstream in(fs::path(BRINEMARK_BUILD_DIR) / name, std::ios::binary);
            built.put(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        }
        return built;
    }();
    // Built on the first call and returned by value, so each game gets a copy of its own.
    return files;
}

fs::path makeGameDirectory(bool withDataFiles) {
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("brinemark-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (withDataFiles)
        for (const char* name : kDataFiles) fs::copy_file(fs::path(BRINEMARK_BUILD_DIR) / name, dir / name);
    return dir;
}

// The members are built in the order the header declares them: files, host, machine, game. Each is
// handed the one before it, so that order must stay.
ScriptedGame::ScriptedGame(const std::string& keys, std::string clock, uint8_t model)
    : host(HeadlessHost::Options{".", std::move(clock), model}, files), m(host), game(m) {
    host.setScript(keys);
}

ScriptedGame::~ScriptedGame() = default;

void ScriptedGame::run(Phase first) {
    try {
        runGame(game, first);
        ended = true;
    } catch (const HostStop&) {
    } catch (const PlatformError& e) {
        error = e.message;
    }
}

void ScriptedGame::prepareWithoutStartup() {
    // Qualified, because the member of the same name hides the free function.
    bm::test::prepareWithoutStartup(game);
}

void prepareWithoutStartup(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    armKeyTraps(game);
    m.enableKeyTrap(TrapKey::F1);
    m.setSoftKeyText(9, kF9SoftKeyText);
    // Read before Num Lock (0x20) is switched on, so that the flags found at the start are the
    // ones kept.
    s.savedKeyboardFlags = m.readKeyboardFlags();
    m.writeKeyboardFlags(static_cast<uint8_t>(s.savedKeyboardFlags | 0x20));
    // The seconds are the last two characters: 12:34:05 seeds with 5.
    const std::string time = m.timeOfDay();
    m.randomize(static_cast<int16_t>(std::stoi(time.substr(time.size() - 2))));
    nextGoal(game);
    loadFigures(game);
    loadChartTables(game);
    setPalette(game, 1);
    loadScreens(game);
    redrawPanel(game);
    detectSpeedFactor(game);
    s.shipX = 100;
    s.shipY = 100;
}

void ScriptedGame::keys(const std::string& more) {
    host.appendScript(more);
}

std::string ScriptedGame::row(int r) const {
    return screenRowText(m.display(), r);
}

std::string ScriptedGame::text(int r, int column, size_t length) const {
    return row(r).substr(static_cast<size_t>(column - 1), length);
}

std::string ScriptedGame::screen() const {
    std::string text;
    for (int r = 1; r <= Display::kRows; ++r) text += row(r) + "\n";
    return text;
}

// A missing file and an empty one look the same here; files.bytes() tells them apart.
std::vector<uint8_t> ScriptedGame::fileBytes(const std::string& name) const {
    return files.bytes(name).value_or(std::vector<uint8_t>{});
}

void ScriptedGame::writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    files.put(name, bytes);
}

std::vector<uint8_t> recordFileBytes(int16_t score, const std::string& holder) {
    std::vector<uint8_t> bytes(256, 0);
    // Record 2 starts at byte 128 with the low byte of the score: 1234 is 0x04D2, stored as D2 04.
    // A holder longer than 25 characters is cut.
    bytes[128] = static_cast<uint8_t>(score & 0xFF);
    bytes[129] = static_cast<uint8_t>((score >> 8) & 0xFF);
    for (size_t i = 0; i < 25; ++i)
        bytes[130 + i] = i < holder.size() ? static_cast<uint8_t>(holder[i]) : ' ';
    return bytes;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace bm::test
