#include "layering/layering.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace bm::layering {

namespace fs = std::filesystem;

namespace {

using Kind = Rule::Kind;

// The operating system's headers: POSIX's and the C library's own beside the standard ones.
std::vector<std::string_view> systemHeaders() {
    return {"sys/*",    "arpa/*",    "netinet/*", "unistd.h",  "fcntl.h",    "pwd.h",   "grp.h",
            "dirent.h", "termios.h", "poll.h",    "pthread.h", "dlfcn.h",    "spawn.h", "signal.h",
            "sched.h",  "syslog.h",  "glob.h",    "libgen.h",  "semaphore.h"};
}

// The places and headers of the table. `with` joins lists of them.
std::vector<std::string_view> with(std::vector<std::string_view> list,
                                   const std::vector<std::string_view>& more) {
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

const std::vector<std::string_view> kBelowTheHosts = {"platform/", "game/",   "ports/",
                                                      "combat/",   "events/", "play/"};
const std::vector<std::string_view> kGameFolders = {"game/", "ports/", "combat/", "events/"};

}  // namespace

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {.name = "platform",
         .text = "platform/ includes nothing of the project outside platform/.",
         .files = {"platform/"},
         .kind = Kind::OnlyProject,
         .places = {"platform/"}},
        {.name = "game",
         .text = "game/ includes only platform/ and game/.",
         .files = {"game/"},
         .kind = Kind::OnlyProject,
         .places = {"platform/", "game/"}},
        {.name = "game folders",
         .text = "ports/, combat/ and events/ include only platform/, game/ and their own folder: never a "
                 "sibling game folder, never play/.",
         .files = {"ports/", "combat/", "events/"},
         .kind = Kind::OnlyProject,
         .places = {"platform/", "game/"},
         .ownFolder = true},
        {.name = "play",
         .text = "play/ includes only the platform, the game folders (game/, ports/, combat/, events/) and "
                 "play/.",
         .files = {"play/"},
         .kind = Kind::OnlyProject,
         .places = with({"platform/", "play/"}, kGameFolders)},
        {.name = "voyage",
         .text = "voyage/ includes only the platform and voyage/.",
         .files = {"voyage/"},
         .kind = Kind::OnlyProject,
         .places = {"platform/", "voyage/"}},
        {.name = "host",
         .text = "host/ includes only the platform and host/: never game/, ports/, combat/, events/, play/, "
                 "voyage/ or apps/.",
         .files = {"host/"},
         .kind = Kind::OnlyProject,
         .places = {"platform/", "host/"}},
        {.name = "album",
         .text = "album/ (the voyages' pictures) includes only the platform, the game folders, play/, "
                 "voyage/, host/headless/ and album/: never another host or apps/.",
         .files = {"album/"},
         .kind = Kind::OnlyProject,
         .places = with({"platform/", "play/", "voyage/", "host/headless/", "album/"}, kGameFolders)},
        {.name = "web",
         .text = "host/web/ never includes host/headless/ or host/disk/.",
         .files = {"host/web/"},
         .kind = Kind::NeverProject,
         .places = {"host/headless/", "host/disk/"}},
        {.name = "assets",
         .text = "assets/ (the generators) includes only the platform, the game's shared tables "
                 "game/data_files.h and game/chart_data.h, and assets/.",
         .files = {"assets/"},
         .kind = Kind::OnlyProject,
         .places = {"platform/", "game/data_files.h", "game/chart_data.h", "assets/"}},
        {.name = "programs",
         .text = "apps/ and dist/ (the programs and the package's tools) include anything but tests/ and "
                 "bench/.",
         .files = {"apps/", "dist/"},
         .kind = Kind::NeverProject,
         .places = {"tests/", "bench/"}},
        {.name = "tests",
         .text = "tests/ and bench/ include anything.",
         .files = {"tests/", "bench/"},
         .kind = Kind::NeverProject,
         .places = {}},
        {.name = "below the hosts",
         .text = "Below the hosts (platform/, game/, ports/, combat/, events/, play/) nothing includes an "
                 "operating-system header (<unistd.h>, <fcntl.h>, <sys/...>, ...), nor <chrono>, <thread>, "
                 "<fstream>, <filesystem>, <ctime>, <random> or <iostream>: time, files, threads, chance "
                 "and the console are the host's.",
         .files = kBelowTheHosts,
         .kind = Kind::NeverLibrary,
         .places = with(systemHeaders(), {"chrono", "thread", "fstream", "filesystem", "ctime", "time.h",
                                          "random", "iostream"})},
        {.name = "voyage files",
         .text = "voyage/ includes no operating-system header, nor <chrono>, <thread>, <random> or "
                 "<iostream>; it may include <fstream>, <filesystem> and <ctime>, since it reads and writes "
                 "its log files itself (a later change moves them behind the host).",
         .files = {"voyage/"},
         .kind = Kind::NeverLibrary,
         .places = with(systemHeaders(), {"chrono", "thread", "random", "iostream"})},
        {.name = "SDL",
         .text = "SDL (any <SDL...> header) is included only by files built into a library or program that "
                 "links SDL2, as the CMakeLists.txt files tell: the window library (host/window/), the "
                 "programs on it, and their tests and benchmarks (tests/window/, bench/window/).",
         .files = {},
         .kind = Kind::NeverLibrary,
         .places = {"SDL*"},
         .sdlExempt = true},
        {.name = "view",
         .text = "host/view/ includes no SDL, though the window uses it: the web page shares it.",
         .files = {"host/view/"},
         .kind = Kind::NeverLibrary,
         .places = {"SDL*"}},
    };
    return table;
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A place of the table: a folder (ending in '/') holds every path under it, a file only itself.
bool inPlace(std::string_view path, std::string_view place) {
    return endsWith(place, "/") ? startsWith(path, place) : path == place;
}

