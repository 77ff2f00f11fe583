// What the desktop the window lives on does for it, and what to say when there is none.
#pragma once

#include <SDL.h>

#include <string>

namespace bm {

// While SDL looks for a display or a sound device, the libraries it tries say what they do not
// find on standard error in words of their own (libwayland's "XDG_RUNTIME_DIR is invalid", ALSA's
// "cannot find card"); meanwhile standard error goes nowhere, and the game says in one line of its
// own what it found.
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

// Whether a window manager looks after the window: one that makes it full screen when asked and
// keeps to its size hints. On X without one (a bare X server, a kiosk) nobody answers the request
// for full screen, and the window has to cover the screen by itself. Other video drivers always
// count as managed.
bool windowManaged(SDL_Window* window);

// How the window draws. On a graphics card it is OpenGL (SDL's first choice), through a renderer.
// Where that OpenGL would be Mesa's software rasteriser (llvmpipe, softpipe, swrast: an X server
// without direct rendering, such as Xvfb or a remote desktop, or a machine without a graphics
// card), the window draws on its own pixels instead (`onSurface`): the game scales the screen
// itself, only where it changed, and shows only that part, with no GL context to start. A
// renderer the player names in SDL_RENDER_DRIVER always wins. Neither a renderer nor the window's
// pixels when nothing can draw (SDL_GetError says why).
struct WindowDrawing {
    SDL_Renderer* renderer = nullptr;
    bool onSurface = false;
};
WindowDrawing chooseWindowDrawing(SDL_Window* window);

// SDL wakes its own wait for events by sending an event to the window over a second connection to
// the X server. One sent as the window is closed may reach the server after the window has gone;
// the server answers that there is no such window, and Xlib, reading the answer as SDL shuts
// down, would end the program with status 1. Called before SDL opens the display (SDL hands
// every X error on to the handler it found, and puts that one back as it shuts down), this lets
// that error pass: the event came too late to matter. Every other X error goes on to Xlib's own
// handler, as before.
void passLateEventsToAGoneWindow();

// Why the window could not be opened on the display that DISPLAY or WAYLAND_DISPLAY names: the
// display by its name and what was found there ("no X server is running there"), with SDL's
// reason in brackets at the end.
std::string displayProblem(const std::string& sdlReason);

}  // namespace bm
