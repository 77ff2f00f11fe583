// "engel.pic": the title picture, in palette 1 (cyan, magenta and white on blue).
//
// A ship of the line under full sail comes in from the right, an angel for her figurehead, with
// the name of the game above her. The game draws three of the player's ships at (5, 35), (15, 35)
// and (25, 35) and an anchored ship at (99, 35) onto the picture with PSET, which replaces their
// whole rectangles: the distant water there is left plain, so the ships lie on it without a seam.
// Row 25 is left clear for "Press any key to continue!".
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

constexpr int kHorizon = 32;
constexpr double kWater = 166;  // the big ship's waterline

int px(double v) {
    return static_cast<int>(std::lround(v));
}

void drawTitle(Display& d, const Lettering& l) {
    const std::string_view name = "BRINEMARK";
    const int x = (320 - l.width("title", name)) / 2, y = 2;
    l.draw(d, x + 2, y + 2, "title", name, kMagenta);
    l.draw(d, x + 1, y + 1, "title", name, kMagenta);
    l.draw(d, x, y, "title", name, kWhite);
}

void drawSkyAndSea(Display& d) {
    stroke(d, 0, kHorizon, 319, kHorizon, kCyan);
    // Swell on the open sea, growing towards the viewer; the distant water where the little ships
    // lie is left calm.
    struct Row {
        int y, step, length, offset;
    };
    const Row rows[] = {{38, 18, 2, 40},  {44, 20, 3, 48},   {52, 24, 4, 6},    {61, 28, 5, 18},
                        {71, 32, 6, 2},   {83, 36, 8, 22},   {97, 42, 10, 8},   {113, 48, 12, 30},
                        {131, 56, 14, 4}, {151, 64, 18, 36}, {173, 74, 22, 10}, {186, 80, 26, 52}};
    for (const auto& r : rows)
        for (int x = r.offset - 80; x < 320; x += r.step) {
            const bool calm = r.y < 56 && x + r.length >= 0 && x <= 124;
            if (calm && !(x > 40 && x + r.length < 95 && r.y > 47)) continue;
            // Open water round the figurehead, so that she stands clear against it.
            if (r.y >= 100 && r.y <= 140 && x + r.length >= 108 && x <= 160) continue;
            const int x2 = std::min(319, x + r.length);
            if (x2 < 0) continue;
            stroke(d, std::max(0, x), r.y, x2, r.y, kCyan);
            if (r.length >= 8) {
                stroke(d, std::max(0, x + 2), r.y - 1, std::min(319, x + r.length - 2), r.y - 1, kCyan);
                stroke(d, std::max(0, x + r.length / 3), r.y - 2, std::min(319, x + r.length - r.length / 3),
                       r.y - 2, kWhite);
            }
        }
}

// A square sail set from its yard at `top` to its foot at `bottom`, bellied by the wind from
// astern (from the right): the foot curves down, the leech on the right is shaded.
void squareSail(Display& d, double x, double top, double bottom, double halfTop, double halfFoot,
                double belly) {
    std::vector<Point> p;
    append(p,
           curve({x - halfTop, top}, {x - halfTop - belly, (top + bottom) / 2}, {x - halfFoot, bottom}, 8));
    append(p, curve({x - halfFoot, bottom}, {x, bottom + 2 * belly}, {x + halfFoot, bottom}, 10));
    append(p, curve({x + halfFoot, bottom}, {x + halfTop + belly * 0.5, (top + bottom) / 2},
                    {x + halfTop, top}, 8));
    fillPolygon(d, p, kWhite);
    // The shaded side, and a seam of cyan across the middle where the reef band runs.
    for (int yy = px(top); yy <= px(bottom + 2 * belly); ++yy)
        for (int xx = px(x + halfFoot * 0.35); xx <= px(x + halfFoot + belly); ++xx)
            if (d.pixelAt(xx, yy) == kWhite && ((xx + yy) % 2 == 0 || xx > x + halfFoot * 0.75))
                d.setPixel(xx, yy, kCyan);
    outlinePolygon(d, p, kCyan);
    d.fillBox(px(x - halfTop - 2), px(top) - 1, px(x + halfTop + 2), px(top), kWhite);  // the yard
}

