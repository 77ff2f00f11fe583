// Which source folder may include what. The layers, from the bottom: the emulated PC (platform/),
// the game (game/ ports/ combat/ events/), the hosts (host/), the programs (apps/).
//
// - platform/ includes nothing of the project outside itself;
// - the game includes nothing of host/ or apps/;
// - only the window host (host/sdl_*), its tests (tests/window/) and its benchmarks (bench/window/)
//   include SDL;
// - below the hosts (platform/ and the game) nothing includes the operating system's headers
//   (<unistd.h>, <fcntl.h>, <sys/...>, ...), <chrono>, <thread> or <fstream>: time, files and
//   threads are the host's. platform/fontgen/, a tool the build runs to make the font, reads its
//   font file itself and is left out of this rule.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bm::layering {

struct Violation {
    std::string file;  // relative to the source root
    int line = 0;
    std::string include;  // as written, with its quotes or angle brackets
    std::string rule;
};

// The includes of every .cpp and .h under the source root's folders that break a rule.
std::vector<Violation> check(const std::filesystem::path& root);

// The .cpp files under platform/ game/ ports/ combat/ events/ host/ apps/ assets/ dist/ tests/ and
// bench/ that no CMakeLists.txt names: a source nobody lists is silently never built.
std::vector<std::string> unlistedSources(const std::filesystem::path& root);

// One line per violation: "file:line: #include <x>: rule".
std::string describe(const Violation& violation);

}  // namespace bm::layering
