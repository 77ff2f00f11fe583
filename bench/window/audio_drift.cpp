// How far the sound drifts over a 30-second tune: the platform plays a foreground music string
// through the window's sound card (SDL's disk driver writes what the card would play), and the
// onsets of the notes in that stream are compared with the cumulative unit counts of the notes
// before them.
//
// usage: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE brinemark_audio_drift FILE
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/window/real_clock_host.h"
#include "host/window/audio.h"
#include "platform/machine.h"

namespace {

using namespace bm;

// The sound card and the clock of the window host, and nothing else.
class SoundOnlyHost : public RealClockHost {
  public:
    SoundOnlyHost() { model = 0xFC; }
    void sound(const SoundEvent& event) override {
        if (audio) audio->play(event);
    }

    std::unique_ptr<SdlAudio> audio = std::make_unique<SdlAudio>(false);
};

// A tune of about 30 seconds at tempo 160 in normal articulation: every note is followed by a
// short silence, so its onset is plain in the stream.
constexpr int kTempo = 160;
struct TuneNote {
    int octave;
    char name;
    int length;
};
constexpr TuneNote kPhrase[] = {
    {3, 'C', 8},  {3, 'D', 8},  {3, 'E', 8},  {3, 'F', 8},  {3, 'G', 8}, {3, 'A', 8},
    {3, 'B', 8},  {4, 'C', 8},  {3, 'G', 4},  {3, 'E', 4},  {3, 'F', 8}, {3, 'D', 8},
    {3, 'C', 16}, {3, 'D', 16}, {3, 'E', 16}, {3, 'F', 16}, {3, 'G', 4}, {3, 'A', 8},
    {3, 'G', 8},  {3, 'F', 8},  {3, 'E', 8},  {3, 'D', 8},  {3, 'C', 2},
};
constexpr int kPhrases = 6;

std::string thirtySecondTune() {
    std::string tune = "MFMNT" + std::to_string(kTempo);
    for (int i = 0; i < kPhrases; ++i)
        for (const TuneNote& n : kPhrase)
            tune += "O" + std::to_string(n.octave) + n.name + std::to_string(n.length);
    return tune;
}

// Each note's onset in units after the first, counted from the note lengths alone.
std::vector<int64_t> cumulativeOnsets() {
    std::vector<int64_t> onsets;
    int64_t units = 0;
    for (int i = 0; i < kPhrases; ++i)
        for (const TuneNote& n : kPhrase) {
            onsets.push_back(units);
            units += 139776 / (kTempo * n.length);
        }
    onsets.push_back(units);  // where the tune ends
    return onsets;
}

std::vector<int16_t> readSamples(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
}

// Samples where the sound starts after at least `quiet` silent ones.
std::vector<size_t> onsets(const std::vector<int16_t>& samples, size_t quiet) {
    std::vector<size_t> found;
    size_t silent = quiet;  // the stream begins in silence
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 64) {
            ++silent;
            continue;
        }
        if (silent >= quiet) found.push_back(i);
        silent = 0;
    }
    return found;
}

// The platform on a virtual clock, to take the tune's sound events without waiting for them.
class VirtualHost : public NullHost {
  public:
    VirtualHost() { model = 0xFC; }
    void sound(const SoundEvent& event) override { events.push_back(event); }

    std::vector<SoundEvent> events;
};

// The onsets' distance from their cumulative places, in samples: the last one and the worst one.
struct Drift {
    double last = 0;
    double worst = 0;
};

// `rate` is the samples a second at which the card takes the stream.
std::optional<Drift> compare(const std::vector<size_t>& found, const std::vector<int64_t>& expectedUnits,
                             double rate = SpeakerSynth::kDefaultSampleRate) {
    if (found.size() != expectedUnits.size()) {
        std::fprintf(stderr, "found %zu onsets in the stream, the tune has %zu notes\n", found.size(),
                     expectedUnits.size());
        return std::nullopt;
    }
    Drift drift;
    for (size_t i = 0; i < found.size(); ++i) {
        const double expected = static_cast<double>(expectedUnits[i]) * kTimerDivisorPerUnit *
                                SpeakerSynth::kDefaultSampleRate / kTimerHz;
        const double off =
            static_cast<double>(found[i] - found.front()) * SpeakerSynth::kDefaultSampleRate / rate -
            expected;
        drift.worst = std::max(drift.worst, std::abs(off));
        drift.last = off;
    }
    return drift;
}

