// The sound's drift on the host's clock: a 30-second foreground tune played by the platform on the
// window's clock, through a sound device fed by the speaker synthesizer as the window feeds it.
// For every period the device asks for, the host time of the request is noted; a note's onset
// is heard at the time of its period's request plus its place in the period (and the device's
// fixed latency, the same for every note). Each onset is compared with the tune's first onset
// plus the cumulative units before it.
//
// usage: SDL_AUDIODRIVER=dummy brinemark_sound_clock (or any real driver)
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/window/real_clock_host.h"
#include "host/speaker/speaker_synth.h"
#include "host/window/audio.h"
#include "platform/machine.h"

namespace {

using namespace bm;

// The synthesizer on a device, as the window has it, noting when each period was asked for.
struct TappedDevice {
    SpeakerSynth synth;
    SDL_AudioDeviceID device = 0;
    std::vector<std::pair<Nanos, std::vector<int16_t>>> periods;

    static void callback(void* self, Uint8* stream, int length) {
        auto& tap = *static_cast<TappedDevice*>(self);
        const Nanos asked = hostClock();
        const auto count = static_cast<size_t>(length) / 2;
        auto* out = reinterpret_cast<int16_t*>(stream);
        tap.synth.follow(asked - static_cast<Nanos>(count) * 1000000000LL / tap.synth.sampleRate());
        tap.synth.render(out, count);
        tap.periods.emplace_back(asked, std::vector<int16_t>(out, out + count));
    }
};

class ClockHost : public RealClockHost {
  public:
    explicit ClockHost(TappedDevice& tap) : tap_(tap) {}
    void sound(const SoundEvent& event) override {
        SDL_LockAudioDevice(tap_.device);
        tap_.synth.push(event);
        SDL_UnlockAudioDevice(tap_.device);
    }

  private:
    TappedDevice& tap_;
};

constexpr const char* kPhrase = "O3C8D8E8F8G8A8B8O4C8O3G4E4F8D8C16D16E16F16G4A8G8F8E8D8C2";
constexpr int kLengths[] = {8, 8, 8, 8, 8, 8, 8, 8, 4, 4, 8, 8, 16, 16, 16, 16, 4, 8, 8, 8, 8, 8, 2};

}  // namespace

int main() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        return 1;
    }
    TappedDevice tap;
    tap.periods.reserve(4000);
    SDL_AudioSpec want{};
    want.freq = tap.synth.sampleRate();
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &TappedDevice::callback;
    want.userdata = &tap;
    SDL_AudioSpec have{};
    tap.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (tap.device == 0) {
        std::fprintf(stderr, "no sound device: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(tap.device, 0);
    const std::string driver = SDL_GetCurrentAudioDriver() != nullptr ? SDL_GetCurrentAudioDriver() : "no";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::string tune = "MFMNT160";
    std::vector<int64_t> expected;  // each onset in units after the first
    int64_t units = 0;
    for (int i = 0; i < 6; ++i) {
        tune += kPhrase;
        for (const int length : kLengths) {
            expected.push_back(units);
            units += 139776 / (160 * length);
        }
    }
    ClockHost host(tap);
    Nanos firstStart = 0;
    {
        Machine machine(host);
        firstStart = hostClock();
        machine.playMusic(tune);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SDL_CloseAudioDevice(tap.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    // Onsets: sound after at least 200 silent samples, at the host time its period was asked for.
    std::vector<double> heard;  // ns on the host clock
    size_t silent = 200;
    for (const auto& [asked, samples] : tap.periods)
        for (size_t i = 0; i < samples.size(); ++i) {
            if (std::abs(samples[i]) < 64) {
                ++silent;
                continue;
            }
            if (silent >= 200)
                heard.push_back(static_cast<double>(asked) + 1e9 * static_cast<double>(i) / have.freq);
            silent = 0;
        }
    if (heard.size() != expected.size()) {
        std::fprintf(stderr, "found %zu onsets, the tune has %zu notes\n", heard.size(), expected.size());
        return 1;
    }
    double worst = 0;
    double last = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        const double off = (heard[i] - heard.front()) - static_cast<double>(unitsToNanos(expected[i]));
        worst = std::max(worst, std::abs(off));
        last = off;
    }
    std::printf(
        "sound on the host's clock (%s driver): the first note heard %.1f ms after the game played it; over "
        "the "
        "30.3 s tune the onsets stay within %.3f ms of their places, the last %+.3f ms\n",
        driver.c_str(), (heard.front() - static_cast<double>(firstStart)) / 1e6, worst / 1e6, last / 1e6);
    return 0;
}
