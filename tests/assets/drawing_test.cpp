// The pictures' pen beside the display's line: the same pixels on every line but those named from
// the right end through a point exactly between two pixels, where the pictures rely on the pen.
#include "assets/drawing.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "platform/display.h"

namespace bm::assets {
namespace {

TEST(Pen, PartsFromTheDisplaysLineOnlyOnATieNamedFromTheRightEnd) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        // Where the two part: the pixel only the pen sets, and the one only the display sets.
        std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> parting;
    };
    const Case cases[] = {
        {"from the left end through a tie", 0, 0, 2, 1, std::nullopt},
        {"from the right end through a tie", 2, 1, 0, 0, {{{1, 0}, {1, 1}}}},
        {"from the right end, steep, through a tie", 1, 0, 0, 2, {{{0, 1}, {1, 1}}}},
        {"from the right end with no tie", 5, 0, 0, 3, std::nullopt},
        {"upwards", 7, 30, 7, 20, std::nullopt},
        {"the title picture's bowsprit", 152, 121, 88, 86, {{{120, 103}, {120, 104}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display pen, line;
        stroke(pen, c.x1, c.y1, c.x2, c.y2, 3);
        line.drawLine(c.x1, c.y1, c.x2, c.y2, 3);
        if (!c.parting) {
            EXPECT_EQ(pen.memory(), line.memory());
            continue;
        }
        const auto& [penOnly, lineOnly] = *c.parting;
        EXPECT_EQ(pen.pixelAt(penOnly.first, penOnly.second), 3);
        EXPECT_EQ(line.pixelAt(penOnly.first, penOnly.second), 0);
        EXPECT_EQ(pen.pixelAt(lineOnly.first, lineOnly.second), 0);
        EXPECT_EQ(line.pixelAt(lineOnly.first, lineOnly.second), 3);
        // Elsewhere the same.
        pen.setPixel(penOnly.first, penOnly.second, 0);
        pen.setPixel(lineOnly.first, lineOnly.second, 3);
        EXPECT_EQ(pen.memory(), line.memory());
    }
}

}  // namespace
}  // namespace bm::assets