double milliseconds(double samples) {
    return samples * 1000.0 / SpeakerSynth::kDefaultSampleRate;
}

// A sound card whose crystal runs `ppm` parts in a million slow against the host's clock, asking
// for 512 samples a period as the window's card does.
std::vector<int16_t> simulatedCard(const std::vector<SoundEvent>& events, double ppm, Nanos length) {
    constexpr size_t kPeriod = 512;
    const double periodNanos = 1e9 * kPeriod / SpeakerSynth::kDefaultSampleRate;
    SpeakerSynth synth;
    for (const SoundEvent& e : events) synth.push(e);
    std::vector<int16_t> samples;
    std::vector<float> buffer(kPeriod);
    for (int64_t k = 0; static_cast<double>(k) * periodNanos < static_cast<double>(length); ++k) {
        const auto time = static_cast<Nanos>(static_cast<double>(k + 1) * periodNanos * (1 + ppm * 1e-6));
        synth.follow(time - static_cast<Nanos>(periodNanos));
        synth.render(buffer.data(), kPeriod);
        for (const float v : buffer) samples.push_back(static_cast<int16_t>(std::lrint(v * 32767.0f)));
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE %s FILE\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    std::vector<int64_t> expectedUnits = cumulativeOnsets();
    const Nanos tuneEnd = unitsToNanos(expectedUnits.back());
    const double expectedSeconds = static_cast<double>(tuneEnd) / 1e9;
    expectedUnits.pop_back();
    double played = 0;
    double cardSeconds = 0;
    {
        const auto opened = std::chrono::steady_clock::now();
        SoundOnlyHost host;
        if (!host.audio->open()) {
            std::fprintf(stderr, "no sound device opened\n");
            return 1;
        }
        Machine machine(host);
        // Let the card settle before the tune starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto begin = std::chrono::steady_clock::now();
        machine.playMusic(thirtySecondTune());
        played = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        host.audio.reset();  // the card's file is closed
        cardSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    }
    SDL_Quit();
    std::printf("tune: %zu notes, %.3f s by the unit count; the foreground call took %.3f s\n",
                expectedUnits.size(), expectedSeconds, played);

    const auto samples = readSamples(file);
    const double driverRate = static_cast<double>(samples.size()) / cardSeconds;
    std::printf("the disk driver took %.0f samples a second of the host's clock\n", driverRate);
    const auto found = onsets(samples, 200);
    const auto asSamples = compare(found, expectedUnits);
    const auto asTime = compare(found, expectedUnits, driverRate);
    if (!asSamples || !asTime) return 1;
    std::printf(
        "audio drift through SDL's disk driver, counted in 48 kHz samples: last onset %+.3f ms from its "
        "cumulative place, worst %.3f ms\n",
        milliseconds(asSamples->last), milliseconds(asSamples->worst));
    std::printf("the same onsets on the host's clock (at the driver's rate): last %+.3f ms, worst %.3f ms\n",
                milliseconds(asTime->last), milliseconds(asTime->worst));

    VirtualHost virtualHost;
    {
        Machine machine(virtualHost);
        machine.playMusic(thirtySecondTune());
    }
    for (const double ppm : {0.0, 100.0, -100.0}) {
        const auto simulated =
            compare(onsets(simulatedCard(virtualHost.events, ppm, tuneEnd + 1000000000), 200), expectedUnits);
        if (!simulated) return 1;
        std::printf(
            "audio drift on a card %+.0f ppm off the host's clock: last onset %+.3f ms, worst %.3f ms\n", ppm,
            milliseconds(simulated->last), milliseconds(simulated->worst));
    }
    return 0;
}
