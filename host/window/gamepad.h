// A game controller as the game's keyboard: SDL's game controller events turned into the keys the
// game reads. The d-pad and the left stick steer and aim with the keypad's digits (8 north, 9
// north-east, 6 east, ... as docs/keys.txt says), diagonals included; A is Enter, B Backspace,
// Start the window's pause; Y (or Back) shows the key panel, through which the d-pad moves and A
// types any other key. What the pad types is an ordinary key of the game: the voyage log records
// it as one.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "host/window/key_panel.h"
#include "host/window/keys.h"
#include "platform/host.h"

namespace bm {

// A direction held on the d-pad or the stick, as the keypad's digit that steers that way ('8'
// north, '3' south-east), or 0 for none. A direction is typed once it has been held for a moment
// (kSettleNanos), so that a diagonal pressed as two buttons a moment apart, or a stick on its way
// to one, types the diagonal alone; one let go sooner is typed as it was. Held on, it is typed
// again after kRepeatDelayNanos and then every kRepeatNanos, as a held key of the keyboard.
class HeldDirection {
  public:
    static constexpr Nanos kSettleNanos = 60'000'000;
    static constexpr Nanos kRepeatDelayNanos = 500'000'000;
    static constexpr Nanos kRepeatNanos = 110'000'000;

    // The direction now held; what is typed at once (a direction let go before it settled).
    std::optional<char> hold(char digit, Nanos now);
    // What is typed by `now`: a settled direction, or a repeat.
    std::optional<char> tick(Nanos now);
    // When tick types next, or nothing.
    std::optional<Nanos> due() const;

  private:
    char held_ = 0;
    bool typed_ = false;        // the direction held has been typed
    bool typedInHold_ = false;  // a direction has been typed since the pad was at rest
    Nanos next_ = 0;            // when it is typed (again)
};

// The digit of a direction: right and down positive, each -1, 0 or 1.
char directionDigit(int dx, int dy);
// The direction of the stick at this position (SDL's axes, down positive), or 0 inside its rest.
// `wasHeld` widens the rest's edge a little, so that a stick at the edge does not flicker.
char stickDirection(int x, int y, bool wasHeld);

// Wakes the window when a device comes to or goes from a folder (/dev/input), with an event of
// its own type: SDL looks for a new controller only when the window wakes, and a window waiting
// for a key sleeps until its next event, so that a controller plugged in then would be found only
// at the next key or move of the mouse. Nothing wakes while no device comes or goes. Where the
// folder cannot be watched, nothing is done.
class DeviceWatch {
  public:
    explicit DeviceWatch(const std::filesystem::path& folder);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    bool watching() const { return thread_.joinable(); }
    // The type of the events it sends.
    uint32_t eventType() const { return eventType_; }

  private:
    void watch();

    int inotify_ = -1;
    int stop_[2] = {-1, -1};  // a pipe: written to when the watch is to end
    uint32_t eventType_ = 0;
    std::thread thread_;
};

struct PadAction {
    std::optional<KeyEvent> key;
    std::optional<HostCommand> command;
};

class Gamepad {
  public:
    Gamepad();
    ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    // Takes a controller event (any other is left alone); what the pad asks for comes in `out`.
    // True when the event was a controller's.
    bool handle(const SDL_Event& event, Nanos now, std::vector<PadAction>& out);
    // Reads the controllers: what changed comes as events. Before the window takes its events.
    void look();
    // The directions held that come due by `now`.
    void tick(Nanos now, std::vector<PadAction>& out);
    // When the window next has something to do for the pads: a held direction, or a look at a
    // controller plugged in.
    std::optional<Nanos> due(Nanos now) const;

    const KeyPanel& panel() const { return panel_; }
    // The panel was shown, hidden, or its highlight moved since the last call.
    bool takePanelChange() {
        const bool changed = panelChanged_;
        panelChanged_ = false;
        return changed;
    }

  private:
    void button(SDL_GameControllerButton button, bool down, Nanos now, std::vector<PadAction>& out);
    void steer(char digit, bool movesPanel, std::vector<PadAction>& out);
    char dpadDigit() const;

    std::unique_ptr<DeviceWatch> devices_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    bool up_ = false, down_ = false, left_ = false, right_ = false;
    int stickX_ = 0, stickY_ = 0;
    char stick_ = 0;
    HeldDirection dpad_;
    HeldDirection stickHeld_;
    KeyPanel panel_;
    bool panelChanged_ = false;
};

// The key panel drawn over the window's picture: through a texture of the renderer, which it keeps
// until the panel changes, or on the window's own pixels.
class PanelLayer {
  public:
    PanelLayer() = default;
    ~PanelLayer() { forget(); }
    PanelLayer(const PanelLayer&) = delete;
    PanelLayer& operator=(const PanelLayer&) = delete;

    void changed() { stale_ = true; }
    // The renderer's textures are gone (a lost device) or about to go.
    void forget();
    void drawWith(SDL_Renderer* renderer, const KeyPanel& panel);
    void drawOn(SDL_Surface* surface, const KeyPanel& panel);

  private:
    SDL_Texture* texture_ = nullptr;
    int scale_ = 0;
    bool stale_ = true;
};

}  // namespace bm
