#include "host/window/window_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>
#include <utility>

#include "host/window/commands.h"
#include "host/window/desktop.h"
#include "host/window/screenshot.h"
#include "platform/display.h"

#ifndef BRINEMARK_INSTALL_DATADIR
#define BRINEMARK_INSTALL_DATADIR ""
#endif

namespace bm {

namespace {

constexpr Nanos kMillisecond = 1000000;
constexpr Nanos kLongestStretch = 500 * kMillisecond;
constexpr const char* kTitle = "Brinemark";
// How long the title shows what was just done.
constexpr Nanos kTitleNewsNanos = 2500 * kMillisecond;
// A new window size is kept once the window has not changed size for this long.
constexpr Nanos kSizeSettles = 500 * kMillisecond;
// How long a message for the player stands over the picture.
constexpr Nanos kMessageNanos = 8000 * kMillisecond;

std::filesystem::path executableDirectory() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) return {};
    std::filesystem::path dir(base);
    SDL_free(base);
    return dir;
}

bool requested(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// SDL falls back to drivers that show nothing; only a player who asks for one gets it.
void openVideo() {
    // The window's class, which the desktop entry names so that the desktop finds the running
    // game's launcher (StartupWMClass on X, the application id on Wayland); the program's name
    // would do the same until the program is renamed. A class the player set stays.
    setenv("SDL_VIDEO_X11_WMCLASS", "brinemark", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.brinemark.Brinemark", 0);
    if (!requested("SDL_VIDEODRIVER") && !requested("DISPLAY") && !requested("WAYLAND_DISPLAY"))
        throw HostSetupError("no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    passLateEventsToAGoneWindow();
    std::optional<QuietStandardError> quiet(std::in_place);
    const bool opened = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    quiet.reset();
    if (!opened) {
        const std::string why = SDL_GetError();
        throw HostSetupError(requested("SDL_VIDEODRIVER") ? "cannot open the display: " + why
                                                          : displayProblem("SDL: " + why));
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (requested("SDL_VIDEODRIVER") || (driver != "offscreen" && driver != "dummy")) return;
    // SDL tries its drivers in turn and ends on one that shows nothing when the display's own
    // failed, keeping no word of why. The drivers of the displays named are asked again by name:
    // one that opens now is used, and otherwise SDL's reason for each is said.
    SDL_Quit();
    std::string reasons;
    for (const auto& [variable, name] :
         {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        if (!requested(variable)) continue;
        // Over the environment's SDL_VIDEODRIVER, which may be set and empty.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
        quiet.emplace();
        const bool reopened = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        quiet.reset();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (reopened && std::string_view(SDL_GetCurrentVideoDriver()) == name) return;
        reasons +=
            (reasons.empty() ? "SDL's " : "; SDL's ") + std::string(name) + " driver: " + SDL_GetError();
        SDL_Quit();
    }
    throw HostSetupError(displayProblem(reasons.empty() ? "SDL found only its invisible driver" : reasons));
}

}  // namespace

DiskFiles installedFiles(const SdlOptions& options) {
    const auto env = processEnvironment();
    std::vector<std::filesystem::path> data;
    if (auto dir = findDataDirectory(
            DataSearch{options.dataDir, executableDirectory(), BRINEMARK_INSTALL_DATADIR}, env))
        data.push_back(*dir);
    return DiskFiles(playerDirectory(env), std::move(data));
}

SdlHost::SdlHost(const SdlOptions& options) : options_(options), files_(installedFiles(options)) {
    openVideo();
    SDL_Rect desktop{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &desktop);
    WindowSize size = initialWindowSize(options.scale, desktop.w, desktop.h);
    // The size the player left the window at, within the desktop.
    if (options.windowSize)
        size = WindowSize{
            std::clamp(options.windowSize->w, kMinimumWindowWidth, std::max(kMinimumWindowWidth, desktop.w)),
            std::clamp(options.windowSize->h, kMinimumWindowHeight,
                       std::max(kMinimumWindowHeight, desktop.h))};
    keptSize_ = size;
    windowedWidth_ = size.w;
    windowedHeight_ = size.h;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        const std::string why = SDL_GetError();
        SDL_Quit();
        throw HostSetupError("cannot open the window: " + why);
    }
    const WindowDrawing drawing = chooseWindowDrawing(window_);
    renderer_ = drawing.renderer;
    onSurface_ = drawing.onSurface;
    if (renderer_ == nullptr && !onSurface_) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw HostSetupError("cannot draw in the window: " + why);
    }
    if (renderer_ != nullptr) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        createTextures();
    }
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    if (options.fullscreen) toggleFullscreen();
    SDL_ShowWindow(window_);
    // Given once the window is shown: the size hints SDL writes while showing it carry no minimum.
    SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
    SDL_StartTextInput();
    audio_ = std::make_unique<SdlAudio>(options.muted);
    gamepad_ = std::make_unique<Gamepad>();
    audio_->setVolume(options.volume);
    audio_->setTone(options.tone);
    restoreTitle();
    if (!files_.claimDirectory())
        flashTitle("another game uses this player directory: each keeps its saved screens to itself");
    needsDraw_ = true;
    pumpEvents();
    if (files_.dataDirs().empty())
        std::fprintf(stderr, "brinemark: the game's data files were not found (try --data-dir DIR)\n");
}

SdlHost::~SdlHost() {
    if (sizeDue_ != 0) keepSetting(Setting::WindowSize);
    audio_.reset();
    gamepad_.reset();
    panelLayer_.forget();
    if (overlay_ != nullptr) SDL_DestroyTexture(overlay_);
    if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
    if (screen_ != nullptr) SDL_DestroyTexture(screen_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

void SdlHost::createTextures() {
    if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
    if (screen_ != nullptr) SDL_DestroyTexture(screen_);
    panelLayer_.forget();
    intermediate_ = nullptr;
    intermediateScale_ = Prescale{0, 0};
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
    if (screen_ == nullptr) throw HostSetupError(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    frameToArgb(FrameView{memory_.data(), background_, palette_}, argb_.data());
    SDL_UpdateTexture(screen_, nullptr, argb_.data(), kScreenWidth * 4);
}

void SdlHost::draw() {
    needsDraw_ = false;
    if (overlaid()) {
        drawOverlaid();
        return;
    }
    if (onSurface_) {
        drawOnSurface(kWholeScreen);
        return;
    }
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const ViewRect rect = destinationRect(options_.scale, outputWidth, outputHeight);
    const SDL_Rect destination{rect.x, rect.y, rect.w, rect.h};
    SDL_Texture* source = screen_;
    if (options_.scale == ScaleMode::Sharp) {
        const Prescale scale = sharpPrescale(rect);
        if (targets_ && (scale.x != intermediateScale_.x || scale.y != intermediateScale_.y)) {
            if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
            intermediate_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                              kScreenWidth * scale.x, kScreenHeight * scale.y);
            if (intermediate_ != nullptr) SDL_SetTextureScaleMode(intermediate_, SDL_ScaleModeLinear);
            intermediateScale_ = scale;
        }
        if (targets_ && intermediate_ != nullptr && SDL_SetRenderTarget(renderer_, intermediate_) == 0) {
            SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            source = intermediate_;
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &destination);
    if (gamepad_->panel().shown()) panelLayer_.drawWith(renderer_, gamepad_->panel());
    SDL_RenderPresent(renderer_);
}

void SdlHost::present(const FrameView& frame) {
    // The colours are worked out only here, so a change of palette or background recolours the
    // whole screen at once.
    std::copy_n(frame.memory, memory_.size(), memory_.begin());
    background_ = frame.background;
    palette_ = frame.palette;
    frameToArgb(frame, argb_.data());
    if (overlaid()) {
        draw();
        return;
    }
    if (onSurface_) {
        // Drawn again is only what changed since the window last showed the screen; a frame
        // equal to it leaves the window as it is.
        // (The pad's key panel over the picture is drawn again with all of it.)
        const bool whole = needsDraw_ || gamepad_->panel().shown();
        drawOnSurface(whole ? kWholeScreen : changedArea(shownArgb_.data(), argb_.data()));
        return;
    }
    SDL_UpdateTexture(screen_, nullptr, argb_.data(), kScreenWidth * 4);
    draw();
}

void SdlHost::drawOnSurface(const ScreenArea& changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    ScreenArea area = changed;
    if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
        // A new size (or the first frame): the layout is worked out for it and everything drawn.
        view_.layout(options_.scale, surface->w, surface->h);
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        area = kWholeScreen;
    }
    const bool whole = area == kWholeScreen;
    needsDraw_ = false;
    if (area.empty()) return;
    const ViewRect part = whole ? view_.destination() : view_.covering(area);
    const uint32_t format = surface->format->format;
    // The window's pixels take the scaled picture as they are where they hold 32-bit colours in
    // the order of the screen's (an X server at depth 24); any other kind is converted from a
    // picture of the window's size.
    const bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (whole) {
        // The bars around the picture; the picture itself is drawn over in full below.
        const ViewRect d = view_.destination();
        const SDL_Rect bars[] = {{0, 0, surface->w, d.y},
                                 {0, d.y + d.h, surface->w, surface->h - d.y - d.h},
                                 {0, d.y, d.x, d.h},
                                 {d.x + d.w, d.y, surface->w - d.x - d.w, d.h}};
        SDL_FillRects(surface, bars, 4, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    if (direct) {
        view_.draw(argb_.data(), part, static_cast<uint8_t*>(surface->pixels), surface->pitch);
    } else {
        const int pitch = surface->w * 4;
        scaled_.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
        auto* scaled = reinterpret_cast<uint8_t*>(scaled_.data());
        view_.draw(argb_.data(), part, scaled, pitch);
        const int bytes = surface->format->BytesPerPixel;
        SDL_ConvertPixels(part.w, part.h, SDL_PIXELFORMAT_ARGB8888,
                          scaled + static_cast<ptrdiff_t>(part.y) * pitch + part.x * 4, pitch, format,
                          static_cast<uint8_t*>(surface->pixels) +
                              static_cast<ptrdiff_t>(part.y) * surface->pitch + part.x * bytes,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole && gamepad_->panel().shown()) panelLayer_.drawOn(surface, gamepad_->panel());
    shownArgb_ = argb_;
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect shown{part.x, part.y, part.w, part.h};
        SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    }
}

void SdlHost::pumpEvents() {
    // One look at the display connection, then the queue is emptied without looking again.
    SDL_PumpEvents();
    gamepad_->look();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
    gamepad_->tick(now(), padActions_);
    takePadActions();
    if (!message_.empty() && now() >= messageUntil_) {
        message_.clear();
        needsDraw_ = true;
        surfaceWidth_ = 0;  // the whole picture again
    }
    if (needsDraw_) draw();
    if (titleUntil_ != 0 && now() >= titleUntil_) restoreTitle();
    if (sizeDue_ != 0 && now() >= sizeDue_) keepSetting(Setting::WindowSize);
    holdWhilePaused();
}

void SdlHost::waitUntil(Nanos deadline) {
    const uint64_t keysBefore = keysDelivered_;
    for (;;) {
        pumpEvents();
        const Nanos left = deadline - now();
        // A key ends the wait early: the game serves its traps and waits on.
        if (left <= 0 || keysDelivered_ != keysBefore) return;
        // The sound device's rest or the title's return may come before the deadline: the wait
        // wakes for them then.
        const std::optional<Nanos> due = nextDue();
        const Nanos sleep = due && *due < deadline ? *due - now() : left;
        if (sleep > 2 * kMillisecond) {
            // Sleeps until an event comes or shortly before the deadline; the rest is slept below.
            // SDL times its wait on a clock of its own, which may run a little apart from ours: a
            // long wait is slept in stretches, so that the difference never grows past a fraction
            // of a millisecond.
            SDL_Event event;
            const Nanos stretch = std::min(sleep, kLongestStretch);
            if (SDL_WaitEventTimeout(&event, static_cast<int>(stretch / kMillisecond) - 1)) handle(event);
        } else if (sleep > 0) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
        }
    }
}

std::optional<Nanos> SdlHost::nextDue() {
    std::optional<Nanos> due = audio_->rest();
    if (titleUntil_ != 0 && (!due || titleUntil_ < *due)) due = titleUntil_;
    if (const auto pad = gamepad_->due(now()); pad && (!due || *pad < *due)) due = pad;
    if (sizeDue_ != 0 && (!due || sizeDue_ < *due)) due = sizeDue_;
    if (!message_.empty() && (!due || messageUntil_ < *due)) due = messageUntil_;
    return due;
}

void SdlHost::idle() {
    // The game waits on the player: nothing is due until the next event but the sound device's
    // rest once what it plays has ended and the title's return after news, so the window sleeps
    // until the first of them. It goes back to the game only with a key: every look of the game
    // at the keyboard is a step of its voyage log, and a window woken by the mouse, a resize or
    // its own business must not make steps.
    const uint64_t before = keysDelivered_;
    while (keysDelivered_ == before) {
        SDL_Event event;
        const std::optional<Nanos> due = nextDue();
        const bool woken =
            due ? SDL_WaitEventTimeout(
                      &event, static_cast<int>(std::max<Nanos>(*due - now(), 0) / kMillisecond) + 1) != 0
                : SDL_WaitEvent(&event) != 0;
        if (woken) handle(event);
        pumpEvents();
    }
}

void SdlHost::report(const std::string& line) {
    std::fprintf(stderr, "brinemark: %s\n", line.c_str());
}

bool SdlHost::invisible() const {
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string_view driver = current != nullptr ? current : "";
    return driver == "dummy" || driver == "offscreen";
}

void SdlHost::waitForAnyKey() {
    const uint64_t before = keysDelivered_;
    while (keysDelivered_ == before) idle();
}

void SdlHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            throw HostStop{0};
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    throw HostStop{0};
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    sizeChanged();
                    needsDraw_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (options_.pauseOnFocusLoss) pause();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    needsDraw_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            if (renderer_ == nullptr) break;
            createTextures();
            needsDraw_ = true;
            break;
        case SDL_KEYDOWN:
            handleKey(event.key);
            break;
        case SDL_TEXTINPUT:
            if (dropText_) break;
            if (paused_) {
                goOn();
                break;
            }
            for (const KeyEvent key : translator_.text(event.text.text)) deliver(key);
            if (const auto note = translator_.takeNote()) flashTitle(*note);
            break;
        default:
            if (gamepad_->handle(event, now(), padActions_)) takePadActions();
            break;
    }
}

void SdlHost::takePadActions() {
    // Taken out of the list first: a command that takes events while it lasts (the pause) finds it
    // empty, and what the pad asks for meanwhile is done in turn.
    std::vector<PadAction> actions;
    actions.swap(padActions_);
    if (gamepad_->takePanelChange()) {
        panelLayer_.changed();
        needsDraw_ = true;
    }
    for (const PadAction& action : actions) {
        // While paused, a key of the pad or its Start goes on, as any key does, and reaches no one.
        if (paused_ && (action.key || action.command == HostCommand::Pause)) {
            goOn();
            continue;
        }
        if (action.command) run(*action.command);
        if (action.key) deliver(*action.key);
    }
}

void SdlHost::handleKey(const SDL_KeyboardEvent& key) {
    const KeyAction action = translator_.keyDown(key.keysym.scancode, key.keysym.mod, key.repeat != 0);
    // The text a window key types (Alt+P's "p") is no key of the game's, nor one that ends a pause.
    dropText_ = action.command.has_value();
    if (paused_) {
        switch (whilePaused(action, key.keysym.scancode, key.repeat != 0)) {
            case WhilePaused::GoOn:
                goOn();
                dropText_ = true;
                return;
            case WhilePaused::Command:
                break;
            case WhilePaused::Nothing:
                return;
        }
        run(*action.command);
        return;
    }
    if (action.command) run(*action.command);
    if (action.key) deliver(*action.key);
}

void SdlHost::deliver(KeyEvent key) {
    ++keysDelivered_;
    if (keys_ != nullptr) keys_->press(key);
}

void SdlHost::run(HostCommand command) {
    switch (command) {
        case HostCommand::ToggleFullscreen:
            toggleFullscreen();
            options_.fullscreen = fullscreen_;
            keepSetting(Setting::Fullscreen);
            break;
        case HostCommand::NextScale:
            options_.scale = nextScaleMode(options_.scale);
            surfaceWidth_ = 0;  // laid out again
            needsDraw_ = true;
            flashTitle(scaleNews(options_.scale));
            keepSetting(Setting::Scale);
            break;
        case HostCommand::VolumeUp:
        case HostCommand::VolumeDown:
            options_.volume = volumeStep(options_.volume, command == HostCommand::VolumeUp);
            audio_->setVolume(options_.volume);
            flashTitle(volumeNews(options_.volume, audio_->muted()));
            keepSetting(Setting::Volume);
            break;
        case HostCommand::SwitchTone:
            options_.tone = otherTone(options_.tone);
            audio_->setTone(options_.tone);
            flashTitle(toneNews(options_.tone));
            keepSetting(Setting::Tone);
            break;
        case HostCommand::Pause:
            pause();
            break;
        case HostCommand::Screenshot:
            saveScreenshot();
            break;
        case HostCommand::ToggleMute:
            audio_->setMuted(!audio_->muted());
            flashTitle(audio_->muted() ? "muted" : "unmuted");
            options_.muted = audio_->muted();
            keepSetting(Setting::Muted);
            break;
        case HostCommand::CopyText:
            copyScreenText();
            break;
        case HostCommand::VoyageList:
            runVoyageList();
            break;
    }
}

void SdlHost::showMessage(const std::vector<std::string>& lines) {
    message_ = lines;
    messageUntil_ = now() + kMessageNanos;
    needsDraw_ = true;
    draw();
}

void SdlHost::runVoyageList() {
    if (!voyageRows_) {
        flashTitle("no list of voyages here");
        return;
    }
    // The game stands still while the list is open, as in a pause: its clock leaves out this
    // time, its sound waits, and no key typed here reaches it. Opened during a pause, the pause
    // already holds it.
    const Nanos opened = hostClock();
    const bool heldByPause = paused_;
    if (!heldByPause) audio_->pause();
    list_.emplace();
    // Each voyage is played again for its pictures the first time: that may take a moment.
    list_->note = "Reading the voyages...";
    draw();
    list_->rows = voyageRows_();
    auto describe = [this] {
        if (list_->rows.empty()) {
            list_->note = "Esc goes back to the game";
            return;
        }
        const VoyageListRow& row = list_->rows[list_->chosen];
        list_->note = row.canContinue ? "Enter continues this voyage, Esc goes back"
                      : row.canWatch  ? "Enter watches this voyage, Esc goes back"
                                      : "This voyage cannot be played; Esc goes back";
    };
    describe();
    draw();
    auto close = [this, opened, heldByPause] {
        list_.reset();
        if (!heldByPause) {
            const Nanos stood = hostClock() - opened;
            pausedFor_ += stood;
            audio_->goOn(stood);
        }
        surfaceWidth_ = 0;
        needsDraw_ = true;
        draw();
    };
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) continue;
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            close();
            throw HostStop{0};
        }
        if (event.type == SDL_WINDOWEVENT) {
            draw();
            continue;
        }
        if (event.type != SDL_KEYDOWN) continue;
        const size_t count = list_->rows.size();
        size_t& chosen = list_->chosen;
        switch (event.key.keysym.scancode) {
            case SDL_SCANCODE_UP:
                if (chosen > 0) --chosen;
                break;
            case SDL_SCANCODE_DOWN:
                if (chosen + 1 < count) ++chosen;
                break;
            case SDL_SCANCODE_PAGEUP:
                chosen = chosen > 5 ? chosen - 5 : 0;
                break;
            case SDL_SCANCODE_PAGEDOWN:
                chosen = count == 0 ? 0 : std::min(count - 1, chosen + 5);
                break;
            case SDL_SCANCODE_HOME:
                chosen = 0;
                break;
            case SDL_SCANCODE_END:
                chosen = count == 0 ? 0 : count - 1;
                break;
            case SDL_SCANCODE_ESCAPE:
                close();
                return;
            case SDL_SCANCODE_V:
                if ((event.key.keysym.mod & KMOD_LALT) != 0) {
                    close();
                    return;
                }
                break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
                if (count > 0 && (list_->rows[chosen].canContinue || list_->rows[chosen].canWatch)) {
                    listChoice_ = list_->rows[chosen].id;
                    close();
                    throw HostStop{0};
                }
                break;
            default:
                break;
        }
        describe();
        draw();
    }
}

