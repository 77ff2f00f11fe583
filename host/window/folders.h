// Where the installed game finds its files. The data that comes with the game (pictures, sprites,
// help texts) is found in the first of several places that has it; the player's own files (the
// record, the help library's saved screen, screenshots) live in the player's data directory. The
// files themselves are read and written by the disk store (host/disk/disk_files.h).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// Reads an environment variable: nothing when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
EnvironmentReader processEnvironment();

// $HOME, or the password database's home directory when it is unset or empty.
std::filesystem::path userHome(const EnvironmentReader& env);

// $XDG_DATA_HOME/brinemark when it is set to an absolute path; otherwise (unset, empty or
// relative, which the base directory rules say to ignore) ~/.local/share/brinemark.
std::filesystem::path playerDirectory(const EnvironmentReader& env);

// The desktop's pictures folder, as xdg-user-dir PICTURES finds it: XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), ~/Pictures where that names none.
std::filesystem::path picturesDirectory(const EnvironmentReader& env);

// Where F12 saves: the folder the settings name ("~/..." below the home directory), or else a
// Brinemark folder in the pictures folder.
std::filesystem::path screenshotDirectory(const std::filesystem::path& chosen, const EnvironmentReader& env);

// A path as a player reads it best: "~/..." below the home directory, otherwise as it is.
std::string homeAbbreviated(const std::filesystem::path& path, const EnvironmentReader& env);

struct DataSearch {
    std::optional<std::filesystem::path> explicitDir;  // --data-dir
    std::filesystem::path executableDir;               // where the program lies
    std::filesystem::path installedDir;                // the data directory chosen at build time
};

// The places to look for the game's data, in order: --data-dir or BRINEMARK_DATA_DIR, the
// program's own directory, ../share/brinemark beside it, the installed data directory, then each
// of XDG_DATA_DIRS (default /usr/local/share:/usr/share) with brinemark/ added.
std::vector<std::filesystem::path> dataDirectoryCandidates(const DataSearch& search,
                                                           const EnvironmentReader& env);

// The first candidate that holds the game's data; a directory named on the command line or in
// BRINEMARK_DATA_DIR is taken as it is.
std::optional<std::filesystem::path> findDataDirectory(const DataSearch& search,
                                                       const EnvironmentReader& env);

}  // namespace bm
