/*
 * Works out directories from environment variables, the password database and the desktop's
 * user-dirs.dirs, creating none of them. Every variable is read through the EnvironmentReader
 * passed in, and most lookups go through nonEmpty, so that an empty variable counts as unset. The
 * player's paths build on homeDirectory; the data search first lists its candidates in order of
 * preference and then tests them on disk.
 */
#include "host/window/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace bm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGameFolder = "brinemark";
// A file every copy of the game's data has: a directory holding it holds the data.
constexpr const char* kDataMarker = "figures.dat";

// An empty value becomes nothing here, so callers can test for presence alone and use value_or for
// their defaults.
std::optional<std::string> nonEmpty(const EnvironmentReader& env, const char* name) {
    auto value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

fs::path homeDirectory(const EnvironmentReader& env) {
    if (auto home = nonEmpty(env, "HOME")) return *home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    // Last resort when neither HOME nor the password database names a home; homeAbbreviated treats
    // this root as no home at all.
    return fs::path("/");
}

}  // namespace

fs::path userHome(const EnvironmentReader& env) {
    return homeDirectory(env);
}

EnvironmentReader processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

fs::path playerDirectory(const EnvironmentReader& env) {
    // A relative value falls through to the default: used as it is, it would depend on the
    // directory the program was started from.
    if (auto dataHome = nonEmpty(env, "XDG_DATA_HOME"); dataHome && fs::path(*dataHome).is_absolute())
        return fs::path(*dataHome) / kGameFolder;
    return homeDirectory(env) / ".local" / "share" / kGameFolder;
}

fs::path picturesDirectory(const EnvironmentReader& env) {
    const fs::path home = homeDirectory(env);
    auto configHome = nonEmpty(env, "XDG_CONFIG_HOME");
    const fs::path config =
        configHome && fs::path(*configHome).is_absolute() ? fs::path(*configHome) : home / ".config";
    // Lines such as XDG_PICTURES_DIR="$HOME/Pictures": a path in quotes, absolute or from $HOME.
    std::ifstream dirs(config / "user-dirs.dirs");
    // Each usable line replaces the one before, so the last one wins. When the file cannot be
    // opened the loop never runs, and ~/Pictures is the answer.
    std::optional<fs::path> found;
    for (std::string line; std::getline(dirs, line);) {
        // The opening quote is part of the key, so a commented or unquoted line does not match.
        const std::string key = "XDG_PICTURES_DIR=\"";
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        const size_t end = line.find('"', start + key.size());
        if (end == std::string::npos) continue;
        std::string value = line.substr(start + key.size(), end - start - key.size());
        if (value.rfind("$HOME", 0) == 0) {
            // For "$HOME/Pictures", substr(5) leaves "/Pictures". relative_path drops the leading
            // slash, since joining an absolute path to home would discard home.
            found = home / fs::path(value.substr(5)).relative_path();
        } else if (fs::path(value).is_absolute()) {
            found = value;
        }
    }
    return found ? found->lexically_normal() : home / "Pictures";
}

fs::path screenshotDirectory(const fs::path& chosen, const EnvironmentReader& env) {
    const std::string text = chosen.string();
    if (text.empty()) return picturesDirectory(env) / "Brinemark";
    if (text == "~") return homeDirectory(env);
    // The slash is cut off together with the tilde, or the join would yield "/shots" instead of
    // the home's shots folder. Other forms, such as "~name/shots", are taken literally.
    if (text.rfind("~/", 0) == 0) return homeDirectory(env) / text.substr(2);
    return chosen;
}

std::string homeAbbreviated(const fs::path& path, const EnvironmentReader& env) {
    const fs::path home = homeDirectory(env).lexically_normal();
    // Purely textual: links are not followed and the disk is not read. With home /home/ann,
    // /home/ann/shots gives "shots", /srv/x gives a path starting with "..", and home itself gives
    // ".", so only the first is shortened.
    const fs::path relative = path.lexically_normal().lexically_relative(home);
    if (home == "/" || relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
        return path.string();
    return (fs::path("~") / relative).string();
}

std::vector<fs::path> dataDirectoryCandidates(const DataSearch& search, const EnvironmentReader& env) {
    std::vector<fs::path> places;
    // An explicit directory keeps the variable from being read at all. Whichever is used must stay
    // the first entry, because findDataDirectory takes the front of the list as the named one.
    if (search.explicitDir) {
        places.push_back(*search.explicitDir);
    } else if (auto named = nonEmpty(env, "BRINEMARK_DATA_DIR")) {
        places.push_back(*named);
    }
    if (!search.executableDir.empty()) {
        places.push_back(search.executableDir);
        places.push_back((search.executableDir / ".." / "share" / kGameFolder).lexically_normal());
    }
    if (!search.installedDir.empty()) places.push_back(search.installedDir);
    const std::string dirs = nonEmpty(env, "XDG_DATA_DIRS").value_or("/usr/local/share/:/usr/share/");
    size_t begin = 0;
    // In "/a::/b" the empty middle entry is not absolute and is skipped. The last entry ends at
    // dirs.size(), which moves begin one past it and stops the loop.
    while (begin <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', begin), dirs.size());
        const fs::path dir = dirs.substr(begin, end - begin);
        // Relative entries are ignored, as for XDG_DATA_HOME.
        if (dir.is_absolute()) places.push_back(dir / kGameFolder);
        begin = end + 1;
    }
    return places;
}

std::optional<fs::path> findDataDirectory(const DataSearch& search, const EnvironmentReader& env) {
    const auto places = dataDirectoryCandidates(search, env);
    // A named directory is returned without looking for the marker, so a wrong name is not
    // silently replaced by data found elsewhere.
    if (search.explicitDir || nonEmpty(env, "BRINEMARK_DATA_DIR")) return places.front();
    for (const fs::path& place : places) {
        std::error_code error;
        // With the error_code overload, a place that is missing or cannot be read counts as not
        // holding the data, instead of throwing and ending the search.
        if (fs::is_regular_file(place / kDataMarker, error)) return place;
    }
    return std::nullopt;
}

}  // namespace bm