void SdlHost::drawOverlaid() {
    int width = 0;
    int height = 0;
    SDL_Surface* surface = nullptr;
    if (onSurface_) {
        surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        width = surface->w;
        height = surface->h;
    } else {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    }
    if (width <= 0 || height <= 0) return;
    overlayPixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000);
    const Canvas canvas{overlayPixels_.data(), width, height, width};
    const ViewRect rect = destinationRect(options_.scale, width, height);
    drawPicture(canvas, rect.x, rect.y, rect.w, rect.h, argb_, kScreenWidth, kScreenHeight);
    if (list_) drawVoyageList(canvas, *list_);
    if (!message_.empty()) drawMessage(canvas, message_);
    if (onSurface_) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, overlayPixels_.data(), width * 4,
                          surface->format->format, surface->pixels, surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
        return;
    }
    if (overlay_ == nullptr || overlayWidth_ != width || overlayHeight_ != height) {
        if (overlay_ != nullptr) SDL_DestroyTexture(overlay_);
        overlay_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
        overlayWidth_ = width;
        overlayHeight_ = height;
    }
    if (overlay_ == nullptr) return;
    SDL_UpdateTexture(overlay_, nullptr, overlayPixels_.data(), width * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, overlay_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlHost::showNote(const std::string& note) {
    if (note == note_) return;
    note_ = note;
    if (titleUntil_ == 0) restoreTitle();
}

void SdlHost::toggleFullscreen() {
    if (fullscreen_) {
        SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
        if (coversScreen_) {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            coversScreen_ = false;
            SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
            SDL_SetWindowPosition(window_, windowedX_, windowedY_);
        } else {
            // The window manager puts the window back where it was, frame and all. Placed again
            // here, it would go by frame sizes that SDL may not yet have been told of anew (none
            // while the window filled the screen), and the window would come back lower by the
            // height of its title bar each time.
            SDL_SetWindowFullscreen(window_, 0);
        }
    } else {
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        if (windowManaged(window_)) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            // Nobody would make the window full screen, and SDL would draw for a screen-sized
            // window that stayed small, showing a corner of the picture: the window itself
            // covers the screen instead.
            SDL_Rect bounds{0, 0, windowedWidth_, windowedHeight_};
            SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
            SDL_RaiseWindow(window_);
            coversScreen_ = true;
        }
    }
    fullscreen_ = !fullscreen_;
    needsDraw_ = true;
}

