// The runner's command line from any bytes, the words separated by zero bytes; a --keys-file names
// a file of a small fixed set or one that cannot be read. The parser must take or refuse every
// line without a fault, and what it takes must be what the runner can run.
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/headless_options.h"
#include "fuzz_game.h"
#include "host/key_script/key_script.h"

namespace {

std::optional<std::string> readKeysFile(const std::string& name, std::string& problem) {
    if (name == "keys.txt") return std::string("{Enter}0{Enter}Tom{Enter}{Enter}6\r\n");
    if (name == "empty") return std::string();
    if (name == "directory") problem = "--keys-file directory is not a file";
    return std::nullopt;
}

// Two digits at `at`, at most `top`.
bool field(const std::string& t, size_t at, const char* top) {
    return std::isdigit(static_cast<unsigned char>(t[at])) &&
           std::isdigit(static_cast<unsigned char>(t[at + 1])) && t.compare(at, 2, top) <= 0;
}

bool validClock(const std::string& t) {
    return t.size() == 8 && t[2] == ':' && t[5] == ':' && field(t, 0, "23") && field(t, 3, "59") &&
           field(t, 6, "59");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace bm;
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    const ParsedOptions parsed = parseRunnerOptions(words, readKeysFile);
    if (parsed.problem || parsed.help) return 0;
    const RunnerOptions& o = parsed.options;
    fuzz::require(validClock(o.clock), "a clock was taken that is no time of day");
    fuzz::require(!o.route || o.voyage, "a --route was taken without a voyage to chart");
    try {
        (void)parseKeyScript(o.keys);
    } catch (const std::invalid_argument&) {
        // The runner refuses the script with exit status 2, as it does a bad option.
    }
    return 0;
}
