#include "layering/layering.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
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

// The files under the root's folders whose names pass `wanted`, in order. The web test's npm
// packages (node_modules) are not the project's.
template <typename Folders, typename Wanted>
std::vector<fs::path> filesUnder(const fs::path& root, const Folders& folders, Wanted wanted) {
    std::vector<fs::path> files;
    for (const std::string_view folder : folders) {
        const fs::path dir = root / folder;
        std::error_code error;
        if (!fs::is_directory(dir, error)) continue;
        for (auto entry = fs::recursive_directory_iterator(dir); entry != fs::recursive_directory_iterator();
             ++entry) {
            if (entry->is_directory() && entry->path().filename() == "node_modules") {
                entry.disable_recursion_pending();
                continue;
            }
            if (entry->is_regular_file() && wanted(entry->path())) files.push_back(entry->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The folders whose sources a build must name.
constexpr std::array<std::string_view, 11> kBuiltFolders = {
    "platform", "game", "ports", "combat", "events", "host", "apps", "assets", "dist", "tests", "bench"};

// The sources one CMakeLists.txt names, relative to the root. A name is taken relative to the
// file's folder, or to the root or that folder through ${PROJECT_SOURCE_DIR}, ${CMAKE_SOURCE_DIR}
// or ${CMAKE_CURRENT_SOURCE_DIR}; one made of other variables is a generated source and left out.
// brinemark_test_folder(folder SOURCES ...) names the sources of tests/<folder>/. Every branch
// counts (the web host's sources are named only where the build is Emscripten's); comments do not.
void namedBy(const fs::path& root, const fs::path& cmakeFile, std::set<std::string>& named) {
    const fs::path folder = cmakeFile.parent_path().lexically_relative(root);
    std::ifstream in(cmakeFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;  // of the command being read, its name first
    int depth = 0;
    std::string word;
    bool quoted = false;
    const auto endWord = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    const auto endCommand = [&] {
        if (words.empty()) return;
        fs::path base = folder;
        size_t first = 1;
        if (words[0] == "brinemark_test_folder" && words.size() > 1) {
            base /= words[1];
            first = 2;
        }
        for (size_t i = first; i < words.size(); ++i) {
            std::string name = words[i];
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".cpp") != 0) continue;
            fs::path path;
            if (startsWith(name, "${PROJECT_SOURCE_DIR}/") || startsWith(name, "${CMAKE_SOURCE_DIR}/"))
                path = name.substr(name.find('/') + 1);
            else if (startsWith(name, "${CMAKE_CURRENT_SOURCE_DIR}/"))
                path = folder / name.substr(name.find('/') + 1);
            else
                path = base / name;
            if (path.generic_string().find('$') == std::string::npos && !path.is_absolute())
                named.insert(path.lexically_normal().generic_string());
        }
        words.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
                endWord();
            } else if (c == '\\' && i + 1 < text.size()) {
                word += text[++i];
            } else {
                word += c;
            }
        } else if (c == '#') {
            endWord();
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (c == '"') {
            endWord();
            quoted = true;
        } else if (c == '(') {
            endWord();
            if (depth++ == 0 && words.size() > 1) words.erase(words.begin(), words.end() - 1);
        } else if (c == ')') {
            endWord();
            if (depth > 0 && --depth == 0) endCommand();
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            endWord();
        } else {
            word += c;
        }
    }
    endWord();
    endCommand();
}

}  // namespace

std::vector<std::string> unlistedSources(const fs::path& root) {
    std::vector<fs::path> cmakeFiles = {root / "CMakeLists.txt"};
    for (const fs::path& p :
         filesUnder(root, kBuiltFolders, [](const fs::path& f) { return f.filename() == "CMakeLists.txt"; }))
        cmakeFiles.push_back(p);
    std::set<std::string> named;
    for (const fs::path& cmakeFile : cmakeFiles) {
        std::error_code error;
        if (fs::is_regular_file(cmakeFile, error)) namedBy(root, cmakeFile, named);
    }
    std::vector<std::string> unlisted;
    for (const fs::path& p :
         filesUnder(root, kBuiltFolders, [](const fs::path& f) { return f.extension() == ".cpp"; })) {
        std::string file = p.lexically_relative(root).generic_string();
        if (named.count(file) == 0) unlisted.push_back(std::move(file));
    }
    return unlisted;
}

std::vector<Violation> check(const fs::path& root) {
    std::vector<Violation> found;
    const std::vector<fs::path> files = filesUnder(
        root, kFolders, [](const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; });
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