void SdlHost::saveScreenshot() {
    const auto env = processEnvironment();
    const std::filesystem::path dir = screenshotDirectory(options_.screenshotFolder, env);
    const std::time_t clock = std::time(nullptr);
    std::tm when{};
    localtime_r(&clock, &when);
    if (const auto files = bm::saveScreenshot(dir, FrameView{memory_.data(), background_, palette_}, when)) {
        std::printf("brinemark: screenshot %s and %s\n", files->exact.c_str(), files->enlarged.c_str());
        flashTitle("screenshot " + homeAbbreviated(files->exact, env) + " and its 1280x960 enlargement");
    } else {
        std::fprintf(stderr, "brinemark: cannot write a screenshot into %s\n", dir.c_str());
        flashTitle("no screenshot: cannot write into " + homeAbbreviated(dir, env));
    }
    std::fflush(stdout);
}

void SdlHost::pause() {
    if (paused_) return;
    paused_ = true;
    pausedAt_ = hostClock();
    audio_->pause();
    restoreTitle();
}

void SdlHost::goOn() {
    if (!paused_) return;
    paused_ = false;
    const Nanos pausedFor = hostClock() - pausedAt_;
    pausedFor_ += pausedFor;
    audio_->goOn(pausedFor);
    // The window's own timings go on where they stood, as the game's do.
    if (sizeDue_ != 0) sizeDue_ = std::max<Nanos>(1, sizeDue_ - pausedFor);
    restoreTitle();
}

