/*
 * Reads the window's settings from an INI text and writes a changed one back, leaving the player's
 * other lines alone. nextLine feeds the text to libinih and records where each line lies, handle
 * applies the settings found, and read adds complaints about unreadable lines; all three share one
 * Reading. SettingsFile::load takes the values and messages from it. SettingsFile::keep learns
 * from it, through settingsWith, which line to replace, and puts the new text in place by way of a
 * temporary file.
 */
#include "host/window/settings.h"

#include <fcntl.h>
#include <ini.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace bm {

namespace fs = std::filesystem;

namespace {

// A setting's place here is its index into Reading::lastLine, and handle knows a key only if its
// setting is listed, so a new setting has to be added here too.
constexpr std::array kSettings = {
    Setting::Scale,  Setting::Fullscreen, Setting::WindowSize,       Setting::Muted,
    Setting::Volume, Setting::Tone,       Setting::PauseOnFocusLoss, Setting::ScreenshotFolder};
// The largest window a line may ask for, beyond any screen.
constexpr int kLargestWindow = 16384;

// One line of the text, as the reading saw it.
struct Line {
    size_t begin = 0;
    size_t end = 0;        // before its line break
    bool used = false;     // libinih handed a setting from it
    bool tooLong = false;  // longer than libinih reads a line: only its start was read
};

// The state of one pass, given to both libinih callbacks. `text` is only a view: the caller's
// string has to outlive the reading.
struct Reading {
    std::string_view text;
    size_t at = 0;
    std::vector<Line> lines;
    std::string name;
    WindowSettings settings;
    std::vector<std::pair<int, std::string>> problems;  // by line number
    std::array<int, kSettings.size()> lastLine{};  // the last line (from 1) naming each setting, 0 for none

