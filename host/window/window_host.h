// The real PC the game runs on: an SDL2 window showing the screen, the sound card as the
// loudspeaker, the keyboard, the clock and the player's files.
#pragma once

#include <SDL.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/disk/disk_files.h"
#include "host/view/screen_view.h"
#include "host/window/audio.h"
#include "host/window/folders.h"
#include "host/window/gamepad.h"
#include "host/window/keys.h"
#include "host/window/settings.h"
#include "host/window/voyage_list.h"
#include "platform/host.h"

namespace bm {

// The settings the window starts with (the settings file's, and the command line's over them).
struct SdlOptions : WindowSettings {
    std::optional<std::filesystem::path> dataDir;  // --data-dir
    // Where a setting the player changes in the window is kept; none: it is not kept.
    const SettingsFile* keep = nullptr;
};

// The player's files as the window has them: the player's directory, where every file is looked
// for first and written, then the game's data.
DiskFiles installedFiles(const SdlOptions& options);

// The window could not be made (no display, for one); the message says why.
struct HostSetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SdlHost : public Host {
  public:
    explicit SdlHost(const SdlOptions& options);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void attachKeys(KeySink* sink) override { keys_ = sink; }
    // The host's clock less the time spent paused or with the list of voyages open: the game
    // never sees either.
    Nanos now() override { return hostClock() - pausedFor_; }
    void waitUntil(Nanos deadline) override;
    void onPoll() override { pumpEvents(); }
    void idle() override;
    void present(const FrameView& frame) override;
    // The sound card's clock leaves out the same pauses as the game's.
    void sound(const SoundEvent& event) override { audio_->play(event); }
    FileStore& files() override { return files_; }
    // On standard error, as the program's own messages.
    void report(const std::string& line) override;
    std::string timeOfDay() override;
    // A plain PC: one pause step lasts as long as the old PC's, so a harbour step of 4500 takes three
    // quarters of a second. Reporting an AT-class machine would double the harbour steps and the
    // first splash pause, which the old program doubled only because an AT counted twice as fast.
    uint8_t machineModel() const override { return 0xFF; }
    void showNote(const std::string& note) override;
    void lineInput(bool reading) override { translator_.setLineInput(reading); }
    void soundSwitched(bool on) override { flashTitle(on ? "sound on" : "sound off"); }

    // Sleeps until the player presses a key of the game (or closes the window).
    void waitForAnyKey();
    // The rows of the list of voyages (Alt+V), made when it opens.
    void setVoyageList(std::function<std::vector<VoyageListRow>()> rows) { voyageRows_ = std::move(rows); }
    // The row chosen in the list (its id), once: the game was stopped for it (HostStop).
    std::optional<std::string> takeListChoice() {
        std::optional<std::string> chosen = std::move(listChoice_);
        listChoice_.reset();
        return chosen;
    }
    // Lines for the player over the picture, for a while (the caller says them on standard
    // output or error as well).
    void showMessage(const std::vector<std::string>& lines);
    const DiskFiles& diskFiles() const { return files_; }
    // True when SDL shows nothing a player could see (its dummy or offscreen video driver), so
    // that no key can come.
    bool invisible() const;

  private:
    void pumpEvents();
    // The next moment the window has something to do by itself (the sound device's rest, the
    // title's return), or nothing.
    std::optional<Nanos> nextDue();
    void handle(const SDL_Event& event);
    void handleKey(const SDL_KeyboardEvent& key);
    void deliver(KeyEvent key);
    // What the game controllers asked for: keys for the game, the window's commands, the panel.
    void takePadActions();
    void run(HostCommand command);
    void toggleFullscreen();
    void saveScreenshot();
    void copyScreenText();
    // The pause: the game, its clock and its sound stand still until a key.
    void pause();
    void goOn();
    void holdWhilePaused();
    // The player changed a setting: it is kept in the settings file (or why not is said).
    void keepSetting(Setting setting);
    void sizeChanged();
    // The window's title names what a window key or F2 just did, for a moment; then it is the
    // plain title again (which says whether the window is muted).
    void flashTitle(const std::string& news);
    void restoreTitle();
    void createTextures();
    void draw();
    // The list open: its own events until it is closed or a voyage chosen.
    void runVoyageList();
    bool overlaid() const { return list_.has_value() || !message_.empty(); }
    // The picture with the list or the message over it, drawn at the window's size.
    void drawOverlaid();
    // Draws the part of the window's own pixels that shows this area of the screen, and shows it.
    void drawOnSurface(const ScreenArea& changed);

    SdlOptions options_;
    DiskFiles files_;
    KeySink* keys_ = nullptr;
    KeyTranslator translator_;
    uint64_t keysDelivered_ = 0;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;        // 320x200, drawn with nearest pixels
    SDL_Texture* intermediate_ = nullptr;  // the sharp mode's whole-number upscale, drawn smoothly
    Prescale intermediateScale_{0, 0};
    bool targets_ = false;  // the renderer can draw into a texture
    // Without a renderer the window draws on its own pixels (see chooseWindowDrawing): the screen
    // as it shows there, and the layout for the size they have.
    bool onSurface_ = false;
    SoftwareView view_;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    std::vector<uint32_t> shownArgb_ = std::vector<uint32_t>(kScreenPixels);
    std::vector<uint32_t> scaled_;  // the scaled picture, for window pixels of another kind
    bool fullscreen_ = false;
    bool coversScreen_ = false;  // full screen without a window manager: borderless, screen-sized
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;
    int windowedX_ = 0;
    int windowedY_ = 0;
    bool needsDraw_ = false;
    std::string note_;      // in the title beside the name: a replay and its speed
    Nanos titleUntil_ = 0;  // when a title with news goes back to the plain one (0: none shown)

    std::array<uint8_t, kScreenMemoryBytes> memory_{};
    // The frame's colours for the texture, made once: a frame puts nothing big on the stack.
    std::vector<uint32_t> argb_ = std::vector<uint32_t>(kScreenPixels);
    int background_ = 0;
    int palette_ = 1;
    std::unique_ptr<SdlAudio> audio_;
    std::unique_ptr<Gamepad> gamepad_;
    std::vector<PadAction> padActions_;
    PanelLayer panelLayer_;  // the pad's key panel over the picture

    bool paused_ = false;
    Nanos pausedAt_ = 0;   // on the host's clock
    Nanos pausedFor_ = 0;  // all the pauses so far
    bool dropText_ =
        false;  // the text of the key just handled is not typed (a window key, or one ending a pause)
    WindowSize keptSize_;          // the window's size as the settings have it
    Nanos sizeDue_ = 0;            // when a new window size is kept, once the resizing has stopped (0: none)
    bool settingsFailed_ = false;  // the settings could not be written (said once)

    std::function<std::vector<VoyageListRow>()> voyageRows_;
    std::optional<VoyageListView> list_;
    std::optional<std::string> listChoice_;
    std::vector<std::string> message_;
    Nanos messageUntil_ = 0;
    SDL_Texture* overlay_ = nullptr;
    int overlayWidth_ = 0;
    int overlayHeight_ = 0;
    std::vector<uint32_t> overlayPixels_;
};

}  // namespace bm
