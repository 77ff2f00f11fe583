// Loading of the sprites, the chart's cells, the two whole-screen pictures and the machine check.
#include "game/assets.h"

#include <cstdio>

#include "game/chart_data.h"

namespace bm {

namespace {

// Fills the game state with what the screens draw from: sprites read in sequence from one file,
// the chart grid and two captured pictures. It also derives the speed factor from the machine's
// model byte. An image takes as many words as it already has room for, so its size must be set
// before reading; a wrong size would shift every sprite after it.
void readInto(SequentialFile& file, ImageArray& image) {
    for (auto& word : image.words) word = file.readInteger();
}

void playIfSound(Game& game, std::string_view music) {
    if (game.s.soundOn != 0) game.m.playMusic(music);
}

}  // namespace

void loadFigures(Game& game) {
    GameState& s = game.s;
    SequentialFile file = game.m.openSequentialFile("figures.dat");
    readInto(file, s.figure1);
    readInto(file, s.figure2);
    readInto(file, s.figure3);
    readInto(file, s.figure4);
    playIfSound(game, "T230L8MBMSO3gfego4co3gego4co3ga16b16af4f4p16");
    readInto(file, s.figure5);
    readInto(file, s.figure6);
    playIfSound(game, "T230L8MBMSO3agf+ao4do3af+ao4do3ab16o4c16o3bg4g4p16");
    readInto(file, s.figure7);
    readInto(file, s.figure8);
    file.close();
}

void loadLandCells(Game& game) {
    forEachLandCell(
        [&](int x, int y) { game.s.mapGrid[static_cast<size_t>(y)][static_cast<size_t>(x)] = 1; });
}

// Runs after the land so that a port's number would win on a shared cell, though the present
// tables share none.
void loadPortCells(Game& game) {
    for (const PortCell& p : portCells)
        game.s.mapGrid[static_cast<size_t>(p.y)][static_cast<size_t>(p.x)] = p.port;
}

void loadChartTables(Game& game) {
    loadLandCells(game);
    loadPortCells(game);
}

void loadScreens(Game& game) {
    // Each picture must be captured before the next one is loaded over it.
    game.m.loadPicture("aim.pic");
    game.m.getImage(0, 0, 319, 199, game.s.aimScreen);
    game.m.loadPicture("map.pic");
    game.m.getImage(0, 0, 319, 199, game.s.mapScreen);
}

void detectSpeedFactor(Game& game) {
    char hex[8];
    // %X writes capitals without leading zeros, which the comparison with "FC" relies on.
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(game.m.readMachineModel()));
    game.s.keyInput = hex;
    game.s.speedFactor = game.s.keyInput == "FC" ? 2 : 1;
}

}  // namespace bm
