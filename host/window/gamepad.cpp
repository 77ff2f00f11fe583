#include "host/window/gamepad.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace bm {

namespace {

// Where the stick leaves its rest, and where it comes back to it (a little nearer the middle).
constexpr int kStickAway = 16384;
constexpr int kStickBack = 13000;

// Right and down for a digit of the keypad's directions.
void digitDirection(char digit, int& dx, int& dy) {
    const int d = digit - '0';
    dx = d == 1 || d == 4 || d == 7 ? -1 : d == 3 || d == 6 || d == 9 ? 1 : 0;
    dy = d >= 7 ? -1 : d <= 3 ? 1 : 0;
}

}  // namespace

char directionDigit(int dx, int dy) {
    static constexpr char kDigits[3][3] = {{'7', '8', '9'}, {'4', 0, '6'}, {'1', '2', '3'}};
    return kDigits[std::clamp(dy, -1, 1) + 1][std::clamp(dx, -1, 1) + 1];
}

char stickDirection(int x, int y, bool wasHeld) {
    const double distance = std::hypot(static_cast<double>(x), static_cast<double>(y));
    if (distance < (wasHeld ? kStickBack : kStickAway)) return 0;
    // Eight sectors of 45 degrees, the first centred on east; up is north.
    const double angle = std::atan2(-static_cast<double>(y), static_cast<double>(x));
    const int sector = (static_cast<int>(std::lround(angle / (std::numbers::pi / 4))) + 8) % 8;
    static constexpr char kSectors[8] = {'6', '9', '8', '7', '4', '1', '2', '3'};
    return kSectors[sector];
}

std::optional<char> HeldDirection::hold(char digit, Nanos now) {
    if (digit == held_) return std::nullopt;
    std::optional<char> typed;
    if (digit == 0) {
        // Let go before it settled: typed as it was, unless this hold typed a direction already
        // (a diagonal whose buttons are let go one after the other).
        if (held_ != 0 && !typed_ && !typedInHold_) typed = held_;
        typedInHold_ = false;
    } else {
        next_ = now + kSettleNanos;
    }
    held_ = digit;
    typed_ = false;
    return typed;
}

std::optional<char> HeldDirection::tick(Nanos now) {
    if (held_ == 0 || now < next_) return std::nullopt;
    next_ = now + (typed_ ? kRepeatNanos : kRepeatDelayNanos);
    typed_ = true;
    typedInHold_ = true;
    return held_;
}

std::optional<Nanos> HeldDirection::due() const {
    if (held_ == 0) return std::nullopt;
    return next_;
}

DeviceWatch::DeviceWatch(const std::filesystem::path& folder) {
    eventType_ = SDL_RegisterEvents(1);
    inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (eventType_ == static_cast<uint32_t>(-1) || inotify_ < 0 ||
        inotify_add_watch(inotify_, folder.c_str(), IN_CREATE | IN_DELETE | IN_ATTRIB) < 0 ||
        pipe2(stop_, O_CLOEXEC) != 0)
        return;
    thread_ = std::thread([this] { watch(); });
}

