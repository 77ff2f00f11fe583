// The game on a web page. The page loads the data files and the player's files, then starts this
// program; the functions below are what the page's script calls while the game runs (audio
// periods, the screen's text, the picture's place on the page, what a voyage log holds).
//
// Every game is kept as a voyage log, as in the window: the page makes each log a file of the
// program's own file system whose every write the page stores at once in the browser (see
// host/web/page/voyages.js), and puts a log to be played in a file the program reads. The program
// may be started again and again on the same page: for the next voyage the page asks this one to
// end, and it does at its next wait.
#include <emscripten.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/data_files.h"
#include "game/game.h"
#include "game/whereabouts.h"
#include "host/view/screen_view.h"
#include "host/web/web_host.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"
#include "voyage/voyage_log.h"

namespace {

using namespace bm;

// The one host of the page, for the page's calls.
WebHost* pageHost = nullptr;

// A new log of the page's, made for a voyage that goes on from the log `continues` (empty for a
// new one): the path of the file that stores each write.
EM_JS(char*, bmPageNewVoyageLog, (const char* continues),
      { return allocateUTF8(Module.brinemarkPage.voyages.newLog(UTF8ToString(continues))); });
// The player has the helm of a voyage that was played; a watched voyage has played out.
EM_JS(void, bmPageVoyageAtHelm, (), { Module.brinemarkPage.voyages.atHelm(); });
EM_JS(void, bmPageVoyagePlayedOut, (), { Module.brinemarkPage.voyages.playedOut(); });

// What the page asks for, in its arguments: a key script to type first (--keys), a log to keep
// the new voyage in (--log), or a log to watch (--watch) or to continue (--continue).
struct PageOptions {
    std::string keys;
    std::string log;
    std::string played;
    bool watch = false;
};

PageOptions pageOptions(int argc, char** argv) {
    PageOptions o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--keys") o.keys = value;
        if (option == "--log") o.log = value;
        if (option == "--watch" || option == "--continue") {
            o.played = value;
            o.watch = option == "--watch";
        }
    }
    return o;
}

// The edition of the game the page plays, from the data files it loaded.
const std::string& pageEdition(FileStore& files) {
    static const std::string edition =
        gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, files);
    return edition;
}

// The log at `path` as the window reads it; the reason, as the window says it, when it cannot be
// played here.
std::variant<Voyage, VoyageError> playableVoyage(const std::string& path, FileStore& files) {
    auto read = readVoyageFile(path);
    if (const auto* voyage = std::get_if<Voyage>(&read); voyage && voyage->edition != pageEdition(files))
        return VoyageError{"the voyage was played on another edition of the game (" + voyage->edition +
                           "; this one is " + pageEdition(files) + ") and cannot be played here"};
    return read;
}

// Text for a JSON string: quotes, backslashes and control characters escaped.
std::string jsonText(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The speaker's settings as the page last gave them, for the host the program makes.
struct SpeakerSettings {
    int volume = SpeakerSynth::kDefaultVolume;
    SpeakerTone tone = SpeakerTone::Speaker;
    bool muted = false;
};
SpeakerSettings speakerSettings;

void applySpeakerSettings(WebSpeaker& speaker) {
    speaker.setVolume(speakerSettings.volume);
    speaker.setTone(speakerSettings.tone);
    speaker.setMuted(speakerSettings.muted);
}

// The old machine stopped with the error's message at the cursor; here it waits for a key first,
// so that the player can read it.
int showPlatformError(Machine& machine, WebHost& host, const PlatformError& error) {
    std::fprintf(stderr, "brinemark: %s\n", error.message.c_str());
    try {
        machine.display().printText(error.message, true);
        machine.present();
        host.waitForAnyKey();
    } catch (const HostStop&) {
        // The page starts another voyage.
    }
    return 1;
}

}  // namespace

