// The window's settings that stay from one game to the next: one small INI file the player may
// edit by hand, $XDG_CONFIG_HOME/brinemark/settings.ini (~/.config/brinemark/settings.ini), read
// with libinih. Its keys and values are described in docs/settings.md.
//
// The file is read at start; every line it cannot use is named with its reason once, and that
// setting keeps its default. Whenever the player changes a setting in the window, only that
// setting's line is written (added at the end when the file has none): every other line, a
// comment, a damaged line, stays as the player left it. The new file replaces the old one at once
// (written beside it and renamed over it), so that it is always the old file or the new one, whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/speaker/speaker_synth.h"
#include "host/view/screen_view.h"
#include "host/window/folders.h"

namespace bm {

struct WindowSettings {
    ScaleMode scale = ScaleMode::Sharp;
    bool fullscreen = false;
    std::optional<WindowSize> windowSize;  // none: chosen for the desktop
    bool muted = false;
    int volume = SpeakerSynth::kDefaultVolume;
    SpeakerTone tone = SpeakerTone::Speaker;
    bool pauseOnFocusLoss = false;
    std::filesystem::path screenshotFolder;  // empty: a Brinemark folder in the pictures directory
    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// One setting, as a line of the file names it.
enum class Setting { Scale, Fullscreen, WindowSize, Muted, Volume, Tone, PauseOnFocusLoss, ScreenshotFolder };

// The setting's key in the file: "scale", "fullscreen", "window_size", ...
std::string_view settingKey(Setting setting);
// Its value in `settings` as the file writes it: "sharp", "yes", "960x720", "50", ...
std::string settingValue(Setting setting, const WindowSettings& settings);
// The name the scale mode has in the settings and on the command line.
std::string_view scaleModeName(ScaleMode mode);

// The settings an INI text holds, defaults for the rest. Each line that cannot be used adds one
// message to `problems`: "NAME line N: the reason; the setting stays DEFAULT" (or "; the line is
// ignored").
WindowSettings parseSettings(std::string_view text, const std::string& name,
                             std::vector<std::string>& problems);
// The text with the setting's value as it is in `settings`: its last line that the reading used
// is replaced, or a line is added at the end. Every other line stays as it was.
std::string settingsWith(std::string_view text, Setting setting, const WindowSettings& settings);
// A new file, every setting with its comment.
std::string freshSettings(const WindowSettings& settings);

// $XDG_CONFIG_HOME/brinemark/settings.ini when that is an absolute path, otherwise
// ~/.config/brinemark/settings.ini.
std::filesystem::path settingsPath(const EnvironmentReader& env);

class SettingsFile {
  public:
    explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }

    // The settings the file holds (defaults for what it does not hold, or when there is none),
    // with a message for each line it cannot use.
    WindowSettings load(std::vector<std::string>& problems) const;
    // The player has changed the setting: the file gets its new value. On failure the file stays as
    // it was and `error` says why.
    bool keep(Setting setting, const WindowSettings& settings, std::string& error) const;

  private:
    std::filesystem::path path_;
};

}  // namespace bm
