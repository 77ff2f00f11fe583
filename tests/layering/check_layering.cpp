// brinemark_check_layering SOURCE_ROOT: lists every include that breaks the layering and fails
// when there is one.
#include <cstdio>

#include "layering/layering.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: brinemark_check_layering SOURCE_ROOT\n", stderr);
        return 2;
    }
    const auto violations = bm::layering::check(argv[1]);
    for (const auto& v : violations) std::printf("%s\n", bm::layering::describe(v).c_str());
    if (!violations.empty()) std::printf("%zu includes break the layering\n", violations.size());
    return violations.empty() ? 0 : 1;
}
