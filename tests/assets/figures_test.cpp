// "figures.dat": 473 numbers, eight valid image arrays, each fitting every place the game draws it.
#include "data_files.h"

namespace bm::testing {
namespace {

TEST(Figures, HoldsExactlyTheNumbersTheGameReads) {
    const auto numbers = figureNumbers();
    ASSERT_EQ(numbers.size(), 473u);
    for (long n : numbers) {
        EXPECT_GE(n, -32768);
        EXPECT_LE(n, 32767);
    }
}

TEST(Figures, EachIsAnImageArrayThatFitsItsArray) {
    const auto sprites = figures();
    for (size_t i = 0; i < sprites.size(); ++i) {
        SCOPED_TRACE("figure" + std::to_string(i + 1));
        const Sprite& s = sprites[i];
        EXPECT_EQ(s.words[0] % 2, 0) << "the width word counts two bits a pixel";
        EXPECT_GT(s.width(), 0);
        EXPECT_GT(s.height(), 0);
        EXPECT_LE(s.packedBytes(), kFigureWords[i] * 2);
        bool anyInk = false;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) anyInk |= s.at(x, y) != 0;
        EXPECT_TRUE(anyInk) << "an empty sprite shows nothing";
    }
}

// A sprite drawn with its top-left corner at (x, y) lies wholly inside the rectangle.
struct Place {
    int figure;
    int x1, y1, x2, y2;            // the range of top-left corners the game uses
    int left, top, right, bottom;  // the rectangle it must stay within
    const char* where;
};

TEST(Figures, FitEveryPlaceTheGameDrawsThem) {
    const auto sprites = figures();
    const Place places[] = {
        {1, 20, 70, 129, 89, 0, 0, 319, 199, "blasts on the player's ship"},
        {1, 33, 20, 33, 20, 11, 11, 149, 59, "marker beyond, left"},
        {1, 130, 49, 130, 49, 11, 11, 149, 59, "marker short, right"},
        {1, 80, 35, 80, 35, 11, 11, 149, 59, "marker on the ship"},
        {2, 170, 10, 270, 70, 0, 0, 319, 199, "aiming cross"},
        {3, 10, 10, 290, 140, 0, 0, 319, 199, "anchored ships in the harbour"},
        {3, 99, 35, 99, 35, 0, 0, 319, 199, "anchored ship on the title"},
        {4, 155, 60, 285, 70, 0, 0, 319, 199, "second splash beside and short of the ship"},
        {4, 225, 50, 225, 75, 0, 0, 319, 199, "second splash on the ship and in the help"},
        {5, 155, 60, 285, 70, 0, 0, 319, 199, "first splash beside and short of the ship"},
        {5, 225, 50, 225, 75, 0, 0, 319, 199, "first splash on the ship and in the help"},
        {6, 53, 18, 53, 39, 11, 11, 149, 59, "English flag in the plot box"},
        {6, 53, 39, 53, 39, 53, 39, 93, 58, "English flag in the box that erases it"},
        {7, 53, 18, 53, 39, 11, 11, 149, 59, "pirate flag in the plot box"},
        {7, 53, 39, 53, 39, 53, 39, 93, 58, "pirate flag in the box that erases it"},
        {8, 0, 0, 300, 150, 0, 0, 319, 199, "ship icon anywhere on the chart"},
        {8, 5, 35, 25, 35, 0, 0, 319, 199, "ship icons on the title"},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.where);
        const Sprite& s = sprites[static_cast<size_t>(p.figure - 1)];
        EXPECT_GE(p.x1, p.left);
        EXPECT_GE(p.y1, p.top);
        EXPECT_LE(p.x2 + s.width() - 1, p.right);
        EXPECT_LE(p.y2 + s.height() - 1, p.bottom);
    }
    EXPECT_LE(sprites[7].width(), 20) << "the ship icon is at most 20 pixels wide";
    // A flag is never wider or taller than the box (53, 39)-(93, 58) that erases it.
    for (int f : {6, 7}) {
        EXPECT_LE(sprites[static_cast<size_t>(f - 1)].width(), 41);
        EXPECT_LE(sprites[static_cast<size_t>(f - 1)].height(), 20);
    }
}

// In the harbour the probe looks at the pixel five to the right of the icon's left edge; icon and
// anchored ships stand on multiples of 10, so the probe meets an anchored ship in its columns 5, 15,
// 25, ... . Those columns must be solid through the hull, or the player could sail through it.
TEST(Figures, AnchoredShipHasASolidHullUnderTheProbe) {
    const Sprite ship = figures()[2];
    std::vector<int> hullRows;
    for (int y = 0; y < ship.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < ship.width(); ++x) ink += ship.at(x, y) != 0;
        if (4 * ink >= 3 * ship.width()) hullRows.push_back(y);
    }
    ASSERT_GE(hullRows.size(), 3u) << "the hull spans several rows";
    for (int column = 5; column < ship.width(); column += 10)
        for (int y = hullRows.front(); y < ship.height(); ++y)
            EXPECT_NE(ship.at(column, y), 0) << "column " << column << ", row " << y;
}

}  // namespace
}  // namespace bm::testing
