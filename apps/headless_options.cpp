/*
 * Turns the runner's command-line words into a ParsedOptions and leaves printing and exiting to
 * the caller: a bad word or a request for help comes back as a value. parseRunnerOptions walks the
 * words once and hands each option to applyOption, with a callback that fetches the word after it
 * when the option takes a value. Rules about a single value are checked in applyOption, rules
 * between options in parseRunnerOptions. A key script's file is read only through the function
 * passed in.
 */
#include "apps/headless_options.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace bm {

const char* const kRunnerUsage =
    "usage: brinemark-headless [--dir DIR] [--clock HH:MM:SS] [--model HEX]\n"
    "                          [--keys SCRIPT | --keys-file FILE | --voyage LOG]\n"
    "                          [--screen] [--state] [--png FILE] [--sound-log FILE]\n"
    "                          [--write-voyage LOG] [--record-out FILE] [--route FILE]\n";

namespace {

// The length is tested first, so every index used below exists.
bool validClock(const std::string& t) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
    for (const size_t i : std::array<size_t, 6>{0, 1, 3, 4, 6, 7})
        if (t[i] < '0' || t[i] > '9') return false;
    // With digits assured, the tens alone bound minutes and seconds: 23:59:59 passes, while
    // 24:00:00 makes 2 * 10 + 4 = 24 and is refused.
    return (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6' && t[6] < '6';
}

// One word and, for the options that take one, its value; a problem when the word is bad.
std::optional<std::string> applyOption(const std::string& arg,
                                       const std::function<std::optional<std::string>()>& value,
                                       const ReadKeysFile& readKeysFile, ParsedOptions& parsed) {
    RunnerOptions& o = parsed.options;
    auto needsValue = [&]() { return arg + " needs a value"; };
    if (arg == "--screen") {
        o.screen = true;
    } else if (arg == "--state") {
        o.state = true;
    } else if (arg == "--help" || arg == "-h") {
        parsed.help = true;
    } else if (arg == "--dir" || arg == "--clock" || arg == "--model" || arg == "--keys" ||
               arg == "--keys-file" || arg == "--png" || arg == "--sound-log" || arg == "--voyage" ||
               arg == "--write-voyage" || arg == "--record-out" || arg == "--route") {
        // Called once only, since each call moves the caller's index on. The next word is taken
        // whatever it looks like, even if it starts with dashes.
        const std::optional<std::string> v = value();
        if (!v) return needsValue();
        if (arg == "--dir") {
            o.dir = *v;
        } else if (arg == "--clock") {
            o.clock = *v;
            if (!validClock(o.clock)) return std::string("--clock wants HH:MM:SS");
        } else if (arg == "--model") {
            char* end = nullptr;
            const unsigned long model = std::strtoul(v->c_str(), &end, 16);
            // An empty value leaves `end` at the terminator just as a good one does, so it needs
            // its own test. "FG" stops at the G, and "100" is 256, over a byte.
            if (v->empty() || *end != '\0' || model > 0xFF)
                return std::string("--model wants a hexadecimal byte");
            o.model = static_cast<uint8_t>(model);
        } else if (arg == "--keys") {
            o.keys = *v;
        } else if (arg == "--keys-file") {
            // This message stands if the reader fails without setting its own.
            std::string problem = "cannot read " + *v;
            const std::optional<std::string> text = readKeysFile(*v, problem);
            if (!text) return problem;
            o.keys = *text;
            // The line end an editor leaves after the script is not a key.
            if (!o.keys.empty() && o.keys.back() == '\n') o.keys.pop_back();
            // Tested after the line feed is gone, so a CR LF pair goes whole. Only one line end is
            // dropped: two line feeds leave one in the script.
            if (!o.keys.empty() && o.keys.back() == '\r') o.keys.pop_back();
        } else if (arg == "--voyage") {
            o.voyage = *v;
        } else if (arg == "--write-voyage") {
            o.writeVoyage = *v;
        } else if (arg == "--record-out") {
            o.recordOut = *v;
        } else if (arg == "--route") {
            o.route = *v;
        } else if (arg == "--png") {
            o.png = *v;
        } else {
            // Only --sound-log gets here, so a new name in the list above needs its own branch or
            // its value would land in soundLog.
            o.soundLog = *v;
        }
    } else {
        return "unknown option " + arg;
    }
    return std::nullopt;
}

}  // namespace

// The --route check waits until all words are read, so --route may come before --voyage.
ParsedOptions parseRunnerOptions(const std::vector<std::string>& args, const ReadKeysFile& readKeysFile) {
    ParsedOptions parsed;
    std::string script;  // the option that gave the keys, if one did
    // The first problem or help ends the walk: words after --help are not checked, but a bad word
    // before it is reported.
    for (size_t i = 0; i < args.size() && !parsed.help && !parsed.problem; ++i) {
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            // Moving `i` keeps the loop from reading the value as an option.
            return args[++i];
        };
        const std::string& arg = args[i];
        // The keys come from one place only: a second script would silently replace the first.
        if (arg == "--keys" || arg == "--keys-file" || arg == "--voyage") {
            if (!script.empty()) {
                std::string problem = arg;
                if (script == arg) {
                    problem += " is given twice";
                } else {
                    problem += " and ";
                    problem += script;
                    problem += " are alternatives: give one";
                }
                parsed.problem = std::move(problem);
                break;
            }
            script = arg;
        }
        parsed.problem = applyOption(arg, value, readKeysFile, parsed);
    }
    // The route is the one a voyage log sailed: a key script's game has no log to play again.
    if (!parsed.help && !parsed.problem && parsed.options.route && !parsed.options.voyage)
        parsed.problem = "--route needs --voyage";
    return parsed;
}

}  // namespace bm