bool inAny(std::string_view path, const std::vector<std::string_view>& places) {
    return std::any_of(places.begin(), places.end(), [&](std::string_view p) { return inPlace(path, p); });
}

// A library header's pattern: its name, or the start of it followed by '*'.
bool matchesHeader(std::string_view header, std::string_view pattern) {
    return endsWith(pattern, "*") ? startsWith(header, pattern.substr(0, pattern.size() - 1))
                                  : header == pattern;
}

bool leavesRoot(const fs::path& relative) {
    return startsWith(relative.generic_string(), "..");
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

// What an include reaches. It is looked up beside the including file and from the source root
// (the project's include folder), whatever its brackets, as the compiler may find it either way. A
// file found there decides; for one not (yet) there, an include that climbs with `..` lies beside
// the file, one whose first component is a project folder lies in that folder, and any other quoted
// include lies beside the file; any other angled one is a library's.
struct Reached {
    bool project = false;  // a file of the project, whether it is there or not
    bool found = false;    // a file of the project that is there
    std::string path;      // relative to the source root; empty for one that leaves the root
};

Reached reachedBy(const fs::path& root, const std::string& file, const Include& include) {
    const fs::path path(include.path);
    if (path.is_absolute()) return {!include.angled, false, {}};
    const fs::path beside = (fs::path(file).parent_path() / path).lexically_normal();
    const fs::path fromRoot = path.lexically_normal();
    const std::string besidePath = leavesRoot(beside) ? std::string() : beside.generic_string();
    std::error_code error;
    if (!besidePath.empty() && fs::is_regular_file(root / beside, error)) return {true, true, besidePath};
    if (!leavesRoot(fromRoot) && fs::is_regular_file(root / fromRoot, error))
        return {true, true, fromRoot.generic_string()};
    const bool climbs =
        std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
    if (climbs) return {true, false, besidePath};
    const std::string first = fromRoot.generic_string().substr(0, fromRoot.generic_string().find('/'));
    if (include.path.find('/') != std::string::npos &&
        std::find(kSourceFolders.begin(), kSourceFolders.end(), first) != kSourceFolders.end())
        return {true, false, fromRoot.generic_string()};
    if (!include.angled) return {true, false, besidePath};
    return {};
}

// The files under the root's folders whose names pass `wanted`, in order. The web test's npm
// packages (node_modules) are not the project's.
template <typename Wanted>
std::vector<fs::path> filesUnder(const fs::path& root, Wanted wanted) {
    std::vector<fs::path> files;
    for (const std::string_view folder : kSourceFolders) {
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

// One command of a CMakeLists.txt: its name in lower case and its words, quotes taken off.
struct Command {
    std::string name;
    std::vector<std::string> words;
};

// The commands of a CMakeLists.txt, every branch of every if() among them (the web host's sources
// are named only where the build is Emscripten's); comments are not.
std::vector<Command> commandsOf(const fs::path& cmakeFile) {
    std::ifstream in(cmakeFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Command> commands;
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
        Command command;
        command.name = words[0];
        std::transform(command.name.begin(), command.name.end(), command.name.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        command.words.assign(words.begin() + 1, words.end());
        commands.push_back(std::move(command));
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
    return commands;
}

// A source a command names, relative to the root: a name is taken relative to `base` (the folder
// of its CMakeLists.txt, or the test folder brinemark_test_folder names), or to the root or the
// CMakeLists.txt's folder through ${PROJECT_SOURCE_DIR}, ${CMAKE_SOURCE_DIR} or
// ${CMAKE_CURRENT_SOURCE_DIR}. One made of other variables is a generated source: empty.
std::string sourcePath(const fs::path& folder, const fs::path& base, const std::string& name) {
    fs::path path;
    if (startsWith(name, "${PROJECT_SOURCE_DIR}/") || startsWith(name, "${CMAKE_SOURCE_DIR}/"))
        path = name.substr(name.find('/') + 1);
    else if (startsWith(name, "${CMAKE_CURRENT_SOURCE_DIR}/"))
        path = folder / name.substr(name.find('/') + 1);
    else
        path = base / name;
    if (path.generic_string().find('$') != std::string::npos || path.is_absolute()) return {};
    return path.lexically_normal().generic_string();
}

// A library or program of the build: the sources listed in it and what it links, each with whether
// it is passed on to what links the target in turn (PUBLIC, INTERFACE or no keyword) or not
// (PRIVATE).
struct Target {
    std::set<std::string> sources;
    std::vector<std::pair<std::string, bool>> links;
};

// What the CMakeLists.txt files under the root say.
struct Build {
    std::set<std::string> named;  // every .cpp any command names
    std::map<std::string, Target> targets;

    // Whether a target links SDL2, itself or through a library that passes it on.
    bool linksSdl(const std::string& name, bool passedOnOnly, std::set<std::string>& seen) const {
        const auto target = targets.find(name);
        if (target == targets.end() || !seen.insert(name).second) return false;
        return std::any_of(target->second.links.begin(), target->second.links.end(), [&](const auto& link) {
            if (passedOnOnly && !link.second) return false;
            return link.first.find("SDL2") != std::string::npos || linksSdl(link.first, true, seen);
        });
    }

    // Whether a file is built only into targets that link SDL2: a source into those that list it, a
    // header into those that list it or a source in its folder.
    bool builtWithSdl(const std::string& file) const {
        const std::string folder = fs::path(file).parent_path().generic_string();
        const bool header = endsWith(file, ".h");
        bool any = false;
        for (const auto& [name, target] : targets) {
            const bool builds =
                target.sources.count(file) > 0 ||
                (header &&
                 std::any_of(target.sources.begin(), target.sources.end(), [&](const std::string& source) {
                     return fs::path(source).parent_path().generic_string() == folder;
                 }));
            if (!builds) continue;
            std::set<std::string> seen;
            if (!linksSdl(name, false, seen)) return false;
            any = true;
        }
        return any;
    }
};

void readCommand(const fs::path& folder, const Command& command, Build& build) {
    const std::vector<std::string>& words = command.words;
    fs::path base = folder;
    size_t first = 0;
    const bool testFolder = command.name == "brinemark_test_folder" && !words.empty();
    if (testFolder) {
        base /= words[0];
        first = 1;
    }
    for (size_t i = first; i < words.size(); ++i)
        if (endsWith(words[i], ".cpp"))
            if (std::string path = sourcePath(folder, base, words[i]); !path.empty())
                build.named.insert(path);

    // The targets and what they are built of and link. Those named through variables are not read.
    if (words.empty() || (words[0].find('$') != std::string::npos && !testFolder)) return;
    const auto addSources = [&](Target& target, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (endsWith(words[i], ".cpp") || endsWith(words[i], ".h"))
                if (std::string path = sourcePath(folder, base, words[i]); !path.empty())
                    target.sources.insert(path);
    };
    if (command.name == "add_library" || command.name == "add_executable") {
        if (std::find(words.begin(), words.end(), "ALIAS") != words.end() ||
            std::find(words.begin(), words.end(), "IMPORTED") != words.end())
            return;
        addSources(build.targets[words[0]], 1, words.size());
    } else if (command.name == "target_sources") {
        addSources(build.targets[words[0]], 1, words.size());
    } else if (command.name == "target_link_libraries") {
        Target& target = build.targets[words[0]];
        bool passedOn = true;
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i];
            if (w == "PUBLIC" || w == "INTERFACE" || w == "LINK_PUBLIC" || w == "LINK_INTERFACE_LIBRARIES")
                passedOn = true;
            else if (w == "PRIVATE" || w == "LINK_PRIVATE")
                passedOn = false;
            else if (w != "debug" && w != "optimized" && w != "general")
                target.links.emplace_back(w, passedOn);
        }
    } else if (testFolder) {
        // brinemark_test_folder(folder SOURCES ... LIBRARIES ...): the program test_<folder>.
        Target& target = build.targets["test_" + words[0]];
        const auto sources = std::find(words.begin(), words.end(), "SOURCES");
        const auto libraries = std::find(words.begin(), words.end(), "LIBRARIES");
        if (sources != words.end())
            addSources(target, static_cast<size_t>(sources - words.begin()) + 1,
                       static_cast<size_t>((libraries > sources ? libraries : words.end()) - words.begin()));
        if (libraries != words.end())
            for (auto w = libraries + 1; w != words.end() && *w != "SOURCES"; ++w)
                target.links.emplace_back(*w, false);
    }
}

Build readBuild(const fs::path& root) {
    std::vector<fs::path> cmakeFiles = {root / "CMakeLists.txt"};
    for (const fs::path& p :
         filesUnder(root, [](const fs::path& f) { return f.filename() == "CMakeLists.txt"; }))
        cmakeFiles.push_back(p);
    Build build;
    for (const fs::path& cmakeFile : cmakeFiles) {
        std::error_code error;
        if (!fs::is_regular_file(cmakeFile, error)) continue;
        const fs::path folder = cmakeFile.parent_path().lexically_relative(root);
        for (const Command& command : commandsOf(cmakeFile)) readCommand(folder, command, build);
    }
    return build;
}

// Whether the include in this file breaks the rule.
bool breaks(const Rule& rule, const std::string& file, const Include& include, const Reached& reached,
            const Build& build) {
    if (!rule.files.empty() && !inAny(file, rule.files)) return false;
    switch (rule.kind) {
        case Kind::OnlyProject: {
            if (!reached.project) return false;
            if (reached.path.empty()) return true;
            const std::string own = file.substr(0, file.find('/') + 1);
            return !inAny(reached.path, rule.places) && !(rule.ownFolder && inPlace(reached.path, own));
        }
        case Kind::NeverProject:
            return reached.project && !reached.path.empty() && inAny(reached.path, rule.places);
        case Kind::NeverLibrary: {
            if (reached.found) return false;
            const bool matches = std::any_of(rule.places.begin(), rule.places.end(), [&](std::string_view p) {
                return matchesHeader(include.path, p);
            });
            return matches && !(rule.sdlExempt && build.builtWithSdl(file));
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> unlistedSources(const fs::path& root) {
    const Build build = readBuild(root);
    std::vector<std::string> unlisted;
    for (const fs::path& p : filesUnder(root, [](const fs::path& f) { return f.extension() == ".cpp"; })) {
        std::string file = p.lexically_relative(root).generic_string();
        if (build.named.count(file) == 0) unlisted.push_back(std::move(file));
    }
    return unlisted;
}

std::vector<Violation> check(const fs::path& root) {
    const Build build = readBuild(root);
    std::vector<Violation> found;
    const std::vector<fs::path> files =
        filesUnder(root, [](const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; });
    for (const fs::path& path : files) {
        const std::string file = path.lexically_relative(root).generic_string();
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            Include include;
            if (!parseInclude(line, include)) continue;
            const Reached reached = reachedBy(root, file, include);
            for (const Rule& rule : rules()) {
                if (!breaks(rule, file, include, reached, build)) continue;
                const char open = include.angled ? '<' : '"';
                const char close = include.angled ? '>' : '"';
                found.push_back({file, number, open + include.path + close, std::string(rule.text)});
            }
        }
    }
    return found;
}

std::string describe(const Violation& v) {
    return v.file + ":" + std::to_string(v.line) + ": #include " + v.include + ": " + v.rule;
}

}  // namespace bm::layering
