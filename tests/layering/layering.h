// Which source folder may include what: the rules of docs/HACKING.md ("The layers and what each
// may include"), each one row of rules(), its text word for word the message of an include that
// breaks it. The layers, from the bottom: the emulated PC (platform/); the game (game/, and ports/
// combat/ events/ on it) with the play loop over it (play/); the voyage logs (voyage/); the hosts
// (host/, one library a folder); the programs (apps/). Below the hosts nothing includes what
// reaches the real machine, and SDL is included only where the CMakeLists.txt files link SDL2.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bm::layering {

// The project's source folders, the ones the checks read.
inline constexpr std::array<std::string_view, 15> kSourceFolders = {
    "platform", "game", "ports",  "combat", "events", "play",  "voyage", "host",
    "album",    "apps", "assets", "dist",   "tests",  "bench", "tools"};

// One rule: where it holds, and what it forbids there. A place is a folder ("host/web/") or a file
// ("game/data_files.h"), relative to the source root; a library header's pattern is its name as
// written between the angle brackets, or the start of it followed by '*' ("sys/*").
struct Rule {
    enum class Kind {
        OnlyProject,   // every include of the project lies in one of `places` (or the own folder)
        NeverProject,  // no include of the project lies in one of `places`
        NeverLibrary,  // no include of a library (a header not in the project) matches `places`
    };
    std::string_view name;                // a short handle, for the tests
    std::string_view text;                // as docs/HACKING.md states it, without its backquotes
    std::vector<std::string_view> files;  // the places whose files it holds for
    Kind kind = Kind::OnlyProject;
    std::vector<std::string_view> places;
    bool ownFolder = false;  // OnlyProject: the including file's own top folder is allowed too
    bool sdlExempt = false;  // NeverLibrary: a file built into a target that links SDL2 is exempt
};

// The table of the rules, in the order docs/HACKING.md gives them.
const std::vector<Rule>& rules();

struct Violation {
    std::string file;  // relative to the source root
    int line = 0;
    std::string include;  // as written, with its quotes or angle brackets
    std::string rule;     // the text of the row it breaks
};

// The includes of every .cpp and .h under the source root's folders that break a rule, one
// violation for each rule an include breaks.
std::vector<Violation> check(const std::filesystem::path& root);

// The .cpp files under the source folders that no CMakeLists.txt names: a source nobody lists is
// silently never built.
std::vector<std::string> unlistedSources(const std::filesystem::path& root);

// One line per violation: "file:line: #include <x>: rule".
std::string describe(const Violation& violation);

}  // namespace bm::layering