    Reading() { lastLine.fill(0); }
    // nextLine adds a line before libinih can call handle for it, so the count is the current
    // line's number, from 1.
    int lineNumber() const { return static_cast<int>(lines.size()); }
    void complain(int line, const std::string& what) {
        problems.emplace_back(line, name + " line " + std::to_string(line) + ": " + what);
    }
    void complain(const std::string& what) { complain(lineNumber(), what); }
};

// libinih's reader: the next line of the text, at most `room` - 1 bytes of it.
char* nextLine(char* out, int room, void* stream) {
    auto& r = *static_cast<Reading*>(stream);
    if (r.at >= r.text.size() || room < 2) return nullptr;
    const size_t newline = r.text.find('\n', r.at);
    Line line;
    line.begin = r.at;
    line.end = newline == std::string_view::npos ? r.text.size() : newline;
    // The whole line is passed over even when only part of it fits: with room for 200, 199 bytes
    // of a 250-byte line are copied and the next call starts after all 250. Otherwise its rest
    // would be read as another line.
    const size_t whole = (newline == std::string_view::npos ? r.text.size() : newline + 1) - r.at;
    const size_t taken = std::min(whole, static_cast<size_t>(room - 1));
    line.tooLong = taken < whole;
    std::memcpy(out, r.text.data() + r.at, taken);
    out[taken] = '\0';
    r.at += whole;
    r.lines.push_back(line);
    return out;
}

std::string quoted(std::string_view value) {
    return "\"" + std::string(value) + "\"";
}

// Case does not matter: "Yes" is yes. The unsigned char keeps tolower from getting a negative
// number, which it does not allow.
std::optional<bool> parseYesNo(std::string_view value) {
    std::string v(value);
    std::transform(v.begin(), v.end(), v.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return false;
    return std::nullopt;
}

// The whole value has to be the number: from_chars stops at the "%" of "80%", so the end check
// refuses it, and a number too large for int is an error. "-5" passes; callers check the range.
std::optional<int> parseWhole(std::string_view value) {
    int n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
    return n;
}

// "auto" (none) or "WIDTHxHEIGHT"; false for anything else.
bool parseWindowSize(std::string_view value, std::optional<WindowSize>& size) {
    if (value == "auto") {
        size.reset();
        return true;
    }
    // Split at the first "x": "640x480" gives 640 and 480, while "640x480x2" leaves "480x2", which
    // parseWhole refuses. `size` changes only when both numbers are in range.
    const size_t x = value.find('x');
    if (x == std::string_view::npos) return false;
    const auto w = parseWhole(value.substr(0, x));
    const auto h = parseWhole(value.substr(x + 1));
    if (!w || !h || *w < kMinimumWindowWidth || *h < kMinimumWindowHeight || *w > kLargestWindow ||
        *h > kLargestWindow)
        return false;
    size = WindowSize{*w, *h};
    return true;
}

// What a setting may be, for the message about a value it cannot be.
std::string_view allowed(Setting setting) {
    // Each text completes handle's message after "is" and has to agree with what apply accepts.
    switch (setting) {
        case Setting::Scale:
            return "sharp, pixel or square";
        case Setting::Fullscreen:
        case Setting::Muted:
        case Setting::PauseOnFocusLoss:
            return "yes or no";
        case Setting::WindowSize:
            return "WIDTHxHEIGHT (at least 320x240) or auto";
        case Setting::Volume:
            return "a whole number from 0 to 100";
        case Setting::Tone:
            return "speaker or raw";
        case Setting::ScreenshotFolder:
            return "a folder's full path (/... or ~/...), or nothing for the pictures folder";
    }
    return {};
}

// Sets the setting from the value; false when the value is none it can have.
bool apply(Setting setting, std::string_view value, WindowSettings& s) {
    switch (setting) {
        case Setting::Scale:
            if (const auto mode = parseScaleMode(value)) return s.scale = *mode, true;
            return false;
        case Setting::Fullscreen:
            if (const auto on = parseYesNo(value)) return s.fullscreen = *on, true;
            return false;
        case Setting::WindowSize:
            return parseWindowSize(value, s.windowSize);
        case Setting::Muted:
            if (const auto on = parseYesNo(value)) return s.muted = *on, true;
            return false;
        case Setting::Volume:
            if (const auto v = parseWhole(value); v && *v >= 0 && *v <= SpeakerSynth::kMaxVolume)
                return s.volume = *v, true;
            return false;
        case Setting::Tone:
            if (const auto tone = parseTone(value)) return s.tone = *tone, true;
            return false;
        case Setting::PauseOnFocusLoss:
            if (const auto on = parseYesNo(value)) return s.pauseOnFocusLoss = *on, true;
            return false;
        case Setting::ScreenshotFolder:
            // An empty value, "~", "~/pictures" and "/srv/pictures" pass; "pictures" and
            // "~other/pictures" do not. The text is kept as written, with "~" not expanded here.
            if (!value.empty() && value[0] != '/' && value != "~" && value.rfind("~/", 0) != 0) return false;
            s.screenshotFolder = std::string(value);
            return true;
    }
    return false;
}

// libinih calls this for each key and value. It returns 1 even for a refused line, since 0 would
// report an error to libinih; the complaint is recorded here instead.
int handle(void* user, const char* section, const char* key, const char* value) {
    auto& r = *static_cast<Reading*>(user);
    if (r.lines.empty()) return 1;
    Line& line = r.lines.back();
    // Marked before any check, so that read does not complain a second time about a line refused
    // here.
    line.used = true;
    if (line.tooLong) {
        r.complain("longer than a setting's line may be; the line is ignored");
        return 1;
    }
    if (*section != '\0') {
        r.complain(std::string("the settings have no sections, and this line stands in [") + section +
                   "]; the line is ignored");
        return 1;
    }
    const auto found =
        std::find_if(kSettings.begin(), kSettings.end(), [&](Setting s) { return settingKey(s) == key; });
    if (found == kSettings.end()) {
        r.complain(quoted(key) + " is no setting; the line is ignored");
        return 1;
    }
    const Setting setting = *found;
    const auto index = static_cast<size_t>(found - kSettings.begin());
    if (!apply(setting, value, r.settings)) {
        // The default is put back because an earlier line may have set another value: after
        // "volume = 30" and then "volume = loud", the volume is the default, as the message says,
        // and not 30.
        const WindowSettings defaults;
        apply(setting, settingValue(setting, defaults), r.settings);
        const std::string fallback = settingValue(setting, defaults);
        r.complain(std::string(key) + " is " + std::string(allowed(setting)) + ", not " + quoted(value) +
                   "; it stays " + (fallback.empty() ? "the pictures folder" : fallback));
        // A refused line counts as well, so that settingsWith replaces it instead of adding a
        // second line and leaving the complaint standing.
        r.lastLine[index] = r.lineNumber();
        return 1;
    }
    r.lastLine[index] = r.lineNumber();
    return 1;
}

int ignore(void*, const char*, const char*, const char*) {
    return 1;
}

Reading read(std::string_view text, const std::string& name) {
    Reading r;
    r.text = text;
    r.name = name;
    ini_parse_stream(&nextLine, &r, &handle, &r);
    // The lines libinih took no setting from are blank, comments and section heads, or lines it
    // could not read: each alone tells which.
    for (size_t i = 0; i < r.lines.size(); ++i) {
        const Line& line = r.lines[i];
        if (line.used) continue;
        const std::string alone(text.substr(line.begin, line.end - line.begin));
        // "[window]" or "# note" alone parses with 0, while "volume 50" has no "=" and does not.
        // An overlong line is reported without that try, even when it is a comment.
        const bool unreadable = line.tooLong || ini_parse_string(alone.c_str(), &ignore, nullptr) != 0;
        if (!unreadable) continue;
        const std::string why =
            line.tooLong ? "longer than a setting's line may be" : "not a setting (key = value)";
        r.complain(static_cast<int>(i + 1), why + "; the line is ignored");
    }
    // In the order of the lines.
    std::stable_sort(r.problems.begin(), r.problems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return r;
}

// An empty value gives "key =" with no space after it. The line break is left to the caller.
std::string keyLine(Setting setting, const WindowSettings& settings) {
    const std::string value = settingValue(setting, settings);
    return std::string(settingKey(setting)) + (value.empty() ? " =" : " = " + value);
}

}  // namespace

std::string_view scaleModeName(ScaleMode mode) {
    switch (mode) {
        case ScaleMode::Sharp:
            return "sharp";
        case ScaleMode::Pixel:
            return "pixel";
        case ScaleMode::Square:
            return "square";
    }
    return "sharp";
}

// handle compares these exactly, case included. They stand in players' files, so renaming one
// turns its old lines into complaints.
std::string_view settingKey(Setting setting) {
    switch (setting) {
        case Setting::Scale:
            return "scale";
        case Setting::Fullscreen:
            return "fullscreen";
        case Setting::WindowSize:
            return "window_size";
        case Setting::Muted:
            return "muted";
        case Setting::Volume:
            return "volume";
        case Setting::Tone:
            return "tone";
        case Setting::PauseOnFocusLoss:
            return "pause_on_focus_loss";
        case Setting::ScreenshotFolder:
            return "screenshot_folder";
    }
    return {};
}

// The reverse of apply, which has to accept whatever this returns: handle restores defaults
// through it, and the text kept in the file is read back by load.
std::string settingValue(Setting setting, const WindowSettings& s) {
    auto yesNo = [](bool on) { return std::string(on ? "yes" : "no"); };
    switch (setting) {
        case Setting::Scale:
            return std::string(scaleModeName(s.scale));
        case Setting::Fullscreen:
            return yesNo(s.fullscreen);
        case Setting::WindowSize:
            return s.windowSize ? std::to_string(s.windowSize->w) + "x" + std::to_string(s.windowSize->h)
                                : "auto";
        case Setting::Muted:
            return yesNo(s.muted);
        case Setting::Volume:
            return std::to_string(s.volume);
        case Setting::Tone:
            return std::string(toneName(s.tone));
        case Setting::PauseOnFocusLoss:
            return yesNo(s.pauseOnFocusLoss);
        case Setting::ScreenshotFolder:
            return s.screenshotFolder.string();
    }
    return {};
}

WindowSettings parseSettings(std::string_view text, const std::string& name,
                             std::vector<std::string>& problems) {
    Reading r = read(text, name);
    for (auto& [line, message] : r.problems) problems.push_back(std::move(message));
    return r.settings;
}

// Changes one setting and keeps the other lines byte for byte. The last line naming the setting is
// replaced, because later lines win when the text is read.
std::string settingsWith(std::string_view text, Setting setting, const WindowSettings& settings) {
    const Reading r = read(text, "");
    const auto index =
        static_cast<size_t>(std::find(kSettings.begin(), kSettings.end(), setting) - kSettings.begin());
    const int at = r.lastLine[index];
    if (at == 0) {
        // No line names it, so it goes at the end, after a break if the last line lacks one;
        // otherwise the two would run together.
        std::string out(text);
        if (!out.empty() && out.back() != '\n') out += '\n';
        return out + keyLine(setting, settings) + "\n";
    }
    const Line& line = r.lines[static_cast<size_t>(at - 1)];
    // A line break of the old line ("\r\n" included) stays.
    size_t keep = line.end;
    // For "volume = 30\r\n" `end` is 12, at the "\n", and `keep` steps back to 11, so the old
    // "\r\n" follows the new setting.
    if (keep > line.begin && text[keep - 1] == '\r') --keep;
    return std::string(text.substr(0, line.begin)) + keyLine(setting, settings) +
           std::string(text.substr(keep));
}

// The text for a file that is not there yet. keyLine ends without a break, so each piece after it
// begins with one.
std::string freshSettings(const WindowSettings& s) {
    return "# Brinemark's window settings, kept whenever they are changed in the window. Edit them\n"
           "# here as well: one \"key = value\" a line; a line starting with # is a comment.\n"
           "# Options on the command line win for the game they start. See docs/settings.md.\n"
           "\n"
           "# How the picture fills the window: sharp, pixel or square (Alt+S changes it).\n" +
           keyLine(Setting::Scale, s) +
           "\n"
           "# Start on the whole screen: yes or no (Alt+Enter or F11).\n" +
           keyLine(Setting::Fullscreen, s) +
           "\n"
           "# The window's size, WIDTHxHEIGHT, or auto for the size that suits the desktop.\n" +
           keyLine(Setting::WindowSize, s) +
           "\n"
           "# Sound off: yes or no (Alt+M).\n" +
           keyLine(Setting::Muted, s) +
           "\n"
           "# The volume, 0 to 100 (Alt+Up and Alt+Down).\n" +
           keyLine(Setting::Volume, s) +
           "\n"
           "# speaker: as a PC's small loudspeaker sounds; raw: the bare square wave (Alt+T).\n" +
           keyLine(Setting::Tone, s) +
           "\n"
           "# Pause when the window loses the keyboard: yes or no.\n" +
           keyLine(Setting::PauseOnFocusLoss, s) +
           "\n"
           "# Where F12 saves its pictures; nothing for a Brinemark folder in the pictures folder.\n" +
           keyLine(Setting::ScreenshotFolder, s) + "\n";
}

fs::path settingsPath(const EnvironmentReader& env) {
    // A relative XDG_CONFIG_HOME counts as unset, so the path it gives never hangs on the current
    // directory.
    if (auto configHome = env("XDG_CONFIG_HOME"); configHome && fs::path(*configHome).is_absolute())
        return fs::path(*configHome) / "brinemark" / "settings.ini";
    return userHome(env) / ".config" / "brinemark" / "settings.ini";
}

namespace {

// Nothing when the file cannot be opened, which differs from an empty one: keep writes the full
// commented text for the first and adds a single line to the second.
std::optional<std::string> fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

WindowSettings SettingsFile::load(std::vector<std::string>& problems) const {
    const auto text = fileText(path_);
    if (!text) return WindowSettings{};
    return parseSettings(*text, homeAbbreviated(path_, processEnvironment()), problems);
}

// Writes the new text beside the target and renames it over the old, so that a reader finds either
// file whole. On failure `error` says why and the old file stays.
bool SettingsFile::keep(Setting setting, const WindowSettings& settings, std::string& error) const {
    std::error_code failure;
    // A file that is a link to another (kept among a player's other settings) stays one: the file
    // it leads to is written.
    fs::path target = path_;
    if (fs::is_symlink(path_, failure)) target = fs::canonical(path_, failure);
    // canonical fails for a link that leads nowhere and returns an empty path, so the target goes
    // back to the path itself.
    if (failure) target = path_;
    const auto old = fileText(target);
    const std::string text = old ? settingsWith(*old, setting, settings) : freshSettings(settings);
    fs::create_directories(target.parent_path(), failure);
    // In the target's own directory, since a rename works only within one file system; the process
    // number keeps two running windows from sharing a temporary file.
    const fs::path fresh = target.string() + ".new-" + std::to_string(::getpid());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto fail = [&](const std::string& what) {
        // Built before the clean-up below, because close and remove may change errno.
        error = what + " " + homeAbbreviated(fresh, processEnvironment()) + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        std::error_code ignored;
        fs::remove(fresh, ignored);
        return false;
    };
    if (fd < 0) return fail("cannot write");
    // write may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted
    // by a signal is tried again.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write");
        done += static_cast<size_t>(n);
    }
    // The bytes have to reach the disk before the rename, or a crash could leave the settings'
    // name on an empty or partial file.
    if (::fsync(fd) != 0) return fail("cannot write");
    // Not through fail, which would close the descriptor again when its number may already belong
    // to another file. errno is saved because remove may change it.
    if (::close(fd) != 0) {
        const int saved = errno;
        std::error_code ignored;
        fs::remove(fresh, ignored);
        error = "cannot write " + homeAbbreviated(fresh, processEnvironment()) + ": " + std::strerror(saved);
        return false;
    }
    if (::rename(fresh.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        std::error_code ignored;
        fs::remove(fresh, ignored);
        error =
            "cannot replace " + homeAbbreviated(target, processEnvironment()) + ": " + std::strerror(saved);
        return false;
    }
    return true;
}

}  // namespace bm
