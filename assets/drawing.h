// Small drawing helpers on top of the platform's display, for the pictures drawn in code.
#pragma once

#include <vector>

#include "platform/display.h"

namespace bm::assets {

struct Point {
    double x, y;
};

// The pen of the pictures: a line from (x1, y1) to (x2, y2), both ends included, each step on the
// pixel nearest the true line; a point exactly between two pixels goes towards the end (x2, y2).
// The display's own line sets the same pixels but for one kind of line: one named from its right
// end (x1 > x2) that passes exactly between two pixels somewhere (its longer side over the common
// divisor of its sides is even). The display steps every line from its left end, so there its
// point goes towards the right end, the pen's towards the left one: from (2, 1) to (0, 0) the pen
// sets (1, 0), the display (1, 1). The title picture's bowsprit, from (152, 121) to (88, 86), is
// such a line (the pen sets (120, 103), the display (120, 104)), so the pictures keep this pen.
void stroke(Display& d, int x1, int y1, int x2, int y2, int colour);
// Fills the polygon (even-odd rule, pixel centres) with the colour, row by row.
void fillPolygon(Display& d, const std::vector<Point>& points, int colour);
// Draws the polygon's outline with the pen.
void outlinePolygon(Display& d, const std::vector<Point>& points, int colour);
// A quadratic curve from a to c bent towards b, as n + 1 points.
std::vector<Point> curve(Point a, Point b, Point c, int n);
// Appends the points of `more` to `points`.
void append(std::vector<Point>& points, const std::vector<Point>& more);
// Sets every other pixel of the rectangle (a checkerboard), where the pixel holds `where`.
void checker(Display& d, int x1, int y1, int x2, int y2, int where, int colour, int phase = 0);
// Draws text art: rows of '.', '0'..'3' with the top-left at (x, y); '.' leaves the picture.
void drawArt(Display& d, int x, int y, const std::vector<const char*>& rows);

}  // namespace bm::assets