void SdlHost::holdWhilePaused() {
    // Only window events are handled meanwhile: the game waits here, wherever it was.
    while (paused_) {
        SDL_Event event;
        const std::optional<Nanos> due = nextDue();
        const bool woken =
            due ? SDL_WaitEventTimeout(
                      &event, static_cast<int>(std::max<Nanos>(*due - now(), 0) / kMillisecond) + 1) != 0
                : SDL_WaitEvent(&event) != 0;
        if (woken) handle(event);
        gamepad_->look();
        gamepad_->tick(now(), padActions_);
        takePadActions();
        if (needsDraw_) draw();
        if (titleUntil_ != 0 && now() >= titleUntil_) restoreTitle();
        if (sizeDue_ != 0 && now() >= sizeDue_) keepSetting(Setting::WindowSize);
    }
}

void SdlHost::sizeChanged() {
    if (fullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) return;
    WindowSize size;
    SDL_GetWindowSize(window_, &size.w, &size.h);
    if (size == keptSize_) return;
    keptSize_ = size;
    options_.windowSize = size;
    sizeDue_ = std::max<Nanos>(1, now() + kSizeSettles);
}

void SdlHost::keepSetting(Setting setting) {
    if (setting == Setting::WindowSize) sizeDue_ = 0;
    if (options_.keep == nullptr || settingsFailed_) return;
    std::string error;
    if (options_.keep->keep(setting, options_, error)) return;
    // Said once: the game plays on with the setting as it is.
    settingsFailed_ = true;
    std::fprintf(stderr, "brinemark: the settings are not kept: %s\n", error.c_str());
    flashTitle("settings not kept: " + error);
}

void SdlHost::flashTitle(const std::string& news) {
    SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + news).c_str());
    titleUntil_ = std::max<Nanos>(1, now() + kTitleNewsNanos);
}

void SdlHost::restoreTitle() {
    titleUntil_ = 0;
    // The plain title: the game's name, what is being shown (a replay and its speed), muting.
    std::string title = kTitle;
    if (!note_.empty()) title += " - " + note_;
    if (paused_) title += " - paused (any key goes on)";
    if (audio_->muted()) title += " (muted)";
    SDL_SetWindowTitle(window_, title.c_str());
}

void SdlHost::copyScreenText() {
    // Both of X's selections: the clipboard for Ctrl+V, the primary for the middle button.
    const std::string text = screenText(memory_.data());
    SDL_SetClipboardText(text.c_str());
    SDL_SetPrimarySelectionText(text.c_str());
}

std::string SdlHost::timeOfDay() {
    const std::time_t clock = std::time(nullptr);
    std::tm when{};
    localtime_r(&clock, &when);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &when);
    return text;
}

}  // namespace bm
