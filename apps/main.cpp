// brinemark: the game in its window. The options change how the game is shown and heard, never
// how it plays.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "album/voyage_pictures.h"
#include "apps/voyage_catalogue.h"
#include "game/game.h"
#include "host/window/window_host.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"

namespace {

using namespace bm;

constexpr const char* kUsage =
    "usage: brinemark [--fullscreen | --window] [--scale sharp|pixel|square] [--mute] [--volume N]\n"
    "                 [--tone speaker|raw] [--data-dir DIR] [--replay LOG|N | --resume [LOG|N] | --voyages]\n"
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
    "  --replay LOG|N    watch a voyage again (a log, or its number in --voyages): + and -\n"
    "                    change the speed, Space pauses, Enter takes the helm, Esc stops\n"
    "  --resume [LOG|N]  continue the last unfinished voyage where it was (or this one)\n"
    "  --voyages         list the voyages kept, newest first, with their numbers\n"
    "  -h, --help        show this help\n"
    "  -V, --version     show the version\n"
    "A value may also follow its option after '=': --scale=pixel.\n"
    "\n"
    "In the game: Pause (or Alt+P) pauses, F12 saves a screenshot into the pictures folder,\n"
    "Alt+C copies the screen's text, Alt+S changes the scale, Alt+V lists the voyages.\n"
    "The settings are kept in $XDG_CONFIG_HOME/brinemark/settings.ini (~/.config/brinemark);\n"
    "the options above win over them for the game they start. The record is kept in\n"
    "$XDG_DATA_HOME/brinemark (~/.local/share/brinemark), the logs of the voyages in its voyages/.\n";

// The options given: each wins over the settings file for this game.
struct Given {
    std::optional<bool> fullscreen;
    std::optional<bool> muted;
    std::optional<ScaleMode> scale;
    std::optional<int> volume;
    std::optional<SpeakerTone> tone;
};

struct Parsed {
    SdlOptions options;
    Given given;
    std::optional<std::string> replay;  // --replay LOG
    bool resume = false;
    std::optional<std::string> resumeLog;  // --resume LOG
    bool voyages = false;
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
        if (attached && !takesValue && arg != "--resume") return fail(arg + " takes no value");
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
            parsed.given.fullscreen = true;
        } else if (arg == "--window") {
            parsed.given.fullscreen = false;
        } else if (arg == "--mute") {
            parsed.given.muted = true;
        } else if (arg == "--resume") {
            parsed.resume = true;
            if (attached) {
                parsed.resumeLog = *attached;
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                parsed.resumeLog = argv[++i];
            }
        } else if (arg == "--voyages") {
            parsed.voyages = true;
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
                parsed.given.volume = read.volume;
            } else if (arg == "--tone") {
                if (!(parsed.given.tone = parseTone(value)))
                    return fail("--tone is speaker or raw, not " + value);
            } else if (const auto mode = parseScaleMode(value)) {
                parsed.given.scale = *mode;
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

// A log named on the command line: a path, or a number of the list of voyages.
std::filesystem::path namedLog(const std::string& given) {
    const bool number = !given.empty() && given.find_first_not_of("0123456789") == std::string::npos;
    if (!number || std::filesystem::exists(given)) return given;
    const std::vector<VoyageLogEntry> logs = voyageLogEntries(voyagesDirectory());
    const std::vector<size_t> order = newestFirst(logs);
    const size_t n = std::stoul(given.substr(0, 9));
    if (n == 0 || n > order.size()) return given;
    return voyagesDirectory() / logs[order[n - 1]].name;
}

struct Chosen {
    std::optional<Voyage> voyage;
    std::filesystem::path path;
    std::vector<std::string> said;  // for the player, in the window too
};

// The voyage to watch or continue. A named log that cannot be played ends the program (status 1);
// with nothing to continue a new voyage begins, and the player is told.
std::optional<Chosen> loadVoyage(const std::optional<std::string>& named, bool resume) {
    Chosen chosen;
    if (named) {
        chosen.path = namedLog(*named);
        auto read = readVoyageFile(chosen.path);
        if (const auto* error = std::get_if<VoyageError>(&read)) {
            std::fprintf(stderr, "brinemark: %s\n", error->message.c_str());
            return std::nullopt;
        }
        chosen.voyage = std::move(std::get<Voyage>(read));
        if (resume && chosen.voyage->end == VoyageEnd::Over) {
            std::fprintf(
                stderr,
                "brinemark: %s: the voyage is finished and cannot be continued (--replay watches it)\n",
                quotedText(chosen.path.string(), 4096).c_str());
            return std::nullopt;
        }
        std::printf("brinemark: %s the voyage of %s\n", resume ? "continuing" : "watching",
                    quotedText(chosen.path.string(), 4096).c_str());
        return chosen;
    }
    const std::vector<VoyageLogEntry> logs = voyageLogEntries(voyagesDirectory());
    const std::optional<size_t> found = voyageToContinue(logs, &chosen.said);
    if (!found) {
        chosen.said.push_back("No unfinished voyage to continue: a new voyage begins.");
        return chosen;
    }
    chosen.path = voyagesDirectory() / logs[*found].name;
    chosen.voyage = logs[*found].voyage;
    chosen.said.push_back("Continuing the voyage of " + quotedText(chosen.path.string(), 4096));
    return chosen;
}

std::vector<uint32_t> argbOf(const RgbImage& image) {
    std::vector<uint32_t> argb(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    if (image.rgb.size() < argb.size() * 3) return {};
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | static_cast<uint32_t>(image.rgb[3 * i] << 16) |
                  static_cast<uint32_t>(image.rgb[3 * i + 1] << 8) | image.rgb[3 * i + 2];
    return argb;
}

// The list of voyages for the window: each row with its pictures.
// What the window's list knows: the log of the game being played, which it shows but does not
// offer, and the pictures of each voyage, made once while its log stays as it was.
struct ListSource {
    std::filesystem::path currentLog;
    VoyageFactsCache facts;
    std::map<std::string, std::pair<std::string, VoyagePictures>> pictures;
};

std::vector<VoyageListRow> listRows(FileStore& data, const std::string& edition, ListSource& source) {
    std::vector<VoyageListRow> rows;
    for (const VoyageRow& v : voyageCatalogue(voyagesDirectory(), data, edition, &source.facts)) {
        const bool current = !source.currentLog.empty() && v.path == source.currentLog;
        VoyageListRow row;
        row.id = (v.standing == VoyageStanding::Unfinished ? "continue:" : "watch:") + v.path.string();
        const std::string captain = v.facts.captain.empty() ? "-" : quotedText(v.facts.captain, 25);
        row.title = std::to_string(v.number) + "  " + v.began + "  " + captain +
                    (v.facts.rank.empty() ? "" : ", " + v.facts.rank);
        row.detail = "last played " + v.lastPlayed + ", " + v.length + " played";
        row.standing = current ? "being played now" : v.standingText;
        const bool here = v.voyage && v.facts.played && !current;
        row.canContinue = here && v.standing == VoyageStanding::Unfinished;
        row.canWatch =
            here && (v.standing == VoyageStanding::Finished || v.standing == VoyageStanding::Continued);
        if (here) {
            // The last screen, small, and the chart of the route sailed.
            auto& [made, pictures] = source.pictures[v.path.string()];
            if (made != v.unchanged) {
                pictures = pictureVoyage(*v.voyage, data);
                made = v.unchanged;
            }
            row.lastScreen = argbOf(pictures.lastScreen);
            row.screenWidth = pictures.lastScreen.width;
            row.screenHeight = pictures.lastScreen.height;
            row.chart = argbOf(pictures.chart);
            row.chartWidth = pictures.chart.width;
            row.chartHeight = pictures.chart.height;
        }
        rows.push_back(std::move(row));
    }
    return rows;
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

namespace {

struct Session {
    std::optional<Chosen> chosen;  // the voyage played, if any
    bool resume = false;
    bool named = false;  // the log was named on the command line
};

// One game in the window: a new voyage, or one watched or continued. A voyage chosen in the list
// comes back in `next`.
int playSession(SdlHost& host, const Session& session, const std::string& edition, const char* argv0,
                ListSource& list, std::optional<Session>& next) {
    const std::optional<Voyage>& voyage = session.chosen ? session.chosen->voyage : std::nullopt;
    if (voyage && voyage->edition != edition) {
        const std::string why = "The voyage was played on another edition of the game (" +
                                quotedText(voyage->edition) + "; this one is " + edition +
                                ") and cannot be played here.";
        std::fprintf(stderr, "brinemark: %s\n", why.c_str());
        if (session.named) {
            // Said in the window too, until a key, for a player who does not see the terminal.
            host.showMessage({why, "Any key closes the window."});
            try {
                if (!host.invisible()) host.waitForAnyKey();
            } catch (const HostStop&) {
            }
            return 1;
        }
        // The voyage --resume found cannot be continued here: a new one begins, and says why.
        std::printf("brinemark: a new voyage begins\n");
        host.showMessage({why, "A new voyage begins."});
        return playSession(host, Session{}, edition, argv0, list, next);
    }
    const std::tm started = localNow();
    // A new game's time of day is the real one, taken when the game asks for it; so is that of a
    // voyage left at the title, which has none yet.
    VoyageHost voyageHost(host, voyage ? voyage->clock : std::string(),
                          voyage ? voyage->model : host.machineModel());
    const std::filesystem::path logs = voyagesDirectory();
    // A log that stops being written midway is said over the picture too.
    const std::function<void(const std::string&)> toldInWindow = [&host](const std::string& why) {
        host.showMessage(
            {"The voyage log can no longer be written (" + why + ").", "It ends here; the game plays on."});
    };
    const std::string continued = session.chosen ? session.chosen->path.filename().string() : std::string();
    if (voyage) {
        voyageHost.play(*voyage, session.resume ? VoyagePace::Hidden : VoyagePace::Speed1, !session.resume);
        voyageHost.setNewLog([&logs, continued, &toldInWindow](const Voyage& head) {
            Voyage continuation = head;
            continuation.continues = continued;
            VoyageWriter writer = VoyageWriter::inDirectory(logs, localNow(), continuation);
            writer.onFailure(toldInWindow);
            return writer;
        });
        // Where SDL shows nothing no key can come to take the helm: a watched voyage just ends.
        if (host.invisible() && !session.resume) voyageHost.setAtEnd([] { throw HostStop{0}; });
    }
    Machine machine(voyageHost);
    voyageHost.connect(machine.keyboard());
    list.currentLog = session.chosen ? session.chosen->path : std::filesystem::path();
    voyageHost.setAtHelm([&voyageHost, &list] { list.currentLog = voyageHost.logPath(); });
    if (!voyage) {
        Voyage head;
        head.edition = edition;
        head.model = host.machineModel();
        head.record = storedFile(host.files(), "rec.dat");
        VoyageWriter writer = VoyageWriter::inDirectory(logs, started, head);
        writer.onFailure(toldInWindow);
        voyageHost.record(std::move(writer));
        list.currentLog = voyageHost.logPath();
        if (!voyageHost.recording())
            host.showMessage({"No voyage log is kept (it cannot be written into " +
                              homeAbbreviated(logs, processEnvironment()) + "); the game plays on."});
    }
    Game game(machine);
    try {
        runGame(game, Phase::Startup);
        voyageHost.endLog(VoyageEnd::Over);
        // A watched voyage that ends with the game stays on the screen until the player closes it.
        if (voyageHost.playing() && !host.invisible()) voyageHost.awaitChoiceAtEnd();
    } catch (const HostStop& stop) {
        // The window was closed: the game ends at once, and its log says how to go on.
        if (voyageHost.endLog(VoyageEnd::Closed))
            std::printf("brinemark: the voyage is kept in %s; \"%s --resume\" continues it\n",
                        voyageHost.logPath().c_str(), thisCommand(argv0).c_str());
        if (auto id = host.takeListChoice()) {
            Session chosen;
            chosen.resume = id->starts_with("continue:");
            chosen.chosen.emplace();
            chosen.chosen->path = id->substr(id->find(':') + 1);
            auto read = readVoyageFile(chosen.chosen->path);
            if (auto* v = std::get_if<Voyage>(&read)) {
                chosen.chosen->voyage = std::move(*v);
                next = std::move(chosen);
            }
        }
        return stop.exitStatus;
    } catch (const PlatformError& error) {
        voyageHost.endLog(VoyageEnd::Over);
        return showPlatformError(machine, host, error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Parsed parsed = parseOptions(argc, argv);
    if (parsed.exitNow) return *parsed.exitNow;
    if (parsed.voyages) {
        DiskFiles files = installedFiles(parsed.options);
        const std::string edition = gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, files);
        std::fputs(voyageTable(voyageCatalogue(voyagesDirectory(), files, edition)).c_str(), stdout);
        return 0;
    }
    // The settings file's settings, the options over them.
    const SettingsFile settings(settingsPath(processEnvironment()));
    std::vector<std::string> problems;
    SdlOptions options = parsed.options;
    static_cast<WindowSettings&>(options) = settings.load(problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "brinemark: %s\n", problem.c_str());
    const Given& given = parsed.given;
    if (given.fullscreen) options.fullscreen = *given.fullscreen;
    if (given.muted) options.muted = *given.muted;
    if (given.scale) options.scale = *given.scale;
    if (given.volume) options.volume = *given.volume;
    if (given.tone) options.tone = *given.tone;
    options.keep = &settings;
    Session session;
    session.resume = parsed.resume;
    session.named = parsed.replay || parsed.resumeLog;
    if (parsed.replay || parsed.resume) {
        session.chosen = loadVoyage(parsed.replay ? parsed.replay : parsed.resumeLog, parsed.resume);
        if (!session.chosen) return 1;
        for (const std::string& line : session.chosen->said) std::printf("brinemark: %s\n", line.c_str());
    }
    std::unique_ptr<SdlHost> host;
    try {
        host = std::make_unique<SdlHost>(options);
    } catch (const HostSetupError& error) {
        std::fprintf(stderr, "brinemark: %s\n", error.what());
        return 1;
    }
    const std::string edition =
        gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, host->files());
    ListSource list;
    host->setVoyageList([&host, &edition, &list] { return listRows(host->files(), edition, list); });
    if (session.chosen && !session.chosen->said.empty()) {
        // Said on standard output above; in the window too, for a player who came from the menu.
        std::fflush(stdout);
        host->showMessage(session.chosen->said);
    } else if (!session.chosen) {
        // How to go on with a voyage left unfinished, for a player who never saw the terminal.
        if (voyageToContinue(voyageLogEntries(voyagesDirectory())))
            host->showMessage(
                {"An unfinished voyage is kept: Alt+V lists the voyages, and Enter there continues it."});
    }
    for (;;) {
        std::optional<Session> next;
        const int status = playSession(*host, session, edition, argv[0], list, next);
        if (!next) return status;
        session = std::move(*next);
    }
}
