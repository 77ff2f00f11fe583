// The window's list of voyages and its notes: drawn by the window over the picture in its own
// lettering (a small font of its own, never the game's), never into the game's screen memory.
// While the list is open the game stands still (its clock and keys with it); the list knows the
// voyages only as rows of text and pictures that the program hands it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bm {

struct VoyageListRow {
    std::string id;            // what the program is given back when the row is chosen (the log's path)
    std::string title;         // "3  2026-12-24 18:30  Tom, captain"
    std::string detail;        // "last played 2026-12-24 19:02, 0:31:05 played"
    std::string standing;      // "unfinished", "finished: admiral, 812 points"
    bool canContinue = false;  // Enter continues it
    bool canWatch = false;     // Enter watches it
    // Pictures for the picture area: the last screen, small, and the chart of the route sailed,
    // each as ARGB pixels with their size; empty when there is none.
    std::vector<uint32_t> lastScreen;
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<uint32_t> chart;
    int chartWidth = 0;
    int chartHeight = 0;
};

// An ARGB picture drawn into.
struct Canvas {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;  // in pixels
};

// The lettering's size: each letter is 6x8 of its cells, a cell `scale` pixels wide and high.
int letterWidth(int scale);
// Draws text at (x, y), top left; returns the x after it.
int drawText(Canvas c, int x, int y, const std::string& text, uint32_t argb, int scale);
// Blends a rectangle of colour over what is there (alpha from the colour's top byte).
void shadeRect(Canvas c, int x, int y, int w, int h, uint32_t argb);
// A picture scaled (nearest pixels) into the rectangle.
void drawPicture(Canvas c, int x, int y, int w, int h, const std::vector<uint32_t>& picture, int pictureWidth,
                 int pictureHeight);

// The list as it is drawn: the rows, the one chosen, the first shown.
struct VoyageListView {
    std::vector<VoyageListRow> rows;
    size_t chosen = 0;
    size_t first = 0;
    std::string note;  // a line at the foot: what Enter does, or why nothing can be chosen
};
void drawVoyageList(Canvas c, VoyageListView& view);

// A message box over the picture, lines of text.
void drawMessage(Canvas c, const std::vector<std::string>& lines);

}  // namespace bm
