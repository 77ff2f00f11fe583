// The ship's whereabouts as the page reads them aloud on the chart: the nearest port and coast on
// the chart the game loads, with the moves to each and the compass point.
#include "game/whereabouts.h"

#include <gtest/gtest.h>

#include "scripted_game.h"

namespace bm::test {
namespace {

TEST(Whereabouts, TheNearestPortAndCoastFromTheShip) {
    struct Case {
        int16_t x, y;
        const char* said;
    };
    // Ship positions are in the chart's pixels, ten to a cell; the start is (100, 100).
    const Case cases[] = {
        {100, 100, "At sea. Kalundborg 3 moves to the south; the nearest coast 1 move to the north-east."},
        {110, 100, "At sea. Kalundborg 3 moves to the south; the nearest coast 1 move to the north."},
        // Beside Elsinore's cell, the coast across the sound.
        {260, 70, "At sea. Elsinore 1 move to the west; the nearest coast 1 move to the east."},
        // In the chart's north-west corner: the nearest port by the straight line, not by moves.
        {10, 10, "At sea. Ebeltoft 6 moves to the south-east; the nearest coast 2 moves to the south-east."},
        // Half a cell rounds as the sailing turn rounds it, away from zero: 105 is cell 11, 95 cell 10.
        {105, 100, "At sea. Kalundborg 3 moves to the south; the nearest coast 1 move to the north."},
        {95, 100, "At sea. Kalundborg 3 moves to the south; the nearest coast 1 move to the north-east."},
    };
    for (const Case& c : cases) {
        ScriptedGame g("");
        g.prepareWithoutStartup();
        g.game.s.shipX = c.x;
        g.game.s.shipY = c.y;
        EXPECT_EQ(whereabouts(g.game.s), c.said) << "at (" << c.x << ", " << c.y << ")";
    }
}

TEST(Whereabouts, EightPointsOfTheCompassNorthUpTheChart) {
    struct Case {
        int dx, dy;
        const char* point;
    };
    const Case cases[] = {
        {0, -3, "north"},      {2, -2, "north-east"}, {5, 0, "east"},  {1, 1, "south-east"},
        {0, 4, "south"},       {-3, 3, "south-west"}, {-1, 0, "west"}, {-2, -2, "north-west"},
        {2, -1, "north-east"}, {3, -1, "east"},       {1, 3, "south"}, {0, 0, "here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compassDirection(c.dx, c.dy), c.point) << "(" << c.dx << ", " << c.dy << ")";
}

}  // namespace
}  // namespace bm::test
