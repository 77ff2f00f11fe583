#include "combat/battle_scenes.h"

#include <array>

namespace bm {

namespace {

struct PanelLabel {
    int row;
    int column;
    const char* text;
};

// The labels, in the order they are printed; the values follow in their own order below.
constexpr std::array<PanelLabel, 6> kPanelLabels = {{
    {24, 2, "Men:"},
    {24, 28, "Rep:"},
    {22, 2, "Move:"},
    {22, 14, "Taels:"},
    {22, 28, "Guns:"},
    {24, 14, "Point:"},
}};

// The top edge of the player's ship at each step as it sails up: 105 down to 25 in steps of 5.
constexpr int kSceneFirstY = 105;
constexpr int kSceneLastY = 25;
constexpr int kSceneStep = 5;
constexpr int kSceneShipX = 175;

}  // namespace

void battleStatusPanel(Game& game) {
    Machine& m = game.m;
    const GameState& s = game.s;
    for (const PanelLabel& label : kPanelLabels) {
        m.locate(label.row, label.column, false);
        m.printText(label.text);
    }
    m.locate(24, 7, false);
    m.printNumber(s.men);
    m.locate(24, 32, false);
    m.printNumber(s.repairPoints);
    m.locate(22, 7, false);
    m.printNumber(s.moveCount);
    m.locate(22, 20, false);
    m.printNumber(s.taels);
    m.locate(22, 34, false);
    m.printNumber(s.cannon);
    m.locate(24, 20, false);
    m.printNumber(s.points);
    // Three columns (text columns 1..12, 14..26, 28..40) and two rows (text rows 22 and 24).
    m.drawLine(100, 163, 100, 195, 3);
    m.drawLine(210, 163, 210, 195, 3);
    m.drawLine(1, 179, 310, 179, 3);
}

void boardingScene(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    m.clearScreen();
    m.putImage(185, 10, s.targetImage, PutMode::Pset);
    s.boardingSceneDrawn = 1;
    // The same picture at the bottom stands for the player's ship; his flag goes on it, a 4 x 3
    // flag in colour 2 with a cross in colour 3.
    m.putImage(kSceneShipX, 145, s.targetImage, PutMode::Pset);
    m.fillBox(204, 151, 207, 153, 2);
    m.drawLine(204, 152, 207, 152, 3);
    m.drawLine(205, 151, 205, 153, 3);
    // Taken into the work image, flag and all, and erased from the screen.
    m.getImage(kSceneShipX, 145, 225, 195, s.workImage);
    m.putImage(kSceneShipX, 145, s.workImage, PutMode::Xor);
    for (int y = kSceneFirstY; y >= kSceneLastY; y -= kSceneStep) {
        m.putImage(kSceneShipX, y, s.workImage, PutMode::Xor);
        m.pause(1600);
        m.putImage(kSceneShipX, y, s.workImage, PutMode::Xor);
        if (s.soundOn != 0) m.tone(550 - 2 * y, 0.1f);
    }
    // One step beyond the last: the ship stays alongside, over the enemy's lower left part.
    m.putImage(kSceneShipX, 20, s.workImage, PutMode::Xor);
    m.pause(6800);
}

}  // namespace bm
