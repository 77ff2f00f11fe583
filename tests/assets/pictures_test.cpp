// The three picture files: their format, and the places the game draws on or relies on.
#include <algorithm>

#include "assets/sources.h"
#include "data_files.h"
#include "game/chart_data.h"

namespace bm::testing {
namespace {

TEST(Pictures, AreWholeScreensInThePictureFileFormat) {
    for (const char* name : {"engel.pic", "aim.pic", "map.pic"}) {
        SCOPED_TRACE(name);
        const auto bytes = readBytes(dataFile(name));
        ASSERT_EQ(bytes.size(), 7u + 16384u);
        EXPECT_EQ(bytes[0], 0xFD);
        EXPECT_EQ(bytes[1] | bytes[2] << 8, 0xB800);
        EXPECT_EQ(bytes[3] | bytes[4] << 8, 0);
        EXPECT_EQ(bytes[5] | bytes[6] << 8, 16384);
    }
}

// The chart's colours in palette 0: 0 sea (blue), 1 land (green), 2 the ports' red, 3 brown ink.
constexpr int kSea = 0, kLand = 1, kPort = 2;

int gridAt(int x, int y) {
    int value = 0;
    forEachLandCell([&](int lx, int ly) {
        if (lx == x && ly == y) value = 1;
    });
    for (const auto& p : portCells)
        if (p.x == x && p.y == y) value = p.port;
    return value;
}

// The ship icon, drawn with its top-left corner at (10x, 10y), stands on a cell when the middle of
// its footprint (the 4 x 4 pixels where its hull sits) is of the cell's kind: all green for land,
// all open blue water for sea; and at least half its footprint is of that kind too.
TEST(ChartPicture, ShowsLandExactlyWhereTheChartHasLand) {
    const Picture chart("map.pic");
    const Sprite icon = figures()[7];
    const int w = icon.width(), h = icon.height();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 31; ++x) {
            const int cell = gridAt(x, y);
            if (cell > 1) continue;
            SCOPED_TRACE("cell (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            const int left = 10 * x, top = 10 * y;
            const int mx = left + w / 2 - 2, my = top + h / 2 - 2;
            const int footprint = w * h;
            const int sea = chart.countOf(left, top, left + w - 1, top + h - 1, kSea);
            if (cell == 1) {
                EXPECT_TRUE(chart.allOf(mx, my, mx + 3, my + 3, kLand));
                EXPECT_LE(2 * sea, footprint);
            } else {
                EXPECT_TRUE(chart.allOf(mx, my, mx + 3, my + 3, kSea));
                EXPECT_GE(2 * sea, footprint);
            }
        }
}

TEST(ChartPicture, MarksTheSevenPortsAndNothingElseInRed) {
    const Picture chart("map.pic");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 31; ++x) {
            const int red = chart.countOf(10 * x, 10 * y, 10 * x + 9, 10 * y + 9, kPort);
            if (gridAt(x, y) > 1)
                EXPECT_GT(red, 8) << "port cell (" << x << ", " << y << ") is marked";
            else
                EXPECT_EQ(red, 0) << "cell (" << x << ", " << y << ") is not a port";
        }
}

TEST(ChartPicture, LeavesThePanelCellsBlankAndFramesThePanel) {
    const Picture chart("map.pic");
    // The cells of the labels and values the panel prints on rows 22 and 24, with room for the
    // widest numbers (a move count of four digits, 30000 taels, a five-digit repair count).
    for (int column : {2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18, 19, 20,
                       21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38}) {
        EXPECT_TRUE(chart.cellBlank(22, column)) << "row 22, column " << column;
        EXPECT_TRUE(chart.cellBlank(24, column)) << "row 24, column " << column;
    }
    // The frame: something is drawn in the panel area between and around the text rows.
    EXPECT_GT(320 * 40 - chart.countOf(0, 160, 319, 199, kSea), 300);
}

// The cells the panel prints over the chart picture on rows 1 and 20: the points and goal line
// (from column 3 to the end of the row, as long as the numbers grow) and the three key labels.
bool underPanelText(int x, int y) {
    const int row = y / 8 + 1, column = x / 8 + 1;
    if (row == 1) return column >= 3;
    if (row == 20)
        return (column >= 3 && column <= 9) || (column >= 17 && column <= 24) ||
               (column >= 30 && column <= 37);
    return false;
}

// Each port's name stands whole and legible within a few pixels of its mark: every pixel of the
// lettering in brown ink, none of the pixels around a letter in brown, so that the letters stand
// apart from the shore, and no part of the name where the panel's text will cover it.
TEST(ChartPicture, NamesEachPortBesideItsMarkClearOfThePanelText) {
    const Picture chart("map.pic");
    const assets::Lettering lettering(std::filesystem::path(BRINEMARK_SOURCE_DIR) / "assets" /
                                      "lettering.txt");
    constexpr int kInk = 3;
    const std::pair<int, const char*> names[] = {{2, "COPENHAGEN"}, {3, "ELSINORE"}, {4, "HUNDESTED"},
                                                 {5, "GRENAA"},     {6, "EBELTOFT"}, {7, "KALUNDBORG"},
                                                 {8, "MOELLE"}};
    for (const auto& [port, name] : names) {
        SCOPED_TRACE(name);
        Display scratch;
        scratch.clearScreen();
        lettering.draw(scratch, 1, 1, "small", name, kInk);
        const int w = lettering.width("small", name), h = lettering.height("small");
        std::vector<std::pair<int, int>> ink, edge;
        for (int y = 0; y <= h + 1; ++y)
            for (int x = 0; x <= w + 1; ++x) {
                if (scratch.pixelAt(x, y) == kInk) {
                    ink.push_back({x - 1, y - 1});
                    continue;
                }
                const bool touches = scratch.pixelAt(x + 1, y) == kInk || scratch.pixelAt(x - 1, y) == kInk ||
                                     scratch.pixelAt(x, y + 1) == kInk ||
                                     (y > 0 && scratch.pixelAt(x, y - 1) == kInk);
                if (touches) edge.push_back({x - 1, y - 1});
            }
        const PortCell* cell = nullptr;
        for (const auto& p : portCells)
            if (p.port == port) cell = &p;
        ASSERT_NE(cell, nullptr);
        const int markLeft = 10 * cell->x, markTop = 10 * cell->y, markRight = markLeft + 9,
                  markBottom = markTop + 9;
        bool found = false;
        for (int ly = std::max(0, markTop - 12 - h); ly <= std::min(159 - h, markBottom + 12) && !found; ++ly)
            for (int lx = std::max(0, markLeft - 12 - w); lx <= std::min(309 - w, markRight + 12) && !found;
                 ++lx) {
                const int gapX = std::max({0, markLeft - (lx + w - 1), lx - markRight});
                const int gapY = std::max({0, markTop - (ly + h - 1), ly - markBottom});
                if (gapX > 12 || gapY > 12) continue;
                bool fits = true;
                for (auto [dx, dy] : ink)
                    fits = fits && chart.at(lx + dx, ly + dy) == kInk && !underPanelText(lx + dx, ly + dy);
                for (auto [dx, dy] : edge) fits = fits && chart.at(lx + dx, ly + dy) != kInk;
                found = fits;
            }
        EXPECT_TRUE(found) << "no legible name within 12 pixels of the mark of cell (" << int(cell->x) << ", "
                           << int(cell->y) << ")";
    }
    // Nor does a port's mark stand where the panel prints.
    EXPECT_EQ(chart.countOf(0, 0, 319, 7, kPort), 0);
    EXPECT_EQ(chart.countOf(0, 152, 319, 159, kPort), 0);
}

// The battle backdrop in palette 1.
TEST(BattlePicture, KeepsTheEnemyShipAloneInItsRectangle) {
    const Picture aim("aim.pic");
    // The rectangle is captured for the boarding scene and sunk in place: its border is open water,
    // so that neither capture nor sinking drags a piece of the scenery with it, and the ship is in it.
    for (int i = 200; i <= 250; ++i) {
        EXPECT_EQ(aim.at(i, 20), 0);
        EXPECT_EQ(aim.at(i, 70), 0);
    }
    for (int i = 20; i <= 70; ++i) {
        EXPECT_EQ(aim.at(200, i), 0);
        EXPECT_EQ(aim.at(250, i), 0);
    }
    EXPECT_GT(51 * 51 - aim.countOf(200, 20, 250, 70, 0), 400) << "the enemy ship fills its rectangle";
    // It sinks below the band y 68..70, which the sinking blacks out: the ship floats above it.
    EXPECT_TRUE(aim.allOf(200, 68, 250, 70, 0));
}

TEST(BattlePicture, FramesThePlotBoxAndKeepsTheMarkerPlacesClear) {
    const Picture aim("aim.pic");
    for (int x = 10; x <= 150; ++x) {
        EXPECT_NE(aim.at(x, 10), 0);
        EXPECT_NE(aim.at(x, 60), 0);
    }
    for (int y = 10; y <= 60; ++y) {
        EXPECT_NE(aim.at(10, y), 0);
        EXPECT_NE(aim.at(150, y), 0);
    }
    const Sprite marker = figures()[0];
    for (int mx : {33, 80, 130})
        for (int my : {20, 35, 49})
            EXPECT_TRUE(aim.allOf(mx, my, mx + marker.width() - 1, my + marker.height() - 1, 0))
                << "marker at (" << mx << ", " << my << ") shows in its own colours";
}

TEST(BattlePicture, LeavesTheCellsOfTheValuesAndThePromptBlank) {
    const Picture aim("aim.pic");
    struct Field {
        int row, first, last;
    };
    const Field fields[] = {
        {18, 7, 11},                               // the range, up to 999
        {20, 16, 20}, {22, 16, 20}, {24, 16, 20},  // your cannon, men, repair points
        {20, 28, 32}, {22, 28, 32}, {24, 28, 32},  // the enemy's
        {21, 3, 6},                                // the wind strength, up to 10
        {16, 17, 40},                              // the prompt line
    };
    for (const auto& f : fields) {
        for (int column = f.first; column <= f.last; ++column)
            EXPECT_TRUE(aim.cellBlank(f.row, column)) << "row " << f.row << ", column " << column;
        // Nor does anything touch them: the game clears the cells as it prints, so a rule along
        // their edge would crowd the value and show broken where it crosses them.
        const int x1 = 8 * (f.first - 1) - 1, x2 = std::min(319, 8 * f.last);
        const int y1 = 8 * (f.row - 1) - 1, y2 = 8 * f.row;
        EXPECT_TRUE(aim.allOf(x1, y1, x2, y1, 0) && aim.allOf(x1, y2, x2, y2, 0) &&
                    aim.allOf(x1, y1, x1, y2, 0) && aim.allOf(x2, y1, x2, y2, 0))
            << "round row " << f.row << ", columns " << f.first << ".." << f.last;
    }
}

// Every value the battle prints has its caption: the range and the three rows of the table are
// named to their left, the two columns of the table are headed above their values, and the wind's
// strength is named above it. A caption stands in cells of its own, never in a value's cells.
TEST(BattlePicture, CaptionsEveryValue) {
    const Picture aim("aim.pic");
    struct Caption {
        int row, first, last;
        const char* what;
    };
    const Caption captions[] = {
        {18, 1, 6, "the range, left of row 18, column 7"},
        {20, 1, 15, "the cannon, left of row 20, column 16"},
        {22, 1, 15, "the men, left of row 22, column 16"},
        {24, 1, 15, "the repair points, left of row 24, column 16"},
        {19, 16, 20, "your column, above column 16"},
        {19, 28, 32, "the enemy's column, above column 28"},
        {20, 1, 5, "the wind, above row 21, column 3"},
    };
    for (const auto& c : captions) {
        int inked = 0;
        for (int column = c.first; column <= c.last; ++column) inked += !aim.cellBlank(c.row, column);
        EXPECT_GE(inked, 3) << c.what;
    }
}

TEST(BattlePicture, ShowsTheWindMarkOnOpenWaterAndTheDeckWhereTheBlastsFall) {
    const Picture aim("aim.pic");
    // Each of the nine places of the wind mark (a circle of radius 1 round its centre) is clear;
    // only the middle one may hold the dot that marks a calm, which the mark covers.
    for (int dx : {-10, 0, 10})
        for (int dy : {-10, 0, 10})
            for (int x = 24 + dx; x <= 26 + dx; ++x)
                for (int y = 179 + dy; y <= 181 + dy; ++y)
                    if (x != 25 || y != 180) {
                        EXPECT_EQ(aim.at(x, y), 0) << "at (" << x << ", " << y << ")";
                    }
    // The player's deck fills most of the area where the blasts fall.
    EXPECT_LT(aim.countOf(20, 70, 149, 99, 0), 130 * 30 / 2);
}

TEST(TitlePicture, LeavesPlainWaterForTheShipsAndRow25Free) {
    const Picture title("engel.pic");
    const auto sprites = figures();
    // The ships are drawn with PSET, which replaces their whole rectangles: the water around them
    // is plain, so no rectangle's edge shows.
    const Sprite& icon = sprites[7];
    const Sprite& anchored = sprites[2];
    EXPECT_TRUE(title.allOf(3, 33, 25 + icon.width() + 1, 35 + icon.height() + 1, 0));
    EXPECT_TRUE(title.allOf(97, 33, 99 + anchored.width() + 1, 35 + anchored.height() + 1, 0));
    EXPECT_TRUE(title.allOf(0, 192, 319, 199, 0)) << "row 25 holds \"Press any key to continue!\"";
}

}  // namespace
}  // namespace bm::testing
