// How many sailing turns a second the headless game plays: each turn waits for a key, moves the
// ship, prints the panel values, draws the encounter chance and redraws the icon.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/assets.h"
#include "game/chart_screen.h"
#include "game/game.h"
#include "host/headless/headless_host.h"
#include "play/play_loop.h"

namespace {

using namespace bm;

// A small ship icon: 16 x 8 pixels of colour 3.
ImageArray shipIcon() {
    ImageArray icon(21);
    icon.words[0] = 32;
    icon.words[1] = 8;
    for (size_t i = 2; i < 18; ++i) icon.words[i] = -1;
    return icon;
}

void BM_SailingTurns(benchmark::State& state) {
    constexpr int kTurnsPerBatch = 1000;
    HeadlessHost host(HeadlessHost::Options{std::filesystem::temp_directory_path(), "00:00:00", 0xFF});
    Machine machine(host);
    Game game(machine);
    GameState& s = game.s;
    loadChartTables(game);
    // Every sea cell a battle site: the encounter chance is still drawn on each move, but no
    // encounter interrupts the voyage.
    for (auto& row : s.mapGrid)
        for (auto& cell : row)
            if (cell == 0) cell = kBattleSiteMarker;
    s.figure8 = shipIcon();
    machine.getImage(0, 0, 319, 199, s.mapScreen);
    s.rankLevel = 2;
    s.goalPoints = 1000;
    s.shipX = 100;
    s.shipY = 100;
    redrawChart(game);
    (void)runPhase(Phase::ResumeSailing, game);  // the icon on the chart
    std::string keys;
    for (int i = 0; i < kTurnsPerBatch / 2; ++i) keys += "46";
    for (auto _ : state) {
        s.moveCount = 0;
        s.moveLimit = 30000;
        s.grain = 700.0f;
        host.appendScript(keys);
        try {
            runGame(game, Phase::SailingTurn);  // until the batch of keys is used up
        } catch (const HostStop&) {
        }
    }
    state.counters["turns_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kTurnsPerBatch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SailingTurns)->Unit(benchmark::kMillisecond);

}  // namespace
