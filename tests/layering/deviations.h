// The deliberate deviations kept in step with their code and their tests. Every item of the
// "Deliberate deviations" section of docs/FAITHFUL.md starts with its marker, `deviation: <name>`
// (a name of lower-case words joined by hyphens); the same marker stands in a comment at every place
// of the code that makes the deviation (platform/ game/ ports/ combat/ events/ play/ voyage/ host/
// apps/) and at every test that holds it (tests/: a comment of a test source, a `#` line of a
// golden scenario).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bm::deviations {

struct Finding {
    std::string file;  // relative to the source root
    int line = 0;
    std::string message;
};

// What breaks the rule: an item without its marker, two items of one name, a marker of an item
// found nowhere in the code or in no test, a marker in the code, a test or elsewhere in
// FAITHFUL.md that names no item, a marker whose name is not lower-case words and hyphens, and
// FAITHFUL.md or its section missing.
std::vector<Finding> check(const std::filesystem::path& root);

// "file:line: message".
std::string describe(const Finding& finding);

}  // namespace bm::deviations
