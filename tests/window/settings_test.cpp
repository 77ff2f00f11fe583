// The settings file: what a damaged line says and leaves, how a change is written into the file
// the player may have edited, and where the file and the screenshots go.
#include "host/window/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>

#include "host/window/folders.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Stands in for the process's environment, so these tests neither read nor change the real one.
// The map moves into the returned function, which can therefore be kept and called later. A name
// not listed counts as unset, which is not the same as set to nothing.
EnvironmentReader environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// All the lines are parsed as one file, so the test also shows that a damaged line does not stop
// the reading and that the messages come in the order of the lines.
TEST(Settings, EachDamagedLineIsNamedOnceAndItsSettingKeepsTheDefault) {
    // A file of lines, each either used or named with its reason; the good lines among them count.
    const struct {
        std::string line;
        // A fragment to search for, not the whole message: the beginning, with file and line
        // number, is checked separately.
        const char* message;  // what the message about it says, or nothing for a good line
    } lines[] = {
        {"# a comment", nullptr},
        {"scale = wide", "scale is sharp, pixel or square, not \"wide\"; it stays sharp"},
        {"volume = 70   ; inline comment", nullptr},
        {"colour = blue", "\"colour\" is no setting; the line is ignored"},
        {"this is not a setting", "not a setting (key = value); the line is ignored"},
        {"", nullptr},
        {"window_size = 100x100",
         "window_size is WIDTHxHEIGHT (at least 320x240) or auto, not \"100x100\"; it stays auto"},
        {"fullscreen = yes", nullptr},
        {"muted = maybe", "muted is yes or no, not \"maybe\"; it stays no"},
        {"volume = 101", "volume is a whole number from 0 to 100, not \"101\"; it stays 50"},
        {"tone = raw", nullptr},
        {"screenshot_folder = shots", "screenshot_folder is a folder's full path"},
        {"pause_on_focus_loss=on", nullptr},
        {"window_size = 1000x750x2", "it stays auto"},
        {"scale = " + std::string(300, 'x'), "longer than a setting's line may be; the line is ignored"},
        {"[sound]", nullptr},
        {"muted = yes",
         "the settings have no sections, and this line stands in [sound]; the line is ignored"},
    };
    std::string text;
    for (const auto& l : lines) text += l.line + "\n";
    std::vector<std::string> problems;
    // The path is only a name for the messages here; the text comes from memory and no file needs
    // to exist.
    const WindowSettings read = parseSettings(text, "~/.config/brinemark/settings.ini", problems);

    // Walks through the messages while i walks through the lines, and moves on only at a damaged
    // line. A message that is missing or out of order therefore shows at the line concerned.
    size_t next = 0;
    for (size_t i = 0; i < std::size(lines); ++i) {
        if (lines[i].message == nullptr) continue;
        SCOPED_TRACE(lines[i].line.substr(0, 40));
        // Must be an ASSERT, because the next lines index problems with next.
        ASSERT_LT(next, problems.size()) << "no message";
        const std::string where = "~/.config/brinemark/settings.ini line " + std::to_string(i + 1) + ": ";
        EXPECT_EQ(problems[next].rfind(where, 0), 0u) << problems[next];
        EXPECT_NE(problems[next].find(lines[i].message), std::string::npos) << problems[next];
        ++next;
    }
    // Catches the opposite mistake, a message about a good line, which would be left over at the
    // end.
    EXPECT_EQ(next, problems.size()) << "more messages than damaged lines: " << problems.back();

    // The volume's last line is damaged: it gives the default, over the good line before it.
    WindowSettings expected;
    // These three are what the good lines leave changed. Muted stays at no although "muted = yes"
    // is well formed, because that line stands below [sound].
    expected.fullscreen = true;
    expected.tone = SpeakerTone::Raw;
    expected.pauseOnFocusLoss = true;
    EXPECT_EQ(read, expected);
}

