// brinemark_check_deviations SOURCE_ROOT: lists every deliberate deviation of docs/FAITHFUL.md
// whose marker is missing from the code or from the tests, and every marker that names no item
// there, and fails when there is one.
#include <cstdio>

#include "layering/deviations.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: brinemark_check_deviations SOURCE_ROOT\n", stderr);
        return 2;
    }
    const auto findings = bm::deviations::check(argv[1]);
    for (const auto& f : findings) std::printf("%s\n", bm::deviations::describe(f).c_str());
    if (!findings.empty())
        std::printf("%zu %s: the deviations, their code and their tests are out of step\n", findings.size(),
                    findings.size() == 1 ? "finding" : "findings");
    return findings.empty() ? 0 : 1;
}
