// brinemark: the game in its window. The options change how the game is shown and heard, never
// how it plays.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "game/game.h"
#include "host/window/window_host.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"

namespace {

using namespace bm;

constexpr const char* kUsage =
    "usage: brinemark [--fullscreen | --window] [--scale sharp|pixel|square] [--mute] [--volume N]\n"
    "                 [--tone speaker|raw] [--data-dir DIR] [--replay LOG | --resume]\n"
    "\n"
    "  --fullscreen      start on the whole screen (Alt+Enter or F11 switches)\n"
    "  --window          start in a window (the default)\n"
    "  --scale MODE      sharp: the true 4:3 shape, smoothly scaled (the default)\n"
    "                    pixel: whole-number pixel sizes close to 4:3\n"
    "                    square: square pixels at a whole-number scale\n"
    "  --mute            start with the sound off (Alt+M switches)\n"
    "  --volume N        the volume, 0 to 100 (Alt+Up and Alt+Down change it)\n"
    "  --tone TONE       speaker: as a PC's small loudspeaker sounds (the default)\n"
    "                    raw: the bare square wave (Alt+T switches)\n"
    "  --data-dir DIR    read the game's data files from DIR\n"
    "  --replay LOG      watch a voyage again: + and - change the speed, Space pauses,\n"
    "                    Enter takes the helm\n"
    "  --resume          continue the last unfinished voyage where it was\n"
    "  -h, --help        show this help\n"
    "  -V, --version     show the version\n"
    "A value may also follow its option after '=': --scale=pixel.\n"
    "\n"
    "In the game: Pause (or Alt+P) pauses, F12 saves a screenshot into the pictures folder,\n"
    "Alt+C copies the screen's text, Alt+S changes the scale.\n"
    "The settings are kept in $XDG_CONFIG_HOME/brinemark/settings.ini (~/.config/brinemark);\n"
    "the options above win over them for the game they start. The record is kept in\n"
    "$XDG_DATA_HOME/brinemark (~/.local/share/brinemark), the logs of the voyages in its voyages/.\n";

// The options given: each wins over the settings file for this game.
struct Chosen {
    std::optional<bool> fullscreen;
    std::optional<bool> muted;
    std::optional<ScaleMode> scale;
    std::optional<int> volume;
    std::optional<SpeakerTone> tone;
};

struct Parsed {
    SdlOptions options;
    Chosen chosen;
    std::optional<std::string> replay;  // --replay LOG
    bool resume = false;
    std::optional<int> exitNow;  // --help, --version or a mistake
};

Parsed parseOptions(int argc, char** argv) {
    Parsed parsed;
    auto fail = [&](const std::string& problem) {
        std::fprintf(stderr, "brinemark: %s\n%s", problem.c_str(), kUsage);
        parsed.exitNow = 2;
        return parsed;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // "--option=value" is "--option value".
        std::optional<std::string> attached;
        if (const size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = arg.substr(equals + 1);
            arg.erase(equals);
        }
        const bool takesValue = arg == "--scale" || arg == "--data-dir" || arg == "--replay" ||
                                arg == "--volume" || arg == "--tone";
        if (attached && !takesValue) return fail(arg + " takes no value");
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            parsed.exitNow = 0;
            return parsed;
        }
        if (arg == "--version" || arg == "-V") {
            std::printf("brinemark %s\n", BRINEMARK_VERSION);
            parsed.exitNow = 0;
            return parsed;
        }
        if (arg == "--fullscreen") {
            parsed.chosen.fullscreen = true;
        } else if (arg == "--window") {
            parsed.chosen.fullscreen = false;
        } else if (arg == "--mute") {
            parsed.chosen.muted = true;
        } else if (arg == "--resume") {
            parsed.resume = true;
        } else if (takesValue) {
            if (!attached && i + 1 >= argc) return fail(arg + " needs a value");
            const std::string value = attached ? *attached : argv[++i];
            if (value.empty()) return fail(arg + " needs a value");
            if (arg == "--data-dir") {
                parsed.options.dataDir = value;
            } else if (arg == "--replay") {
                parsed.replay = value;
            } else if (arg == "--volume") {
                std::vector<std::string> problems;
                const WindowSettings read = parseSettings("volume = " + value, "", problems);
                if (!problems.empty()) return fail("--volume is a whole number from 0 to 100, not " + value);
                parsed.chosen.volume = read.volume;
            } else if (arg == "--tone") {
                if (!(parsed.chosen.tone = parseTone(value)))
                    return fail("--tone is speaker or raw, not " + value);
            } else if (const auto mode = parseScaleMode(value)) {
                parsed.chosen.scale = *mode;
            } else {
                return fail("--scale is sharp, pixel or square, not " + value);
            }
        } else {
            return fail("unknown option " + arg);
        }
    }
    if (parsed.replay && parsed.resume) return fail("--replay and --resume do not go together");
    return parsed;
}

std::filesystem::path voyagesDirectory() {
    return playerDirectory(processEnvironment()) / "voyages";
}

