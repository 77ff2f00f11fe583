// brinemark_check_layering SOURCE_ROOT: lists every include that breaks a rule of the layering (one
// line for each rule it breaks) and fails when there is one.
// brinemark_check_layering --listed SOURCE_ROOT: lists every source no CMakeLists.txt names, so
// that nothing builds it, and fails when there is one.
#include <cstdio>
#include <cstring>

#include "layering/layering.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--listed") == 0) {
        const auto unlisted = bm::layering::unlistedSources(argv[2]);
        for (const auto& file : unlisted)
            std::printf("%s: named by no CMakeLists.txt, so never built\n", file.c_str());
        if (!unlisted.empty()) std::printf("%zu sources are named by no CMakeLists.txt\n", unlisted.size());
        return unlisted.empty() ? 0 : 1;
    }
    if (argc != 2) {
        std::fputs("usage: brinemark_check_layering [--listed] SOURCE_ROOT\n", stderr);
        return 2;
    }
    const auto violations = bm::layering::check(argv[1]);
    for (const auto& v : violations) std::printf("%s\n", bm::layering::describe(v).c_str());
    if (!violations.empty())
        std::printf("%zu %s of the layering's rules\n", violations.size(),
                    violations.size() == 1 ? "breach" : "breaches");
    return violations.empty() ? 0 : 1;
}