void drawMast(Display& d, int x, int top, int bottom) {
    d.fillBox(x - 1, top, x + 1, bottom, kWhite);
    stroke(d, x + 1, top, x + 1, bottom, kCyan);
}

// The rail of the ship, from the beakhead at the left to the high stern beyond the right edge.
double rail(double x) {
    if (x < 190) return 124 + (x - 150) * 0.12;
    if (x < 240) return 128.8 + (x - 190) * 0.02;
    return 129.8 - std::pow((x - 240) / 80, 1.6) * 20;
}

void drawHull(Display& d) {
    std::vector<Point> hull;
    for (int x = 150; x <= 322; x += 2) hull.push_back({static_cast<double>(x), rail(x)});
    hull.push_back({322, kWater});
    append(hull, curve({182, kWater}, {160, kWater - 6}, {150, rail(150)}, 10));
    fillPolygon(d, hull, kMagenta);
    // Dark below the lower wale, towards the water.
    for (int x = 150; x <= 319; ++x)
        for (int y = px(rail(x)) + 30; y <= kWater; ++y)
            if (d.pixelAt(x, y) == kMagenta && (x + y) % 2 == 0) d.setPixel(x, y, kBlue);
    // Rail, two gun-deck bands with their ports, the wales between.
    for (int x = 151; x <= 319; ++x) {
        const int y = px(rail(x));
        d.setPixel(x, y, kWhite);
        d.setPixel(x, y + 1, kCyan);
        const int t1 = x < 160 ? 1 : 0;
        stroke(d, x, y + 8 + t1, x, y + 13, kWhite);
        if (x > 158) stroke(d, x, y + 20, x, y + 25, kWhite);
        if (x > 166) d.setPixel(x, y + 28, kCyan);
    }
    for (int x = 170; x <= 312; x += 12) {
        for (int deck : {8, 20}) {
            const int y = px(rail(x + 3)) + deck;
            d.fillBox(x, y + 1, x + 6, y + 5, kBlue);
            d.fillBox(x + 2, y + 2, x + 4, y + 4, kCyan);
            d.setPixel(x + 3, y + 3, kBlue);
        }
    }
    // The stern gallery's windows high at the right.
    for (int x = 292; x <= 316; x += 6) d.fillBox(x, px(rail(x)) + 2, x + 2, px(rail(x)) + 5, kCyan);
    // Foam at the bow and along the waterline.
    // The wash along the hull: long, uneven white streaks hugging the waterline, broken more often
    // towards the stern, with cyan ripples below the breaks.
    uint32_t wash = 2024u;
    auto draw = [&](int bound) {
        wash = wash * 1103515245u + 12345u;
        return static_cast<int>((wash >> 16) % static_cast<uint32_t>(bound));
    };
    for (int x = 150; x <= 319;) {
        const int length = 4 + draw(x < 230 ? 12 : 8), gap = 1 + draw(x < 230 ? 3 : 4);
        stroke(d, x, px(kWater) + 1, std::min(319, x + length - 1), px(kWater) + 1, kWhite);
        if (gap > 2)
            stroke(d, x + length, px(kWater) + 2, std::min(319, x + length + gap - 2), px(kWater) + 2, kCyan);
        x += length + gap;
    }
    fillPolygon(d, {{150, kWater + 1}, {176, kWater - 3}, {196, kWater + 1}, {180, kWater + 3}}, kWhite);
    stroke(d, 140, px(kWater) + 3, 200, px(kWater) + 3, kCyan);
}