extern "C" {

// The next `count` samples for the period ending now.
EMSCRIPTEN_KEEPALIVE const float* bmAudioRender(int count) {
    static std::vector<float> samples;
    samples.resize(static_cast<size_t>(count));
    if (pageHost != nullptr) pageHost->speaker().render(samples.data(), samples.size(), pageHost->now());
    return samples.data();
}

// The page's volume (0 to 100), tone (0 the PC speaker's, 1 the raw square) and mute.
EMSCRIPTEN_KEEPALIVE void bmSpeakerSettings(int volume, int tone, int muted) {
    speakerSettings = {volume, tone == 1 ? SpeakerTone::Raw : SpeakerTone::Speaker, muted != 0};
    if (pageHost != nullptr) applySpeakerSettings(pageHost->speaker());
}

// The game goes on after a pause: its sound rises again from silence.
EMSCRIPTEN_KEEPALIVE void bmSpeakerFadeIn() {
    if (pageHost != nullptr) pageHost->speaker().fadeIn();
}

// Nothing sounds and nothing waits to sound.
EMSCRIPTEN_KEEPALIVE int bmAudioSilent() {
    return pageHost == nullptr || pageHost->speaker().silent() ? 1 : 0;
}

// The screen's text as the headless runner's --screen reads it.
EMSCRIPTEN_KEEPALIVE const char* bmScreenText() {
    static std::string text;
    text = pageHost != nullptr ? pageHost->screenText() : std::string();
    return text.c_str();
}

// What the log at `path` holds, for the page's list of voyages, as JSON: {"error": MESSAGE} when it
// cannot be played here, else how it ends ("open" when cut off), its keys and its time of day.
EMSCRIPTEN_KEEPALIVE const char* bmVoyageSummary(const char* path) {
    static std::string text;
    WebFiles files;
    const auto read = playableVoyage(path, files);
    if (const auto* error = std::get_if<VoyageError>(&read)) {
        text = "{\"error\":" + jsonText(error->message) + "}";
        return text.c_str();
    }
    const Voyage& voyage = std::get<Voyage>(read);
    const char* end = voyage.end == VoyageEnd::Over     ? "over"
                      : voyage.end == VoyageEnd::Closed ? "closed"
                                                        : "open";
    text = std::string("{\"end\":\"") + end + "\",\"keys\":" + std::to_string(voyage.keys.size()) +
           ",\"clock\":" + jsonText(voyage.clock) + "}";
    return text.c_str();
}

// The screen's text as the window's Alt+C copies it, for the page's "Copy screen text".
EMSCRIPTEN_KEEPALIVE const char* bmCopyText() {
    static std::string text;
    text = pageHost != nullptr ? pageHost->copyText() : std::string();
    return text.c_str();
}

// Where the picture goes in an area of this many device pixels: x, y, width, height, and for the
// sharp mode the whole-number factors of the nearest-pixel upscale before the smooth one.
EMSCRIPTEN_KEEPALIVE const int* bmLayout(int mode, int width, int height) {
    static std::array<int, 6> layout;
    const auto scale = mode == 1 ? ScaleMode::Pixel : mode == 2 ? ScaleMode::Square : ScaleMode::Sharp;
    const ViewRect rect = destinationRect(scale, width, height);
    const Prescale prescale = sharpPrescale(rect);
    layout = {rect.x, rect.y, rect.w, rect.h, prescale.x, prescale.y};
    return layout.data();
}

}  // extern "C"

// The page passes what it asks for as the arguments (see PageOptions).
int main(int argc, char** argv) {
    const PageOptions o = pageOptions(argc, argv);
    auto host = std::make_unique<WebHost>();
    applySpeakerSettings(host->speaker());
    try {
        host->setScript(o.keys);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "brinemark: %s\n", error.what());
        host->ended(2);
        return 2;
    }
    std::optional<Voyage> voyage;
    if (!o.played.empty()) {
        auto read = playableVoyage(o.played, host->files());
        if (const auto* error = std::get_if<VoyageError>(&read)) {
            host->report(error->message);
            host->ended(3);
            return 3;
        }
        voyage = std::move(std::get<Voyage>(read));
    }
    pageHost = host.get();
    // A new game's time of day is the page's, taken when the game asks for it.
    std::string clock;
    if (voyage) clock = voyage->clock.empty() ? "00:00:00" : voyage->clock;
    VoyageHost voyageHost(*host, clock, voyage ? voyage->model : host->machineModel());
    if (voyage) {
        voyageHost.play(*voyage, o.watch ? VoyagePace::Speed1 : VoyagePace::Hidden, o.watch);
        const std::string continues = o.played;
        // The new log names the one it goes on from, as the window's do.
        voyageHost.setNewLog([continues](const Voyage& played) {
            char* path = bmPageNewVoyageLog(continues.c_str());
            VoyageWriter writer = VoyageWriter::atPath(path);
            std::free(path);
            Voyage head = played;
            head.continues = continues;
            writer.write(voyageHeader(head));
            return writer;
        });
        voyageHost.setAtHelm([] { bmPageVoyageAtHelm(); });
    }
    Machine machine(voyageHost);
    voyageHost.connect(machine.keyboard());
    // Where a log ends the screen may hold more than the last frame shown (keys that came at every
    // look leave the game no wait to show one): it is shown as it stands. Showing looks at no key.
    if (voyage) {
        voyageHost.setAtEnd([&machine] {
            machine.present();
            bmPageVoyagePlayedOut();
        });
    }
    if (!voyage && !o.log.empty()) {
        Voyage head;
        head.edition = pageEdition(host->files());
        head.model = host->machineModel();
        head.record = storedFile(host->files(), "rec.dat");
        const std::time_t started = std::time(nullptr);
        std::tm local{};
        localtime_r(&started, &local);
        head.began = beganText(local);
        voyageHost.record(VoyageWriter::atPath(o.log), voyageHeader(head));
    }
    Game game(machine);
    // On the chart, waiting for the helm, the page reads the ship's whereabouts after the screen.
    host->setPlace([&game] {
        return game.phase == Phase::SailingTurn && !game.inHelp ? whereabouts(game.s) : std::string();
    });
    int status = 0;
    try {
        runGame(game, Phase::Startup);
        voyageHost.endLog(VoyageEnd::Over);
        if (voyageHost.playing()) {
            // A watched voyage that ends with the game stays on the screen until a key: the screen
            // as the game left it, whatever frames the replay's speed left out.
            const Display& shown = machine.display();
            host->present(FrameView{shown.memory().data(), shown.background(), shown.palette()});
            host->showNote("replay ended");
            bmPageVoyagePlayedOut();
            host->waitForAnyKey();
        }
    } catch (const HostStop& stop) {
        // The page starts another voyage: this one is closed in the middle, to be continued.
        voyageHost.endLog(VoyageEnd::Closed);
        status = stop.exitStatus;
    } catch (const PlatformError& error) {
        voyageHost.endLog(VoyageEnd::Over);
        status = showPlatformError(machine, *host, error);
    }
    host->ended(status);
    pageHost = nullptr;
    return status;
}
