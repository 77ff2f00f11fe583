// brinemark: the game in its window. The options change how the game is shown and heard, never
// how it plays.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "game/game.h"
#include "host/sdl_host.h"

namespace {

using namespace bm;

constexpr const char* kUsage =
    "usage: brinemark [--fullscreen | --window] [--scale sharp|pixel|square] [--mute] [--data-dir DIR]\n"
    "\n"
    "  --fullscreen      start on the whole screen (Alt+Enter or F11 switches)\n"
    "  --window          start in a window (the default)\n"
    "  --scale MODE      sharp: the true 4:3 shape, smoothly scaled (the default)\n"
    "                    pixel: whole-number pixel sizes close to 4:3\n"
    "                    square: square pixels at a whole-number scale\n"
    "  --mute            start with the sound off (Alt+M switches)\n"
    "  --data-dir DIR    read the game's data files from DIR\n"
    "  -h, --help        show this help\n"
    "  -V, --version     show the version\n"
    "A value may also follow its option after '=': --scale=pixel.\n"
    "\n"
    "In the game: F12 saves a screenshot, Alt+C copies the screen's text.\n"
    "The record and screenshots are kept in $XDG_DATA_HOME/brinemark (~/.local/share/brinemark).\n";

struct Parsed {
    SdlOptions options;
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
        const bool takesValue = arg == "--scale" || arg == "--data-dir";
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
            parsed.options.fullscreen = true;
        } else if (arg == "--window") {
            parsed.options.fullscreen = false;
        } else if (arg == "--mute") {
            parsed.options.muted = true;
        } else if (takesValue) {
            if (!attached && i + 1 >= argc) return fail(arg + " needs a value");
            const std::string value = attached ? *attached : argv[++i];
            if (value.empty()) return fail(arg + " needs a value");
            if (arg == "--data-dir") {
                parsed.options.dataDir = value;
            } else if (const auto mode = parseScaleMode(value)) {
                parsed.options.scale = *mode;
            } else {
                return fail("--scale is sharp, pixel or square, not " + value);
            }
        } else {
            return fail("unknown option " + arg);
        }
    }
    return parsed;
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

}  // namespace

int main(int argc, char** argv) {
    const Parsed parsed = parseOptions(argc, argv);
    if (parsed.exitNow) return *parsed.exitNow;
    std::unique_ptr<SdlHost> host;
    try {
        host = std::make_unique<SdlHost>(parsed.options);
    } catch (const HostSetupError& error) {
        std::fprintf(stderr, "brinemark: %s\n", error.what());
        return 1;
    }
    Machine machine(*host);
    Game game(machine);
    try {
        runGame(game, Phase::Startup);
    } catch (const HostStop& stop) {
        // The window was closed: the game ends at once.
        return stop.exitStatus;
    } catch (const PlatformError& error) {
        return showPlatformError(machine, *host, error);
    }
    return 0;
}