// The voyage to watch or continue; nothing (with the reason said) when there is none to play.
std::optional<Voyage> loadVoyage(const Parsed& parsed) {
    std::vector<std::filesystem::path> candidates;
    if (parsed.replay) {
        candidates.emplace_back(*parsed.replay);
    } else {
        candidates = voyageFiles(voyagesDirectory());
        if (candidates.empty()) {
            std::fprintf(stderr, "brinemark: no voyage to continue (no log in %s)\n",
                         voyagesDirectory().c_str());
            return std::nullopt;
        }
    }
    // The newest log first: a finished voyage cannot be continued, an older one may be.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        auto read = readVoyageFile(*it);
        if (const auto* error = std::get_if<VoyageError>(&read)) {
            std::fprintf(stderr, "brinemark: %s\n", error->message.c_str());
            return std::nullopt;
        }
        Voyage voyage = std::move(std::get<Voyage>(read));
        if (parsed.resume && voyage.end == VoyageEnd::Over) continue;
        if (parsed.resume) std::printf("brinemark: continuing the voyage of %s\n", it->c_str());
        return voyage;
    }
    std::fprintf(stderr, "brinemark: no unfinished voyage to continue in %s\n", voyagesDirectory().c_str());
    return std::nullopt;
}

std::tm localNow() {
    const std::time_t clock = std::time(nullptr);
    std::tm when{};
    localtime_r(&clock, &when);
    return when;
}

// The old machine stopped with the error's message at the cursor; here it waits for a key first,
// so that the player can read it. Where SDL shows nothing (its dummy or offscreen driver) no key
// can come: the program ends at once.
int showPlatformError(Machine& machine, SdlHost& host, const PlatformError& error) {
    std::fprintf(stderr, "brinemark: %s\n", error.message.c_str());
    if (!error.detail.empty()) std::fprintf(stderr, "brinemark: %s\n", error.detail.c_str());
    try {
        machine.display().printText(error.message, true);
        machine.present();
        if (!host.invisible()) host.waitForAnyKey();
    } catch (const HostStop&) {
    }
    return 1;
}

// The command that starts this program again from where it was started: the path it was started
// by (build/brinemark), or its name when it was found on the PATH; quoted for the shell when it
// needs to be.
std::string thisCommand(const char* argv0) {
    std::string path = argv0 != nullptr && std::strchr(argv0, '/') != nullptr ? argv0 : "brinemark";
    if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./-+=,") ==
        std::string::npos)
        return path;
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

int main(int argc, char** argv) {
    const Parsed parsed = parseOptions(argc, argv);
    if (parsed.exitNow) return *parsed.exitNow;
    const bool played = parsed.replay || parsed.resume;
    std::optional<Voyage> voyage;
    if (played && !(voyage = loadVoyage(parsed))) return 1;
    // The settings file's settings, the options over them.
    const SettingsFile settings(settingsPath(processEnvironment()));
    std::vector<std::string> problems;
    SdlOptions options = parsed.options;
    static_cast<WindowSettings&>(options) = settings.load(problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "brinemark: %s\n", problem.c_str());
    const Chosen& chosen = parsed.chosen;
    if (chosen.fullscreen) options.fullscreen = *chosen.fullscreen;
    if (chosen.muted) options.muted = *chosen.muted;
    if (chosen.scale) options.scale = *chosen.scale;
    if (chosen.volume) options.volume = *chosen.volume;
    if (chosen.tone) options.tone = *chosen.tone;
    options.keep = &settings;
    std::unique_ptr<SdlHost> host;
    try {
        host = std::make_unique<SdlHost>(options);
    } catch (const HostSetupError& error) {
        std::fprintf(stderr, "brinemark: %s\n", error.what());
        return 1;
    }
    const std::string edition =
        gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, host->files());
    if (voyage && voyage->edition != edition) {
        std::fprintf(stderr,
                     "brinemark: the voyage was played on another edition of the game (%s; this one is %s) "
                     "and cannot be played here\n",
                     voyage->edition.c_str(), edition.c_str());
        return 1;
    }
    const std::tm started = localNow();
    // A new game's time of day is the real one, taken when the game asks for it.
    std::string clock;
    if (voyage) clock = voyage->clock.empty() ? "00:00:00" : voyage->clock;
    VoyageHost voyageHost(*host, clock, voyage ? voyage->model : host->machineModel());
    const std::filesystem::path logs = voyagesDirectory();
    if (voyage) {
        voyageHost.play(*voyage, parsed.resume ? VoyagePace::Hidden : VoyagePace::Speed1, !parsed.resume);
        voyageHost.setNewLog([&logs] { return VoyageWriter::inDirectory(logs, localNow()); });
        // Where SDL shows nothing no key can come to take the helm: a watched voyage just ends.
        if (host->invisible() && parsed.replay) voyageHost.setAtEnd([] { throw HostStop{0}; });
    }
    Machine machine(voyageHost);
    voyageHost.connect(machine.keyboard());
    if (!voyage) {
        Voyage head;
        head.edition = edition;
        head.model = host->machineModel();
        head.record = storedFile(host->files(), "rec.dat");
        voyageHost.record(VoyageWriter::inDirectory(logs, started), voyageHeader(head));
    }
    Game game(machine);
    try {
        runGame(game, Phase::Startup);
        voyageHost.endLog(VoyageEnd::Over);
        if (voyageHost.playing() && !host->invisible()) {
            // A watched voyage that ends with the game stays on the screen until a key.
            host->showNote("replay ended");
            host->waitForAnyKey();
        }
    } catch (const HostStop& stop) {
        // The window was closed: the game ends at once, and its log says how to go on.
        if (voyageHost.endLog(VoyageEnd::Closed))
            std::printf("brinemark: the voyage is kept in %s; \"%s --resume\" continues it\n",
                        voyageHost.logPath().c_str(), thisCommand(argv[0]).c_str());
        return stop.exitStatus;
    } catch (const PlatformError& error) {
        voyageHost.endLog(VoyageEnd::Over);
        return showPlatformError(machine, *host, error);
    }
    return 0;
}