// Works on text alone, without a file. Where a setting occurs twice the last line is rewritten,
// since that is the one that counts on reading; where it does not occur, a line is added, after a
// line break if the text lacks one at its end.
TEST(Settings, AChangeRewritesOnlyItsOwnLineAndTheFileReadsBackTheSame) {
    // Several settings differ from the texts below on purpose, yet only the one named in the case
    // may be written: with Setting::Volume the line "scale = square" stays, although the scale
    // here is Pixel.
    WindowSettings changed;
    changed.scale = ScaleMode::Pixel;
    changed.volume = 80;
    changed.windowSize = WindowSize{1024, 768};
    changed.screenshotFolder = "~/Shots";
    const struct {
        const char* what;
        std::string before;
        Setting setting;
        std::string after;
    } cases[] = {
        {"replaced where it stands", "# mine\nvolume = 20\nfullscreen = no\n", Setting::Volume,
         "# mine\nvolume = 80\nfullscreen = no\n"},
        {"the last of two lines", "volume = 20\nscale = square\nvolume = 30\n", Setting::Volume,
         "volume = 20\nscale = square\nvolume = 80\n"},
        {"a damaged line of that setting", "scale = wide\nmuted = maybe\n", Setting::Scale,
         "scale = pixel\nmuted = maybe\n"},
        {"added at the end", "muted = maybe\nnonsense", Setting::WindowSize,
         "muted = maybe\nnonsense\nwindow_size = 1024x768\n"},
        {"Windows line breaks kept", "volume = 20\r\nmuted = no\r\n", Setting::Volume,
         "volume = 80\r\nmuted = no\r\n"},
        {"a folder", "", Setting::ScreenshotFolder, "screenshot_folder = ~/Shots\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string after = settingsWith(c.before, c.setting, changed);
        EXPECT_EQ(after, c.after);
        // The messages are not checked, because some of the texts keep damaged lines such as
        // "muted = maybe".
        std::vector<std::string> problems;
        // Compares the one setting, as the others in the text still hold the player's values and
        // not those of changed.
        EXPECT_EQ(settingValue(c.setting, parseSettings(after, "", problems)),
                  settingValue(c.setting, changed));
    }
    // A new file says every setting and reads back as it was written, without a message.
    std::vector<std::string> problems;
    // Any setting that freshSettings() left out or wrote in a form the parser refuses would make
    // the two differ, as long as its value in changed is not the default.
    EXPECT_EQ(parseSettings(freshSettings(changed), "", problems), changed);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(Settings, TheFileIsReplacedWholeAndALinkStaysALink) {
    // The process id keeps runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("bm-settings-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "kept");
    WindowSettings settings;
    settings.muted = true;

    // No file yet: a new one, in a directory made for it.
    const SettingsFile fresh(dir / "config" / "brinemark" / "settings.ini");
    std::string error;
    ASSERT_TRUE(fresh.keep(Setting::Muted, settings, error)) << error;
    std::vector<std::string> problems;
    EXPECT_EQ(fresh.load(problems), settings);

    // A file that is a link into the player's kept settings: the file it leads to is changed.
    std::ofstream(dir / "kept" / "settings.ini") << "# my own\nvolume = 30\n";
    // Renaming a new file over the link would replace the link itself and leave the player's own
    // file as it was. The link must be followed first and the file at its end replaced.
    fs::create_symlink(dir / "kept" / "settings.ini", dir / "settings.ini");
    const SettingsFile linked(dir / "settings.ini");
    ASSERT_TRUE(linked.keep(Setting::Muted, settings, error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "settings.ini"));
    // The volume stays 30 although settings holds the default of 50, since keep() was asked to
    // write Muted alone. That setting had no line, so it goes to the end.
    EXPECT_EQ(fileText(dir / "kept" / "settings.ini"), "# my own\nvolume = 30\nmuted = yes\n");
    // A helper file used for the replacement would lie beside the target, so nothing but the
    // settings file may remain there.
    for (const auto& entry : fs::directory_iterator(dir / "kept"))
        EXPECT_EQ(entry.path().filename(), "settings.ini") << "left behind";

    // Where no file can be written (a file stands where its directory would be): the reason.
    std::ofstream(dir / "blocked") << "a file";
    const SettingsFile blocked(dir / "blocked" / "settings.ini");
    EXPECT_FALSE(blocked.keep(Setting::Muted, settings, error));
    // The reason has to name the path, so that the player can tell what is in the way.
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
    EXPECT_EQ(fileText(dir / "blocked"), "a file");
    fs::remove_all(dir);
}

TEST(Settings, FileAndPicturesFollowTheDesktopsDirectories) {
    const fs::path dir = fs::temp_directory_path() / ("bm-dirs-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    const std::string config = (dir / "config").string();
    EXPECT_EQ(settingsPath(environment({{"HOME", "/home/ida"}})), "/home/ida/.config/brinemark/settings.ini");
    // The XDG rules accept absolute paths only, so "rel" is passed over and the default below HOME
    // is used, as if the variable were unset.
    EXPECT_EQ(settingsPath(environment({{"HOME", "/home/ida"}, {"XDG_CONFIG_HOME", "rel"}})),
              "/home/ida/.config/brinemark/settings.ini");
    EXPECT_EQ(settingsPath(environment({{"HOME", "/home/ida"}, {"XDG_CONFIG_HOME", config}})),
              dir / "config" / "brinemark" / "settings.ini");

    // The configuration directory is a real one in the scratch directory, because user-dirs.dirs
    // is read from it; /home/ida need not exist, as its paths are only put together and compared.
    const auto env = environment({{"HOME", "/home/ida"}, {"XDG_CONFIG_HOME", config}});
    const struct {
        const char* what;
        const char* userDirs;  // nothing: no user-dirs.dirs
        fs::path pictures;
    } cases[] = {
        {"no file", nullptr, "/home/ida/Pictures"},
        {"from $HOME", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/ida/Bilder"},
        {"absolute", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pics\"\n", "/srv/pics"},
        {"none named", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/home/ida/Pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file of the case before, or "no file" and the cases after it would depend
        // on their order. Removing a file that is not there is no error, so the first round passes
        // too.
        fs::remove(dir / "config" / "user-dirs.dirs");
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the next line reads it.
        if (c.userDirs != nullptr) std::ofstream(dir / "config" / "user-dirs.dirs") << c.userDirs;
        EXPECT_EQ(picturesDirectory(env), c.pictures);
        // An empty setting means the default, a folder named Brinemark below the pictures.
        EXPECT_EQ(screenshotDirectory({}, env), c.pictures / "Brinemark");
    }
    // A folder the player chose is used as it stands, with no Brinemark added. The "~" stands for
    // the HOME of the given environment, not that of the process running the test.
    EXPECT_EQ(screenshotDirectory("~/Shots", env), "/home/ida/Shots");
    EXPECT_EQ(screenshotDirectory("/tmp/shots", env), "/tmp/shots");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bm
