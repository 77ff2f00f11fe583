// "aim.pic": the backdrop of the cannon battle, in palette 1 (cyan, magenta, white on blue).
//
// The battle draws on fixed places of this picture: the enemy ship in (200, 20)-(250, 70), which
// is captured for the boarding scene and inverted and sunk in place, so nothing but the ship stands
// in it; the player's own deck at the lower left, where the blasts fall (x 20..149, y 70..99); the
// plot box (11, 11)-(149, 59) with its frame; the wind rose around (25, 180); and the text cells of
// the values: the range at row 18, column 7, the cannon, men and repair points at rows 20, 22 and
// 24 (the player's from column 16, the enemy's from column 28) and the wind strength at row 21,
// column 3. Row 16 from column 17 is left clear for the prompt.
#include "assets/sources.h"

namespace bm::assets {

namespace {

constexpr int kWater = 0;    // blue
constexpr int kCyan = 1;
constexpr int kMagenta = 2;
constexpr int kWhite = 3;

void drawEnemyShip(Display& d) {
    // Hull, waterline at y 66.
    d.fillBox(204, 58, 246, 62, kMagenta);
    d.fillBox(207, 63, 243, 66, kMagenta);
    d.drawLine(204, 58, 246, 58, kWhite);
    // Masts and sails.
    for (int mx : {214, 226, 238}) {
        d.drawLine(mx, 24, mx, 57, kCyan);
        d.fillBox(mx - 6, 30, mx + 6, 38, kWhite);
        d.fillBox(mx - 7, 42, mx + 7, 52, kWhite);
    }
}

void drawOwnDeck(Display& d) {
    d.fillBox(0, 72, 160, 118, kMagenta);
    d.fillBox(0, 68, 150, 71, kWhite);
    for (int x = 24; x < 150; x += 24) d.fillBox(x, 105, x + 8, 110, kWater);
    for (int x = 20; x <= 140; x += 40) d.drawLine(x, 60, x, 95, kCyan);
}

void drawPlotBox(Display& d) {
    d.drawLine(10, 10, 150, 10, kWhite);
    d.drawLine(10, 60, 150, 60, kWhite);
    d.drawLine(10, 10, 10, 60, kWhite);
    d.drawLine(150, 10, 150, 60, kWhite);
}

void drawWindRose(Display& d) {
    d.drawLine(4, 168, 46, 168, kCyan);
    d.drawLine(4, 193, 46, 193, kCyan);
}

void drawCaptions(Display& d) {
    d.locate(18, 1, false);
    d.printText("Range");
    d.locate(19, 16);
    d.printText("You");
    d.locate(19, 28);
    d.printText("Enemy");
    d.locate(20, 8);
    d.printText("Cannon");
    d.locate(22, 8);
    d.printText("Men");
    d.locate(24, 8);
    d.printText("Repair");
    d.locate(20, 1);
    d.printText("Wind");
}

}  // namespace

void drawBattlePicture(Display& d, const Lettering&) {
    d.clearScreen();
    d.drawLine(151, 18, 319, 18, kCyan);
    drawEnemyShip(d);
    drawOwnDeck(d);
    drawPlotBox(d);
    drawWindRose(d);
    drawCaptions(d);
}

}  // namespace bm::assets
