// "aim.pic": the backdrop of the cannon battle, in palette 1 (cyan, magenta and white on blue).
//
// The battle draws on fixed places of this picture:
//  - the enemy ship in (200, 20)-(250, 70). It is captured from there for the boarding scene, and
//    inverted and sunk in place, so nothing but the ship stands in it, and she floats above the
//    band y 68..70 that the sinking blacks out;
//  - the player's own ship at the lower left, where the blasts of the enemy's broadside fall
//    (x 20..149, y 70..99);
//  - the plot box (11, 11)-(149, 59) inside its frame, where the fall-of-shot marker or the
//    enemy's flag is drawn; the marker's nine places are left clear;
//  - the wind gauge around (25, 180), whose mark stands on one of nine places ten pixels apart;
//  - the text cells of the values: the range at row 18, column 7; the cannon, men and repair
//    points at rows 20, 22 and 24, the player's from column 16 and the enemy's from column 28;
//    the wind strength at row 21, column 3; and the prompt on row 16 from column 17.
#include <algorithm>
#include <cmath>

#include "assets/drawing.h"
#include "assets/sources.h"

namespace bm::assets {

namespace {

constexpr int kBlue = 0;
constexpr int kCyan = 1;
constexpr int kMagenta = 2;
constexpr int kWhite = 3;

constexpr int kHorizon = 17;  // high, so that the enemy ship stands wholly against the sea

// A square sail hanging from its yard at `top`, centred on the mast at `x`, its foot bellied
// downwards; the side away from the light is shaded.
void squareSail(Display& d, double x, double top, double bottom, double halfTop, double halfFoot,
                double belly, bool shade) {
    std::vector<Point> p = {{x - halfTop, top}, {x + halfTop, top}, {x + halfFoot, bottom}};
    append(p, curve({x + halfFoot, bottom}, {x, bottom + 2 * belly}, {x - halfFoot, bottom}, 8));
    fillPolygon(d, p, kWhite);
    if (shade) {
        const int sx = static_cast<int>(std::lround(x + halfFoot * 0.45));
        checker(d, sx, static_cast<int>(top), static_cast<int>(x + halfFoot + 1),
                static_cast<int>(bottom + belly + 1), kWhite, kCyan);
    }
    stroke(d, static_cast<int>(std::lround(x - halfTop - 1)), static_cast<int>(top),
           static_cast<int>(std::lround(x + halfTop + 1)), static_cast<int>(top), kCyan);
}

// The enemy: a three-master under all plain sail, bow to the left, her waterline at y 66.
void drawEnemyShip(Display& d) {
    constexpr double kWater = 66;
    // Masts and the pennants at their heads.
    const double masts[] = {215, 226, 237};
    const double heads[] = {25, 22, 29};
    for (int i = 0; i < 3; ++i) {
        stroke(d, static_cast<int>(masts[i]), static_cast<int>(heads[i]), static_cast<int>(masts[i]), 58,
               kCyan);
        fillPolygon(d,
                    {{masts[i] + 1, heads[i]}, {masts[i] + 7, heads[i] + 1.5}, {masts[i] + 1, heads[i] + 3}},
                    kMagenta);
    }
    // Bowsprit and the jib between it and the foremast.
    stroke(d, 205, 55, 201, 51, kCyan);
    fillPolygon(d, {{214, 30}, {213.5, 50}, {203, 52}}, kWhite);
    // Fore: course, topsail, topgallant. Side by side the sails of two masts meet or stand well
    // apart, never a pixel or two apart, which would read as cracks.
    squareSail(d, 215, 47, 54, 5, 6, 1.5, true);
    squareSail(d, 215, 37, 44, 5.5, 6, 1.2, true);
    squareSail(d, 215, 29, 34, 3, 3.5, 0.8, true);
    // Main: the tallest.
    squareSail(d, 226, 46, 54, 6, 7, 1.5, true);
    squareSail(d, 226, 35, 43, 5, 6, 1.2, true);
    squareSail(d, 226, 26, 32, 3.5, 4, 0.8, true);
    // Mizzen: a topsail and the gaff sail.
    squareSail(d, 237, 38, 44, 5, 5.5, 1, true);
    squareSail(d, 237, 31, 35, 2.5, 3, 0.6, true);
    fillPolygon(d, {{238, 47}, {246, 50}, {246, 56}, {238, 56}}, kWhite);
    checker(d, 242, 47, 247, 56, kWhite, kCyan);
    // Hull: a raised stern, a white band along the gun deck with its ports, dark below.
    std::vector<Point> hull = {{203, 57}, {212, 58.5}, {236, 58.5}, {242, 56}, {248, 55.5}, {248.5, 60}};
    append(hull, curve({248.5, 60}, {248, kWater}, {240, kWater}, 4));
    append(hull, curve({212, kWater}, {206, kWater - 1}, {203, 57}, 6));
    fillPolygon(d, hull, kMagenta);
    stroke(d, 205, 59, 247, 59, kWhite);
    stroke(d, 206, 60, 247, 60, kWhite);
    for (int x = 210; x <= 242; x += 4) d.setPixel(x, 60, kBlue);
    stroke(d, 243, 55, 248, 55, kWhite);  // the stern lantern rail
    d.setPixel(248, 54, kWhite);
    stroke(d, 203, 57, 212, 58, kWhite);  // the sheer at the bow
}

// The player's own ship in the foreground, her bow to the right towards the enemy, her courses
// furled for battle. Her side is painted in the chequer of a ship of the line: white bands along
// the gun decks broken by the dark gun ports.
double ownRail(double x) {
    return 77 - 11 * std::pow(std::max(0.0, x) / 150, 2.2);
}

void drawOwnShip(Display& d) {
    constexpr double kWater = 116;
    std::vector<Point> hull;
    for (int x = -2; x <= 150; x += 2) hull.push_back({static_cast<double>(x), ownRail(x)});
    append(hull, curve({151, ownRail(150)}, {151, 104}, {124, kWater}, 10));
    hull.push_back({-2, kWater});
    fillPolygon(d, hull, kMagenta);
    // Below the lower gun deck the hull darkens towards the water.
    for (int x = 0; x <= 150; ++x) {
        const int top = static_cast<int>(std::lround(ownRail(x))) + 34;
        for (int y = top; y <= 115; ++y)
            if (d.pixelAt(x, y) == kMagenta && (y >= top + 4 || (x + y) % 2 == 0) && (x + y) % 2 == 0)
                d.setPixel(x, y, kBlue);
    }
    // Rail, the two gun-deck bands and the wale between them follow the sheer.
    for (int x = 0; x <= 150; ++x) {
        const int y = static_cast<int>(std::lround(ownRail(x)));
        d.setPixel(x, y, kWhite);
        if (x <= 146) d.setPixel(x, y + 1, kCyan);
        if (x <= 146) stroke(d, x, y + 10, x, y + 16, kWhite);
        if (x <= 140) stroke(d, x, y + 23, x, y + 29, kWhite);
        if (x <= 136) d.setPixel(x, y + 32, kCyan);
    }
    // The gun ports, each with a gun's muzzle in it.
    for (int x = 6; x <= 136; x += 13) {
        for (int deck : {11, 24}) {
            if (deck == 24 && x > 126) continue;
            const int y = static_cast<int>(std::lround(ownRail(x + 3))) + deck;
            d.fillBox(x, y, x + 6, y + 4, kBlue);
            d.fillBox(x + 2, y + 1, x + 4, y + 3, kCyan);
            d.setPixel(x + 3, y + 2, kBlue);
        }
    }
    // The stem and the beakhead, with a small white figurehead under the bowsprit.
    stroke(d, 151, 66, 151, 78, kWhite);
    drawArt(d, 150, 64, {"..33.", ".3333", "..33.", ".333.", "3333.", ".33..", "..3.."});
    stroke(d, 147, 66, 172, 56, kWhite);
    stroke(d, 147, 67, 171, 57, kCyan);
    // Masts with their furled courses on the yards, and the shrouds from the rail.
    for (int mx : {36, 112}) {
        const int deck = static_cast<int>(std::lround(ownRail(mx)));
        d.fillBox(mx - 1, 63, mx + 1, deck - 1, kWhite);
        stroke(d, mx + 1, 63, mx + 1, deck - 1, kCyan);
        stroke(d, mx - 24, 66, mx + 24, 66, kCyan);
        fillPolygon(d, {{mx - 22.0, 67}, {mx + 22.0, 67}, {mx + 19.0, 69}, {mx - 19.0, 69}}, kWhite);
        checker(d, mx - 22, 69, mx + 22, 69, kWhite, kCyan);
        for (int s : {-18, -12, 12, 18}) {
            const int foot = static_cast<int>(std::lround(ownRail(mx + s))) - 1;
            stroke(d, mx + s / 6, 63, mx + s, foot, kCyan);
        }
    }
    stroke(d, 114, 63, 165, 59, kCyan);  // the forestay to the bowsprit
}

void drawSea(Display& d) {
    // The horizon, with the low coast of Scania far off to the right.
    stroke(d, 153, kHorizon, 319, kHorizon, kCyan);
    fillPolygon(d,
                {{266, kHorizon},
                 {276, kHorizon - 3},
                 {290, kHorizon - 4},
                 {304, kHorizon - 3},
                 {320, kHorizon - 5},
                 {320, kHorizon}},
                kCyan);
    // Swell: short strokes in rows that spread out towards the viewer, kept off the places where
    // the splashes rise, the enemy ship and the text cells.
    struct Row {
        int y, step, length, offset;
    };
    const Row rows[] = {{49, 22, 3, 4}, {54, 26, 4, 15}, {61, 30, 5, 2},    {69, 34, 6, 20},
                        {79, 38, 7, 6}, {91, 42, 8, 28}, {104, 46, 10, 12}, {117, 52, 12, 40}};
    for (const auto& r : rows)
        for (int x = 152 + r.offset; x + r.length < 320; x += r.step) {
            const bool nearEnemy = x + r.length >= 196 && x <= 254 && r.y <= 72;
            const bool splashes = r.y >= 56 && r.y <= 96 &&
                                  ((x + r.length >= 153 && x <= 212) || (x + r.length >= 222 && x <= 304));
            if (nearEnemy || splashes || r.y >= 117) continue;
            stroke(d, x, r.y, x + r.length, r.y, kCyan);
            stroke(d, x + 1, r.y - 1, x + r.length - 1, r.y - 1, kCyan);
        }
    // Foam along our waterline and at the enemy's.
    // Our wash is a broken line of streaks; hers, small with distance, two short ones.
    uint32_t wash = 77u;
    for (int x = 0; x <= 124;) {
        wash = wash * 1103515245u + 12345u;
        const int length = 4 + static_cast<int>((wash >> 16) % 9),
                  gap = 1 + static_cast<int>((wash >> 24) % 3);
        stroke(d, x, 117, std::min(124, x + length - 1), 117, kWhite);
        x += length + gap;
    }
    stroke(d, 192, 67, 197, 67, kWhite);
    stroke(d, 253, 67, 259, 67, kWhite);
    stroke(d, 186, 68, 197, 68, kCyan);
    stroke(d, 253, 68, 266, 68, kCyan);
}

void drawSky(Display& d) {
    // Long, flat clouds above the horizon.
    fillPolygon(d, {{172, 9}, {184, 5}, {204, 4}, {222, 6}, {230, 9}}, kWhite);
    stroke(d, 166, 10, 236, 10, kCyan);
    fillPolygon(d, {{244, 7}, {252, 4}, {266, 3}, {280, 5}, {286, 7}}, kWhite);
    stroke(d, 240, 8, 292, 8, kCyan);
    stroke(d, 296, 5, 316, 5, kCyan);
}

// The plot box: a dark glass in a double frame, with a faint grid that parts the nine places
// where the marker falls: left, on line, right; beyond, on the ship, short.
void drawPlotBox(Display& d) {
    d.fillBox(8, 8, 152, 62, kCyan);
    d.fillBox(9, 9, 151, 61, kBlue);
    stroke(d, 10, 10, 150, 10, kWhite);
    stroke(d, 10, 60, 150, 60, kWhite);
    stroke(d, 10, 10, 10, 60, kWhite);
    stroke(d, 150, 10, 150, 60, kWhite);
    for (int x = 12; x <= 148; x += 3) {
        d.setPixel(x, 31, kCyan);
        d.setPixel(x, 46, kCyan);
    }
    for (int y = 12; y <= 58; y += 3) {
        d.setPixel(64, y, kCyan);
        d.setPixel(112, y, kCyan);
    }
    // The enemy's place, in the middle: a small hull, the target, just under where a hit's marker
    // lands (the marker's own places stay clear).
    stroke(d, 82, 44, 93, 44, kMagenta);
    stroke(d, 84, 45, 91, 45, kMagenta);
}

// A caption in the display's own letters, ink only, with its top-left corner at the pixel (x, y),
// so that it may stand a few pixels off the text grid.
void caption(Display& d, int x, int y, std::string_view text, int colour) {
    const auto& font = cp437Font();
    for (const char c : text) {
        const auto& glyph = font[static_cast<unsigned char>(c)];
        for (int row = 0; row < 8; ++row)
            for (int bit = 0; bit < 8; ++bit)
                if (glyph[static_cast<size_t>(row)] & (0x80 >> bit)) d.setPixel(x + bit, y + row, colour);
        x += 8;
    }
}

// The top-left corner of a text cell (row and column from 1), in pixels.
constexpr int cellX(int column) {
    return 8 * (column - 1);
}
constexpr int cellY(int row) {
    return 8 * (row - 1);
}

// The wind gauge: a frame round the caption, the strength the game prints under it at row 21,
// column 3, and the rose below, where the mark stands on one of nine places ten pixels apart
// round (25, 180), the place of a calm, which a dot marks. The frame passes wide of the cells of
// the strength (x 16..47, y 160..167): at the top it runs above the caption, on the right at x 49.
void drawWindGauge(Display& d) {
    constexpr int kLeft = 1, kRight = 49, kTop = 149, kBottom = 194;
    stroke(d, kLeft + 1, kTop, kRight - 1, kTop, kCyan);
    stroke(d, kLeft + 1, kBottom, kRight - 1, kBottom, kCyan);
    stroke(d, kLeft, kTop + 1, kLeft, kBottom - 1, kCyan);
    stroke(d, kRight, kTop + 1, kRight, kBottom - 1, kCyan);
    // The caption stands a pixel above its row, so that two clear rows part it from the strength.
    caption(d, cellX(1) + 4, cellY(20) - 1, "Wind", kCyan);
    // Ticks at the middle of the sides and the foot, pointing at the calm; the strength stands at
    // the head.
    stroke(d, kLeft, 180, kLeft + 2, 180, kWhite);
    stroke(d, kRight - 2, 180, kRight, 180, kWhite);
    stroke(d, 25, kBottom - 1, 25, kBottom, kWhite);
    d.setPixel(25, 180, kCyan);
}

// The panel under the scene: the range, the wind gauge, and the table of both ships' strength.
// The game prints every value into its text cells, clearing them, so no rule runs through a
// value's cell or along its edge: the rules of the table pass through the middle of the empty
// rows 21 and 23, and the column heads stand raised in row 19 with their rule under them, two
// clear rows above the first values on row 20.
void drawPanel(Display& d) {
    stroke(d, 0, 130, 319, 130, kCyan);
    stroke(d, 0, 132, 319, 132, kMagenta);
    caption(d, cellX(1), cellY(18), "Range", kCyan);
    drawWindGauge(d);
    caption(d, cellX(17), cellY(19) - 4, "You", kWhite);
    caption(d, cellX(28), cellY(19) - 4, "Enemy", kWhite);
    caption(d, cellX(8), cellY(20), "Cannon", kCyan);
    caption(d, cellX(8), cellY(22), "Men", kCyan);
    caption(d, cellX(8), cellY(24), "Repair", kCyan);
    constexpr int kLeft = 53, kRight = 262;
    for (int y : {cellY(19) + 5, cellY(21) + 3, cellY(23) + 3}) stroke(d, kLeft, y, kRight, y, kMagenta);
    // Between the two ships' columns, midway from your values to the enemy's.
    stroke(d, 184, cellY(19) + 5, 184, 194, kMagenta);
}

}  // namespace

void drawBattlePicture(Display& d, const Lettering&) {
    d.clearScreen();
    drawSky(d);
    drawSea(d);
    drawEnemyShip(d);
    drawOwnShip(d);
    drawPlotBox(d);
    drawPanel(d);
}

}  // namespace bm::assets
