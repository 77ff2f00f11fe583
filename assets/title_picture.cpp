// "engel.pic": the title picture, in palette 1. A ship under sail with her figurehead, the sea,
// and the name of the game. The game draws three of the player's ships at (5, 35), (15, 35) and
// (25, 35) and an anchored ship at (99, 35) onto it, so the water there is left plain; row 25 is
// left clear for "Press any key to continue!".
#include "assets/sources.h"

namespace bm::assets {

namespace {

constexpr int kWater = 0;
constexpr int kCyan = 1;
constexpr int kMagenta = 2;
constexpr int kWhite = 3;

void drawBigText(Display& d, const Lettering& l, int x, int y, std::string_view text, int scale, int colour) {
    Display scratch;
    scratch.clearScreen();
    l.draw(scratch, 0, 0, "small", text, kWhite);
    const int w = l.width("small", text), h = l.height("small");
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (scratch.pixelAt(px, py) == kWhite)
                d.fillBox(x + px * scale, y + py * scale, x + px * scale + scale - 1, y + py * scale + scale - 1, colour);
}

}  // namespace

void drawTitlePicture(Display& d, const Lettering& lettering) {
    d.clearScreen();
    d.drawLine(0, 58, 319, 58, kCyan);
    drawBigText(d, lettering, 68, 4, "BRINEMARK", 4, kMagenta);
    drawBigText(d, lettering, 66, 2, "BRINEMARK", 4, kWhite);
    // The ship.
    d.fillBox(150, 150, 300, 175, kMagenta);
    for (int mx : {180, 225, 270}) {
        d.drawLine(mx, 70, mx, 149, kCyan);
        d.fillBox(mx - 18, 80, mx + 18, 110, kWhite);
        d.fillBox(mx - 20, 115, mx + 20, 140, kWhite);
    }
    d.drawLine(300, 150, 319, 130, kCyan);
    for (int y = 120; y < 190; y += 12)
        for (int x = 4 + (y / 12 % 2) * 8; x < 140; x += 24) d.drawLine(x, y, x + 6, y, kCyan);
}

}  // namespace bm::assets
