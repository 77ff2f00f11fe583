/*
 * Draws lines, polygons and small pixel art on a Display, pixel by pixel. Outlines travel as lists
 * of points: curve makes a bend, append joins runs, and fillPolygon or outlinePolygon closes the
 * list from last point to first and draws it through stroke. No state is kept between calls, and
 * coordinates are not clipped here.
 */
#include "assets/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bm::assets {

void stroke(Display& d, int x1, int y1, int x2, int y2, int colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1;
    const int stepY = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (int x = x1, y = y1;;) {
        d.setPixel(x, y, colour);
        if (x == x2 && y == y2) return;
        // Both tests use this one value, so a step may move in x and y together. From (0,0) to
        // (3,1) the pixels are (0,0), (1,0), (2,1), (3,1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void fillPolygon(Display& d, const std::vector<Point>& points, int colour) {
    if (points.size() < 3) return;
    double top = points[0].y, bottom = points[0].y;
    for (const auto& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    for (int y = static_cast<int>(std::floor(top)); y <= static_cast<int>(std::ceil(bottom)); ++y) {
        const double cy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            // Half-open, so a corner on the sampling line is not counted twice where the outline
            // passes through; level edges never match, which keeps the division below from zero.
            if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                xs.push_back(a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Keeps pixels whose centres lie in the span: 2.0 to 5.0 fills 2..4.
            const int x1 = static_cast<int>(std::ceil(xs[i] - 0.5));
            const int x2 = static_cast<int>(std::floor(xs[i + 1] - 0.5));
            if (x1 <= x2) stroke(d, x1, y, x2, y, colour);
        }
    }
}

void outlinePolygon(Display& d, const std::vector<Point>& points, int colour) {
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        stroke(d, static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
               static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)), colour);
    }
}

// Quadratic Bezier from a to c, pulled towards b; gives n + 1 points, and n must be at least 1.
std::vector<Point> curve(Point a, Point b, Point c, int n) {
    std::vector<Point> out;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        out.push_back(
            {u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y});
    }
    return out;
}

void append(std::vector<Point>& points, const std::vector<Point>& more) {
    // The two vectors must be distinct, as insert may not read from its own vector.
    points.insert(points.end(), more.begin(), more.end());
}

void checker(Display& d, int x1, int y1, int x2, int y2, int where, int colour, int phase) {
    // Phases 0 and 1 fill complementary squares.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if ((x + y + phase) % 2 == 0 && d.pixelAt(x, y) == where) d.setPixel(x, y, colour);
}

void drawArt(Display& d, int x, int y, const std::vector<const char*>& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < std::strlen(rows[r]); ++c) {
            const char p = rows[r][c];
            // Other characters leave the picture untouched, while '0' does paint colour 0.
            if (p >= '0' && p <= '3') d.setPixel(x + static_cast<int>(c), y + static_cast<int>(r), p - '0');
        }
}

}  // namespace bm::assets
