#include "layering/layering.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace bm::layering {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 12> kFolders = {"platform", "game",  "ports", "combat",
                                                       "events",   "host",  "apps",  "assets",
                                                       "dist",     "tests", "bench", "tools"};
constexpr std::array<std::string_view, 4> kGameFolders = {"game", "ports", "combat", "events"};
// The operating system's headers, beside <sys/...> and <arpa/...>, <net...>.
constexpr std::array<std::string_view, 16> kSystemHeaders = {
    "unistd.h", "fcntl.h", "pwd.h",    "grp.h",   "dirent.h", "termios.h", "poll.h",   "pthread.h",
    "dlfcn.h",  "spawn.h", "signal.h", "sched.h", "syslog.h", "glob.h",    "libgen.h", "semaphore.h"};
constexpr std::array<std::string_view, 3> kHostOnlyStandardHeaders = {"chrono", "thread", "fstream"};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

template <size_t N>
bool among(std::string_view value, const std::array<std::string_view, N>& values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

struct Include {
    bool angled = false;
    std::string path;
};

// The include of a line, if it is one: `#  include "x"` or `#include <x>`.
bool parseInclude(const std::string& line, Include& include) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return false;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return false;
    const char close = line[i] == '"' ? '"' : '>';
    const size_t end = line.find(close, i + 1);
    if (end == std::string::npos) return false;
    include.angled = close == '>';
    include.path = line.substr(i + 1, end - i - 1);
    return true;
}

// The first component of a path relative to the source root: the project folder it lies in, or
// nothing when the path leaves the root.
std::string firstFolder(const fs::path& relative) {
    const std::string text = relative.lexically_normal().generic_string();
    if (text.empty() || startsWith(text, "..")) return {};
    return text.substr(0, text.find('/'));
}

// What an include names in the project: it is looked up beside the including file and from the
// source root (the project's include folder), whatever its brackets, as the compiler may find it
// either way. A file found there decides; for one not (yet) there, an include that climbs with
// `..` lies beside the file, one whose first component is a project folder lies in that folder,
// and any other quoted include lies beside the file; any other angled one is a library's.
struct Target {
    bool project = false;
    std::string folder;  // empty for a project include that leaves the source root
};

Target targetOf(const fs::path& root, const std::string& file, const Include& include) {
    const fs::path path(include.path);
    const fs::path beside = (fs::path(file).parent_path() / path).lexically_normal();
    const fs::path fromRoot = path.lexically_normal();
    std::error_code error;
    if (!startsWith(beside.generic_string(), "..") && fs::is_regular_file(root / beside, error))
        return {true, firstFolder(beside)};
    if (!startsWith(fromRoot.generic_string(), "..") && fs::is_regular_file(root / fromRoot, error))
        return {true, firstFolder(fromRoot)};
    const bool climbs =
        std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
    if (climbs) return {true, firstFolder(beside)};
    if (include.path.find('/') != std::string::npos && among(firstFolder(fromRoot), kFolders))
        return {true, firstFolder(fromRoot)};
    if (!include.angled) return {true, firstFolder(beside)};
    return {};
}

bool isSdl(const Include& include) {
    return startsWith(include.path, "SDL") || startsWith(include.path, "SDL2/");
}

bool isSystemHeader(const Include& include) {
    if (!include.angled) return false;
    const std::string& p = include.path;
    return startsWith(p, "sys/") || startsWith(p, "arpa/") || startsWith(p, "netinet/") ||
           among(p, kSystemHeaders) || among(p, kHostOnlyStandardHeaders);
}

// The rule the include breaks in this file, or nothing.
std::string brokenRule(const fs::path& root, const std::string& file, const Include& include) {
    const std::string folder = file.substr(0, file.find('/'));
    const bool game = among(folder, kGameFolders);
    const Target target = targetOf(root, file, include);
    if (folder == "platform" && target.project && target.folder != "platform")
        return "the platform includes nothing outside platform/";
    if (game && target.project && (target.folder == "host" || target.folder == "apps"))
        return "the game includes nothing of host/ or apps/";
    const bool sdlAllowed = startsWith(file, "host/sdl_") || startsWith(file, "tests/window/") ||
                            startsWith(file, "bench/window/");
    if (isSdl(include) && !sdlAllowed) return "only the window host, its tests and benchmarks include SDL";
    const bool belowTheHosts = (folder == "platform" && !startsWith(file, "platform/fontgen/")) || game;
    if (belowTheHosts && isSystemHeader(include))
        return "below the hosts no operating-system header, <chrono>, <thread> or <fstream>";
    return {};
}

}  // namespace

std::vector<Violation> check(const fs::path& root) {
    std::vector<Violation> found;
    std::vector<fs::path> files;
    for (const std::string_view folder : kFolders) {
        const fs::path dir = root / folder;
        std::error_code error;
        if (!fs::is_directory(dir, error)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const fs::path& p = entry.path();
            if (entry.is_regular_file() && (p.extension() == ".cpp" || p.extension() == ".h"))
                files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        const std::string file = path.lexically_relative(root).generic_string();
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            Include include;
            if (!parseInclude(line, include)) continue;
            if (std::string rule = brokenRule(root, file, include); !rule.empty()) {
                const char open = include.angled ? '<' : '"';
                const char close = include.angled ? '>' : '"';
                found.push_back({file, number, open + include.path + close, std::move(rule)});
            }
        }
    }
    return found;
}

std::string describe(const Violation& v) {
    return v.file + ":" + std::to_string(v.line) + ": #include " + v.include + ": " + v.rule;
}

}  // namespace bm::layering
