#include "host/window/desktop.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace bm {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// What stands at an X display name such as ":0", "unix:1.0" or "host:10".
std::string xDisplayFinding(const std::string& name) {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto answers = [](const std::string& tried) {
        ::Display* display = XOpenDisplay(tried.c_str());
        if (display != nullptr) XCloseDisplay(display);
        return display != nullptr;
    };
    if (answers(name)) return "it answers, but SDL could not use it";
    const size_t screen = name.find('.', name.rfind(':') == std::string::npos ? 0 : name.rfind(':'));
    if (screen != std::string::npos && answers(name.substr(0, screen)))
        return "the X server there has no screen " + name.substr(screen + 1);
#endif
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos || colon + 1 >= name.size())
        return "that is no X display name (one is \":0\")";
    const std::string host = name.substr(0, colon);
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (!host.empty() && host != "unix") return "no X server there lets this program in";
    const std::string socket = "/tmp/.X11-unix/X" + number;
    std::error_code error;
    if (!std::filesystem::exists(socket, error))
        return "no X server is running there (there is no " + socket + ")";
    return "the X server there does not let this program in (see xhost and XAUTHORITY)";
}

std::string waylandFinding(const std::string& name) {
    std::filesystem::path socket = name;
    if (socket.is_relative()) {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return "XDG_RUNTIME_DIR, where its socket would be, is not set";
        socket = std::filesystem::path(runtime) / name;
    }
    std::error_code error;
    if (!std::filesystem::exists(socket, error))
        return "no Wayland compositor is running there (there is no " + socket.string() + ")";
    return "the compositor there does not let this program in";
}

#if defined(SDL_VIDEO_DRIVER_X11)
XErrorHandler otherXErrors = nullptr;

int passingLateEvents(::Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return otherXErrors != nullptr ? otherXErrors(display, error) : 0;
}
#endif

}  // namespace

void passLateEventsToAGoneWindow() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const XErrorHandler before = XSetErrorHandler(passingLateEvents);
    if (before != passingLateEvents) otherXErrors = before;
#endif
}

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) close(nowhere);
}

QuietStandardError::~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

std::string displayProblem(const std::string& sdlReason) {
    std::string problem;
    if (const std::string x = environment("DISPLAY"); !x.empty())
        problem = "cannot open the X display \"" + x + "\" named by DISPLAY: " + xDisplayFinding(x);
    if (const std::string wayland = environment("WAYLAND_DISPLAY"); !wayland.empty()) {
        if (!problem.empty()) problem += "; ";
        problem += "cannot open the Wayland display \"" + wayland +
                   "\" named by WAYLAND_DISPLAY: " + waylandFinding(wayland);
    }
    if (problem.empty()) problem = "cannot open the display";
    return problem + " (" + sdlReason + ")";
}

namespace {

// Whether the X server offers OpenGL on a graphics card: direct rendering (DRI3, DRI2) or the
// NVIDIA driver's own. Without any of them Mesa draws OpenGL in software, whatever the machine
// has. Other video drivers cannot tell before trying, and count as offering it.
bool hardwareOpenGLOffered(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0;
        int event = 0;
        int error = 0;
        if (XQueryExtension(display, extension, &opcode, &event, &error) != False) return true;
    }
    return false;
#else
    (void)window;
    return true;
#endif
}

// Whether an OpenGL renderer draws through Mesa's software rasteriser, by the name its context
// gives (GL_RENDERER: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer").
bool softwareOpenGL(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
    const std::string_view name = info.name;
    if (name.substr(0, 6) != "opengl") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    const auto* text = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (text == nullptr) return false;
    const std::string_view drawnBy = text;
    for (const std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (drawnBy.find(software) != std::string_view::npos) return true;
    return false;
}

}  // namespace

WindowDrawing chooseWindowDrawing(SDL_Window* window) {
    const char* asked = std::getenv("SDL_RENDER_DRIVER");
    const bool chosen = asked != nullptr && *asked != '\0';
    if (chosen || hardwareOpenGLOffered(window)) {
        SDL_Renderer* accelerated =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (accelerated != nullptr && (chosen || !softwareOpenGL(accelerated)))
            return WindowDrawing{accelerated, false};
        if (accelerated != nullptr) SDL_DestroyRenderer(accelerated);
    }
    // SDL would otherwise show the window's own pixels through a texture of an OpenGL renderer of
    // its own, bringing the software OpenGL back; a setting the player made stays.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) != nullptr) return WindowDrawing{nullptr, true};
    if (SDL_Renderer* software = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE))
        return WindowDrawing{software, false};
    // A video driver that gives a window no pixels of its own (SDL's Wayland driver) leaves only
    // OpenGL, in software or not: slower, but the game is shown.
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return WindowDrawing{SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC),
                         false};
}

bool windowManaged(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A window manager owns the WM_Sn selection of its screen; one that follows the desktop
    // conventions names its own window on the root window.
    char selection[32];
    SDL_snprintf(selection, sizeof selection, "WM_S%d", DefaultScreen(display));
    if (XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None) return true;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool named =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        items > 0;
    if (data != nullptr) XFree(data);
    return named;
#else
    (void)window;
    return true;
#endif
}

}  // namespace bm
