// brinemark_check_docs keys SOURCE_ROOT [--write]: docs/keys.txt against its copies (the README,
// docs/window.md, the manual page, the web page's legend); fails when one differs. With --write,
// the copies are made afresh from docs/keys.txt.
// brinemark_check_docs manual PAGE PROGRAM: the manual page against what `PROGRAM --help` prints
// and the game's data files; fails when it leaves out or invents an option, or leaves out a file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "docs/docs_check.h"
#include "game/data_files.h"

namespace {

int report(const std::vector<bm::docs::Finding>& findings, const char* what) {
    for (const auto& finding : findings) std::printf("%s\n", bm::docs::describe(finding).c_str());
    if (!findings.empty()) std::printf("%zu %s\n", findings.size(), what);
    return findings.empty() ? 0 : 1;
}

// What a program prints for --help; nothing when it does not run or fails.
bool programUsage(const std::string& program, std::string& usage) {
    std::string command = "'";
    for (const char c : program) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "' --help";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) usage.append(buffer, got);
    return pclose(pipe) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "keys") == 0) {
        const bool write = argc == 4 && std::strcmp(argv[3], "--write") == 0;
        if (argc == 4 && !write) {
            std::fputs("usage: brinemark_check_docs keys SOURCE_ROOT [--write]\n", stderr);
            return 2;
        }
        if (write) {
            // What was made afresh, then whatever is still wrong (docs/keys.txt itself, a file
            // without a copy's markers).
            for (const auto& finding : bm::docs::checkKeys(argv[2], true))
                std::printf("put right: %s\n", bm::docs::describe(finding).c_str());
        }
        return report(bm::docs::checkKeys(argv[2], false), "differences from docs/keys.txt");
    }
    if (argc == 4 && std::strcmp(argv[1], "manual") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "brinemark_check_docs: cannot read %s\n", argv[2]);
            return 2;
        }
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string usage;
        if (!programUsage(argv[3], usage)) {
            std::fprintf(stderr, "brinemark_check_docs: %s --help failed\n", argv[3]);
            return 2;
        }
        const std::vector<std::string> dataFiles(bm::kDataFiles.begin(), bm::kDataFiles.end());
        return report(bm::docs::checkManualPage(argv[2], page, usage, dataFiles),
                      "faults in the manual page");
    }
    std::fputs(
        "usage: brinemark_check_docs keys SOURCE_ROOT [--write]\n"
        "       brinemark_check_docs manual PAGE PROGRAM\n",
        stderr);
    return 2;
}