void drawRig(Display& d) {
    // Bowsprit and jib-boom, reaching forward over the angel.
    stroke(d, 152, 121, 88, 86, kWhite);
    stroke(d, 152, 122, 89, 87, kWhite);
    stroke(d, 153, 123, 90, 88, kCyan);
    // Masts.
    drawMast(d, 196, 40, px(rail(196)));
    drawMast(d, 252, 36, px(rail(252)));
    drawMast(d, 304, 58, px(rail(304)));
    // Stays from the mastheads forward, and the jibs set on them.
    stroke(d, 196, 42, 90, 88, kCyan);
    stroke(d, 196, 62, 118, 101, kCyan);
    stroke(d, 252, 38, 196, 60, kCyan);
    fillPolygon(d, {{192, 46}, {98, 90}, {186, 88}}, kWhite);
    fillPolygon(d, {{192, 66}, {124, 102}, {186, 104}}, kWhite);
    checker(d, 150, 66, 192, 104, kWhite, kCyan);
    outlinePolygon(d, {{192, 46}, {98, 90}, {186, 88}}, kCyan);
    outlinePolygon(d, {{192, 66}, {124, 102}, {186, 104}}, kCyan);
    // Square sails: fore, main and mizzen, each course, topsail and topgallant.
    squareSail(d, 196, 44, 58, 14, 17, 2);
    squareSail(d, 196, 63, 86, 19, 24, 3);
    squareSail(d, 196, 92, 114, 25, 28, 3);
    squareSail(d, 252, 40, 56, 15, 18, 2);
    squareSail(d, 252, 61, 86, 21, 26, 3);
    squareSail(d, 252, 92, 116, 27, 30, 3);
    squareSail(d, 304, 62, 76, 11, 13, 1.5);
    squareSail(d, 304, 81, 100, 14, 16, 2);
    // Pennants streaming forward from the mastheads.
    fillPolygon(d, {{195, 36}, {170, 33}, {195, 38}}, kMagenta);
    fillPolygon(d, {{251, 31}, {214, 27}, {230, 31}, {251, 34}}, kMagenta);
    fillPolygon(d, {{303, 53}, {284, 51}, {303, 56}}, kMagenta);
    drawMast(d, 196, 36, 44);
    drawMast(d, 252, 30, 40);
    drawMast(d, 304, 52, 62);
    // Shrouds from the same height on both masts down to the channels on the rail.
    constexpr int kShroudTop = 90;
    for (int mx : {196, 252})
        for (int s = 8; s <= 24; s += 8) stroke(d, mx + 2, kShroudTop, mx + s, px(rail(mx + s)) - 1, kCyan);
}

// The figurehead: an angel leaning out over the sea below the bowsprit, her wings swept back
// along the bow, blowing a trumpet.
void drawAngel(Display& d) {
    drawArt(d, 116, 107,
            {
                "..........................................", "..........................................",
                "..........................................", "..........................................",
                "..........................................", "..........................................",
                "..........................................", "..........................................",
                "3.........................................", "33...........2222.........................",
                "313.........3332222...................3333", "31333.......31332222..333.......3333333333",
                "313.113333..33333..2233333333333333331111.", "31....11113333333.333333333333333333333333",
                "3.........11..3...333333333333333333333333", "..........3333333333333333333333333331111.",
                ".................333333311333333333333333.", "..................3333333.111333331113333.",
                "...................3333313...11333333111..", "....................313331133..11133333...",
                ".....................31133313333..11.33...", "......................33133311333...11....",
                ".......................33113331133........", ".........................3313333133.......",
                "..........................331133311.......", "............................33133331......",
                ".............................3311333......", "...............................331333.....",
                "................................33333.....",
            });
}

}  // namespace

void drawTitlePicture(Display& d, const Lettering& lettering) {
    d.clearScreen();
    drawSkyAndSea(d);
    drawRig(d);
    drawHull(d);
    drawAngel(d);
    drawTitle(d, lettering);
}

}  // namespace bm::assets