DeviceWatch::~DeviceWatch() {
    if (thread_.joinable()) {
        // A byte into the pipe's empty buffer always goes.
        const char end = 0;
        [[maybe_unused]] const ssize_t written = write(stop_[1], &end, 1);
        thread_.join();
    }
    for (const int fd : {inotify_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
}

void DeviceWatch::watch() {
    // After a change, a second wake a little later: the desktop may give the new device to SDL
    // (its permissions, its description) only a moment after it appears.
    int again = -1;
    for (;;) {
        std::array<pollfd, 2> fds = {{{inotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}}};
        const int ready = poll(fds.data(), fds.size(), again);
        if (ready < 0) continue;
        if (fds[1].revents != 0) return;
        if (fds[0].revents != 0) {
            std::array<char, 4096> events;
            while (read(inotify_, events.data(), events.size()) > 0) {
            }
            again = 500;
        } else {
            again = -1;  // the later wake
        }
        SDL_Event wake{};
        wake.type = eventType_;
        SDL_PushEvent(&wake);
    }
}

namespace {

// How often the controllers are read while one is plugged in and the window waits.
constexpr Nanos kLookNanos = 5'000'000;

}  // namespace

Gamepad::Gamepad() {
    // The window reads the controllers itself, as it pumps its events and while one is plugged in:
    // left to itself, SDL would wake the window every three seconds to look for new ones, and every
    // millisecond while one is there. New ones are found when the device watch wakes the window.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // The controllers already there come as added devices with the first events.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    devices_ = std::make_unique<DeviceWatch>("/dev/input");
}

Gamepad::~Gamepad() {
    devices_.reset();
    for (const auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepad::handle(const SDL_Event& event, Nanos now, std::vector<PadAction>& out) {
    // A device came or went: the wake was all (SDL looks for controllers as the window pumps).
    if (devices_->watching() && event.type == devices_->eventType()) return true;
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))] = controller;
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (const auto it = controllers_.find(event.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
                // What it held is let go, and types nothing more.
                up_ = down_ = left_ = right_ = false;
                stickX_ = stickY_ = 0;
                stick_ = 0;
                dpad_ = HeldDirection();
                stickHeld_ = HeldDirection();
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            button(static_cast<SDL_GameControllerButton>(event.cbutton.button),
                   event.type == SDL_CONTROLLERBUTTONDOWN, now, out);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stickX_ = event.caxis.value;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stickY_ = event.caxis.value;
            stick_ = stickDirection(stickX_, stickY_, stick_ != 0);
            // The stick always steers and aims, the key panel shown or not.
            if (const auto typed = stickHeld_.hold(stick_, now)) steer(*typed, false, out);
            return true;
        default:
            return false;
    }
}

char Gamepad::dpadDigit() const {
    return directionDigit((right_ ? 1 : 0) - (left_ ? 1 : 0), (down_ ? 1 : 0) - (up_ ? 1 : 0));
}

void Gamepad::button(SDL_GameControllerButton button, bool down, Nanos now, std::vector<PadAction>& out) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            up_ = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            down_ = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            left_ = down;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            right_ = down;
            break;
        default:
            if (!down) return;
            switch (button) {
                case SDL_CONTROLLER_BUTTON_A:
                    if (!panel_.shown()) {
                        out.push_back(PadAction{KeyEvent{13, 0}, std::nullopt});
                    } else if (const auto key = panel_.press()) {
                        out.push_back(PadAction{key, std::nullopt});
                    } else {
                        panelChanged_ = true;  // Caps switched
                    }
                    break;
                case SDL_CONTROLLER_BUTTON_B:
                    out.push_back(PadAction{KeyEvent{8, 0}, std::nullopt});
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    out.push_back(PadAction{std::nullopt, HostCommand::Pause});
                    break;
                case SDL_CONTROLLER_BUTTON_Y:
                case SDL_CONTROLLER_BUTTON_BACK:
                    panel_.setShown(!panel_.shown());
                    panelChanged_ = true;
                    break;
                default:
                    break;
            }
            return;
    }
    // The d-pad moves through the key panel while it is shown, and steers otherwise.
    if (const auto typed = dpad_.hold(dpadDigit(), now)) steer(*typed, panel_.shown(), out);
}

void Gamepad::steer(char digit, bool movesPanel, std::vector<PadAction>& out) {
    if (!movesPanel) {
        out.push_back(PadAction{KeyEvent{static_cast<uint8_t>(digit), 0}, std::nullopt});
        return;
    }
    int dx = 0;
    int dy = 0;
    digitDirection(digit, dx, dy);
    panel_.move(dx, dy);
    panelChanged_ = true;
}

void Gamepad::tick(Nanos now, std::vector<PadAction>& out) {
    if (const auto typed = dpad_.tick(now)) steer(*typed, panel_.shown(), out);
    if (const auto typed = stickHeld_.tick(now)) steer(*typed, false, out);
}

void Gamepad::look() {
    SDL_GameControllerUpdate();
}

std::optional<Nanos> Gamepad::due(Nanos now) const {
    std::optional<Nanos> due;
    for (const auto held : {dpad_.due(), stickHeld_.due()})
        if (held && (!due || *held < *due)) due = held;
    if (!controllers_.empty() && (!due || now + kLookNanos < *due)) due = now + kLookNanos;
    return due;
}

}  // namespace bm

namespace bm {

void PanelLayer::forget() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    stale_ = true;
}

void PanelLayer::drawWith(SDL_Renderer* renderer, const KeyPanel& panel) {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    int scale = 1;
    const ViewRect at = panel.placement(width, height, scale);
    if (scale != scale_) forget();
    if (texture_ == nullptr) {
        texture_ =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, at.w, at.h);
        if (texture_ == nullptr) return;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        scale_ = scale;
    }
    if (stale_) {
        const PanelPicture picture = panel.draw(scale);
        SDL_UpdateTexture(texture_, nullptr, picture.argb.data(), picture.width * 4);
        stale_ = false;
    }
    const SDL_Rect destination{at.x, at.y, at.w, at.h};
    SDL_RenderCopy(renderer, texture_, nullptr, &destination);
}

void PanelLayer::drawOn(SDL_Surface* surface, const KeyPanel& panel) {
    int scale = 1;
    const ViewRect at = panel.placement(surface->w, surface->h, scale);
    PanelPicture picture = panel.draw(scale);
    SDL_Surface* layer = SDL_CreateRGBSurfaceWithFormatFrom(
        picture.argb.data(), picture.width, picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (layer == nullptr) return;
    SDL_SetSurfaceBlendMode(layer, SDL_BLENDMODE_BLEND);
    SDL_Rect destination{at.x, at.y, at.w, at.h};
    SDL_BlitSurface(layer, nullptr, surface, &destination);
    SDL_FreeSurface(layer);
}

}  // namespace bm
