// What the desktop the window lives on does for it.
#pragma once

#include <SDL.h>

namespace bm {

// Whether a window manager looks after the window: one that makes it full screen when asked and
// keeps to its size hints. On X without one (a bare X server, a kiosk) nobody answers the request
// for full screen, and the window has to cover the screen by itself. Other video drivers always
// count as managed.
bool windowManaged(SDL_Window* window);

}  // namespace bm
