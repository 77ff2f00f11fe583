// The game on a web page. The page loads the data files and the player's files, then starts this
// program; the functions below are what the page's script calls while the game runs (audio
// periods, the screen's text, the picture's place on the page).
#include <emscripten.h>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/whereabouts.h"
#include "host/view/screen_view.h"
#include "host/web/web_host.h"
#include "play/play_loop.h"

namespace {

using namespace bm;

// The one host of the page, for the page's calls.
WebHost* pageHost = nullptr;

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
    machine.display().printText(error.message, true);
    machine.present();
    host.waitForAnyKey();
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

// The page passes the key script of its address, if it has one, as the only argument.
int main(int argc, char** argv) {
    auto host = std::make_unique<WebHost>();
    applySpeakerSettings(host->speaker());
    if (argc > 1) {
        try {
            host->setScript(argv[1]);
        } catch (const std::invalid_argument& error) {
            std::fprintf(stderr, "brinemark: %s\n", error.what());
            host->ended(2);
            return 2;
        }
    }
    pageHost = host.get();
    Machine machine(*host);
    Game game(machine);
    // On the chart, waiting for the helm, the page reads the ship's whereabouts after the screen.
    host->setPlace([&game] {
        return game.phase == Phase::SailingTurn && !game.inHelp ? whereabouts(game.s) : std::string();
    });
    int status = 0;
    try {
        runGame(game, Phase::Startup);
    } catch (const HostStop& stop) {
        status = stop.exitStatus;
    } catch (const PlatformError& error) {
        status = showPlatformError(machine, *host, error);
    }
    host->ended(status);
    pageHost = nullptr;
    return status;
}
