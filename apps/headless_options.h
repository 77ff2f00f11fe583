// The command line of brinemark-headless: what it asks for, or why it cannot be run. The parser
// prints nothing and never exits; the runner's main does both, so that the parser can be tried on
// any words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bm {

struct RunnerOptions {
    std::filesystem::path dir = ".";
    std::string clock = "00:00:00";
    uint8_t model = 0xFF;
    std::string keys;
    bool screen = false;
    bool state = false;
    std::optional<std::string> png;
    std::optional<std::string> soundLog;
    std::optional<std::string> voyage;       // a voyage log played in place of a key script
    std::optional<std::string> writeVoyage;  // the log of this run
    std::optional<std::string> recordOut;    // the record file as the game left it
    std::optional<std::string> route;        // the chart of the route a --voyage sailed, as a PNG
};

struct ParsedOptions {
    RunnerOptions options;
    bool help = false;                   // --help: print the usage and exit 0
    std::optional<std::string> problem;  // a bad option: print it with the usage and exit 2
};

// The contents of the file a --keys-file names; nothing when it cannot be read, with `problem`
// saying why.
using ReadKeysFile = std::function<std::optional<std::string>(const std::string& name, std::string& problem)>;

// The words after the program's name, in order; the first bad one (or --help) ends the parse.
ParsedOptions parseRunnerOptions(const std::vector<std::string>& args, const ReadKeysFile& readKeysFile);

// The usage text, printed after a problem and for --help.
extern const char* const kRunnerUsage;

}  // namespace bm
