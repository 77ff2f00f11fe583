// The window's key panel: a small keyboard that a game controller moves through to type the keys it
// has no button for (the letters of a name or an answer, digits for a quantity, F1, F2, Esc). The
// window draws it over the foot of its picture in lettering of its own; the game's screen never
// holds it. The page's pad panel (host/web/page/gamepad.js) has the same keys in the same places.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/view/screen_view.h"
#include "platform/host_values.h"

namespace bm {

struct PanelKey {
    const char* label;  // as drawn; a letter key draws its capital while Caps is on
    KeyEvent key;       // what it types (Caps switches the capitals and types nothing)
    int units;          // its width, in the width of a letter's key
};

// The panel's rows, top to bottom.
std::span<const std::span<const PanelKey>> panelRows();

// The panel drawn at a whole-number scale, in 0xAARRGGBB pixels (the window blends it over the
// picture).
struct PanelPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

class KeyPanel {
  public:
    bool shown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }
    bool caps() const { return caps_; }
    // The highlighted key: its row and its place in the row.
    int row() const { return row_; }
    int column() const { return column_; }
    const PanelKey& highlighted() const;

    // Moves the highlight a key left or right (dx) or a row up or down (dy), round at the edges;
    // up and down go to the key under the middle of the highlighted one.
    void move(int dx, int dy);
    // The key that the highlighted one types, or nothing (Caps, which switches the capitals).
    std::optional<KeyEvent> press();

    // The panel as drawn at `scale` (1 or more).
    PanelPicture draw(int scale) const;
    // The scale and place of the panel in a window of this size: centred at its foot, as large as
    // fits in 90 % of its width and 45 % of its height (at least 1).
    ViewRect placement(int windowWidth, int windowHeight, int& scale) const;

  private:
    bool shown_ = false;
    bool caps_ = false;
    int row_ = 0;
    int column_ = 0;
};

}  // namespace bm
