#include "host/speaker/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bm {
namespace {

constexpr float kA = SpeakerSynth::kAmplitude;
constexpr Nanos kSecond = 1000000000LL;

SoundEvent note(int32_t frequency, uint32_t units, Nanos start) {
    return SoundEvent{SoundKind::Note, frequency, units, true, start};
}
SoundEvent rest(uint32_t units, Nanos start) {
    return SoundEvent{SoundKind::Rest, 0, units, true, start};
}

std::vector<float> renderAll(SpeakerSynth& synth, size_t samples) {
    std::vector<float> out(samples);
    // In periods of 512, as the sound card asks for them.
    for (size_t at = 0; at < samples; at += 512)
        synth.render(out.data() + at, std::min<size_t>(512, samples - at));
    return out;
}

// The square wave itself, at the loudest: what the timer makes, where the edges can be counted.
SpeakerSynth rawSynth() {
    SpeakerSynth synth;
    synth.setTone(SpeakerTone::Raw);
    synth.setVolume(SpeakerSynth::kMaxVolume);
    return synth;
}

std::vector<float> renderEvents(const std::vector<SoundEvent>& events, size_t samples,
                                SpeakerSynth synth = rawSynth()) {
    synth.anchor(0, 0);
    for (const SoundEvent& e : events) synth.push(e);
    return renderAll(synth, samples);
}

// The exact stream position of a count of units: units x 2048 / 1,193,182 s at 48 kHz.
double unitsToSamples(int64_t units) {
    return static_cast<double>(units) * kTimerDivisorPerUnit * SpeakerSynth::kDefaultSampleRate / kTimerHz;
}

float loudest(const std::vector<float>& out, size_t from, size_t to) {
    float m = 0;
    for (size_t i = from; i < to && i < out.size(); ++i) m = std::max(m, std::abs(out[i]));
    return m;
}

TEST(Speaker, NoteEdgesOfALongTuneStayWhereTheCumulativeUnitsPutThem) {
    // A 200-note string as the platform sends it in normal articulation: each note sounds 7/8 of
    // its length and rests 1/8, the start times counted in units from the start of the run.
    std::vector<SoundEvent> events;
    std::vector<std::pair<int64_t, int64_t>> notes;  // start and end of the sound, in units
    const int lengths[] = {4, 8, 8, 2, 16, 4, 8};
    const int32_t pitches[] = {262, 294, 330, 349, 392, 440, 494, 523, 587, 659, 698, 784, 880};
    int64_t units = 0;
    for (int i = 0; i < 200; ++i) {
        const auto length = static_cast<uint32_t>(139776 / (150 * lengths[i % 7]));
        const uint32_t sounding = length * 7 / 8;
        events.push_back(note(pitches[i % 13], sounding, unitsToNanos(units)));
        events.push_back(rest(length - sounding, unitsToNanos(units + sounding)));
        notes.emplace_back(units, units + sounding);
        units += length;
    }
    const auto out = renderEvents(events, static_cast<size_t>(unitsToSamples(units)) + 1024);
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "note " << i);
        // The samples around an edge are smoothed; the one before the smoothed pair is still the
        // old level exactly.
        const auto onset = static_cast<size_t>(std::ceil(unitsToSamples(notes[i].first)));
        const auto end = static_cast<size_t>(std::ceil(unitsToSamples(notes[i].second)));
        if (onset >= 2) {
            EXPECT_EQ(out[onset - 2], 0.0f);
        }
        EXPECT_GE(loudest(out, onset, onset + 4), kA / 2);
        EXPECT_EQ(out[end + 1], 0.0f);
        EXPECT_GE(loudest(out, end - 5, end), kA / 2);
    }
}

TEST(Speaker, SquareWaveIsAQuarterOfFullScaleAndGoesOnAcrossNotesWithoutAJump) {
    // One note of 582 units against the same pitch in two halves: the wave must not restart.
    const auto whole = renderEvents({note(440, 582, 0)}, 48000);
    const auto halves = renderEvents({note(440, 291, 0), note(440, 291, unitsToNanos(291))}, 48000);
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(whole[i], halves[i], 1e-4) << i;

    // 582 units is 0.999 s: 440 cycles, each with a rise and a fall.
    int crossings = 0;
    for (size_t i = 1; i < 47900; ++i) crossings += (whole[i - 1] < 0) != (whole[i] < 0);
    EXPECT_NEAR(crossings, 879, 2);
    EXPECT_FLOAT_EQ(loudest(whole, 0, 48000), kA);
    const auto plateau =
        std::count_if(whole.begin(), whole.begin() + 47000, [](float v) { return std::abs(v) == kA; });
    EXPECT_GT(plateau, 47000 * 9 / 10);  // only the samples beside an edge are smoothed
}

TEST(Speaker, StopSilencesAtOnceAndDropsWhatWasQueued) {
    SpeakerSynth synth = rawSynth();
    synth.anchor(0, 0);
    synth.push(note(523, 5826, 0));           // ten seconds
    synth.push(note(659, 582, 2 * kSecond));  // queued behind it, never heard
    synth.push(SoundEvent{SoundKind::Stop, 0, 0, false, kSecond / 2});
    synth.push(note(784, 58, kSecond));  // after the stop: heard
    const auto out = renderAll(synth, 3 * 48000);
    EXPECT_GE(loudest(out, 23000, 24000), kA / 2);
    EXPECT_EQ(loudest(out, 24002, 48000 - 2), 0.0f);
    EXPECT_GE(loudest(out, 48000, 48000 + 4700), kA / 2);
    EXPECT_EQ(loudest(out, 48000 + 4802, out.size()), 0.0f);
    EXPECT_TRUE(synth.silent());
}

// The crash noise as the platform makes it: 300 runs of timer restarts with the counts 01..15 in
// binary-coded decimal, 4500 a second, from `start`.
std::vector<SoundEvent> crashNoise(Nanos start) {
    std::vector<SoundEvent> clicks;
    for (int i = 0; i < 4500; ++i) {
        const int v = i % 15 + 1;
        const int32_t count = (((v / 10) << 4) | (v % 10)) << 8;
        clicks.push_back(SoundEvent{SoundKind::Click, count, 0, false, start + i * kSecond / 4500});
    }
    return clicks;
}

double meanSquare(const std::vector<float>& out, size_t from, size_t to) {
    double energy = 0;
    for (size_t i = from; i < to; ++i) energy += static_cast<double>(out[i]) * out[i];
    return energy / static_cast<double>(to - from);
}

TEST(Speaker, CrashNoiseRaspsWithinTheTonesLevelAndEndsWithTheBurst) {
    struct Case {
        const char* name;
        std::vector<SoundEvent> before;  // what sounds when the clicks begin
    };
    const Case cases[] = {
        {"alone", {}},
        // A long tone sounding under the clicks: the restarted timer takes the cone from it.
        {"over a tone", {note(2500, 2 * 583, 0)}},
        {"over a low tone", {note(60, 2 * 583, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SoundEvent> events = c.before;
        const auto clicks = crashNoise(kSecond / 4);
        events.insert(events.end(), clicks.begin(), clicks.end());
        const auto out = renderEvents(events, 3 * 48000);
        // At most a quarter of full scale, -12 dBFS, as every other sound: nothing near clipping.
        EXPECT_LE(loudest(out, 0, out.size()), kA);
        EXPECT_GT(meanSquare(out, 12000, 12000 + 48000), 0.001);  // well audible through the second
        // After the burst only the tone that was sounding goes on, and nothing after it.
        const size_t burstEnd = 12000 + 48000 + 40;
        if (c.before.empty()) {
            EXPECT_EQ(loudest(out, burstEnd, out.size()), 0.0f);
        } else {
            EXPECT_GE(loudest(out, burstEnd, burstEnd + 4000), kA / 2);
            EXPECT_EQ(loudest(out, static_cast<size_t>(unitsToSamples(2 * 583)) + 2, out.size()), 0.0f);
        }
    }
}

TEST(Speaker, ClicksAreBandLimitedLikeTheTones) {
    // A lone click's steps are smoothed into the samples beside them: no full step from one sample
    // to the next, at any place of the step within a sample.
    for (int k = 0; k < 8; ++k) {
        const auto out = renderEvents(
            {SoundEvent{SoundKind::Click, 0x1500, 0, false, 1000 * kSecond / 48000 + k * 2600}}, 2048);
        float steepest = 0;
        for (size_t i = 1; i < out.size(); ++i) steepest = std::max(steepest, std::abs(out[i] - out[i - 1]));
        EXPECT_LT(steepest, kA) << k;
        EXPECT_GT(loudest(out, 990, 1020), kA / 2) << k;
    }
}

TEST(Speaker, HeldNoteSoundsAtOnceAndTheMusicGoesOnAfterItWithNothingLost) {
    // Two seconds of 440 Hz and then 660 Hz in the background; 800 Hz over it for 128 units from
    // half a second on.
    const auto beepAt = kSecond / 2;
    SoundEvent beep{SoundKind::Note, 800, 128, false, beepAt, true};
    const auto held = renderEvents({note(440, 1165, 0), note(660, 582, unitsToNanos(1165)), beep}, 4 * 48000);
    const auto plain = renderEvents({note(440, 1165, 0), note(660, 582, unitsToNanos(1165))}, 4 * 48000);
    const auto shift = static_cast<size_t>(std::lround(unitsToSamples(128)));
    // Before the beep the two are the same; during it the beep's 800 Hz sounds (about 1600
    // crossings a second); after it the music is the same as without it, 128 units later.
    for (size_t i = 0; i < 24000 - 2; ++i) ASSERT_EQ(held[i], plain[i]) << i;
    int crossings = 0;
    for (size_t i = 24000 + 2; i < 24000 + shift - 2; ++i) crossings += (held[i - 1] < 0) != (held[i] < 0);
    EXPECT_NEAR(crossings, 1600.0 * static_cast<double>(shift - 4) / 48000, 3);
    const auto end = static_cast<size_t>(unitsToSamples(1165 + 582));
    EXPECT_GE(loudest(held, end + shift - 100, end + shift - 4), kA / 2);  // the last note ends late
    EXPECT_EQ(loudest(held, end + shift + 2, held.size()), 0.0f);
    // The 660 Hz note is whole: as many crossings as without the beep.
    const auto second = static_cast<size_t>(unitsToSamples(1165));
    auto count = [](const std::vector<float>& v, size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (v[i - 1] < 0) != (v[i] < 0);
        return n;
    };
    EXPECT_NEAR(count(held, second + shift + 4, end + shift - 4), count(plain, second + 4, end - 4), 1);
}

TEST(Speaker, StreamFollowsTheClockWhileSilentButNeverBendsATune) {
    SpeakerSynth synth = rawSynth();
    synth.follow(0);                 // the first period anchors the stream
    synth.push(note(440, 1165, 0));  // two seconds
    renderAll(synth, 48000);
    // The card's clock has slipped 10 ms: the tune goes on where it was placed.
    synth.follow(kSecond + 10000000);
    auto out = renderAll(synth, 48000 + 4800);
    const auto end = static_cast<size_t>(std::ceil(unitsToSamples(1165))) - 48000;
    EXPECT_EQ(out[end + 1], 0.0f);
    EXPECT_GE(loudest(out, end - 5, end), kA / 2);
    EXPECT_TRUE(synth.silent());
    // Silent now, the stream is put back in step with the clock.
    const Nanos later = 2 * kSecond + kSecond / 10 + 10000000;
    synth.follow(later);
    EXPECT_EQ(synth.timeOfNextSample(), later);
    // A stall of the card far beyond a frame moves the stream even during a note.
    synth.push(note(440, 1165, later));
    renderAll(synth, 480);
    synth.follow(3 * kSecond);
    EXPECT_EQ(synth.timeOfNextSample(), 3 * kSecond);
}

// Every kind of event at once: a tune with rests, a held note over it, the crash noise over a
// tone, a stop, a cannon's 60 Hz and 12 kHz squares, a note too high to hear, and the stream moved
// by the clock while silent. Hashed sample for sample (the bits of each float, and each 16-bit
// sample), so that any change to the raw square shows.
std::vector<SoundEvent> everyKindOfSound() {
    std::vector<SoundEvent> events;
    Nanos at = 0;
    const int32_t pitches[] = {262, 330, 392, 523, 659, 784, 1047, 2093};
    for (int i = 0; i < 24; ++i) {
        events.push_back(note(pitches[i % 8], 40 + 7 * (i % 5), at));
        at += unitsToNanos(40 + 7 * (i % 5));
        events.push_back(rest(5, at));
        at += unitsToNanos(5);
    }
    events.push_back(SoundEvent{SoundKind::Note, 800, 64, false, kSecond / 3, true});
    events.push_back(note(2500, 400, at));
    for (const SoundEvent& click : crashNoise(at + kSecond / 10)) {
        if (click.start > at + kSecond / 2) break;
        events.push_back(click);
    }
    events.push_back(SoundEvent{SoundKind::Stop, 0, 0, false, at + kSecond / 2 + kSecond / 7});
    at += kSecond;
    for (int i = 0; i < 6; ++i) {
        events.push_back(note(i % 2 == 0 ? 60 : 12000, 9, at));
        at += unitsToNanos(9);
    }
    events.push_back(note(21000, 100, at));
    return events;
}

uint64_t fnv(uint64_t hash, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ULL;
    return hash;
}

TEST(Speaker, RawToneAtFullVolumeRendersTheSamplesItAlwaysHas) {
    const std::vector<SoundEvent> events = everyKindOfSound();
    const size_t samples = 4 * 48000;
    SpeakerSynth floats = rawSynth();
    floats.anchor(0, 0);
    for (const SoundEvent& e : events) floats.push(e);
    std::vector<float> out = renderAll(floats, samples / 2);
    floats.follow(10 * kSecond);  // silent by then: the stream jumps to the clock
    const std::vector<float> later = renderAll(floats, samples / 2);
    out.insert(out.end(), later.begin(), later.end());
    uint64_t floatHash = 14695981039346656037ULL;
    for (const float v : out) floatHash = fnv(floatHash, &v, sizeof v);

    SpeakerSynth shorts = rawSynth();
    shorts.anchor(0, 0);
    for (const SoundEvent& e : events) shorts.push(e);
    std::vector<int16_t> pcm(samples);
    for (size_t at = 0; at < samples; at += 512) shorts.render(pcm.data() + at, 512);
    const uint64_t shortHash = fnv(14695981039346656037ULL, pcm.data(), pcm.size() * sizeof(int16_t));
    // The samples of the synthesizer before it had a volume or a tone.
    EXPECT_EQ(floatHash, 0x4794531a17037ef0ULL);
    EXPECT_EQ(shortHash, 0x831ed37ebab83404ULL);
}

// The speaker's own tone at the loudest, to compare with the raw square.
SpeakerSynth speakerSynth() {
    SpeakerSynth synth;
    synth.setVolume(SpeakerSynth::kMaxVolume);
    return synth;
}

double decibels(double power, double reference) {
    return 10.0 * std::log10(power / reference);
}

TEST(Speaker, SpeakerToneRollsOffTheCannonsHissAndLeavesTheTunes) {
    // One second of each square, the power measured away from its edges.
    auto power = [](int32_t frequency, SpeakerSynth synth) {
        const auto out = renderEvents({note(frequency, 583, 0)}, 48000, std::move(synth));
        return meanSquare(out, 4800, 43200);
    };
    const double lowRaw = power(800, rawSynth());
    const double highRaw = power(12000, rawSynth());
    const double low = power(800, speakerSynth());
    const double high = power(12000, speakerSynth());
    const double lowLoss = decibels(lowRaw, low);
    const double highLoss = decibels(highRaw, high);
    EXPECT_GE(highLoss - lowLoss, 15.0) << "800 Hz loses " << lowLoss << " dB, 12 kHz " << highLoss;
    EXPECT_LT(lowLoss, 1.5);  // the tunes keep their strength
}

// The frequency of a wave from its rising zero crossings, each placed between its two samples:
// whole cycles over the time they take.
double fundamental(const std::vector<float>& out, size_t from, size_t to) {
    double first = -1;
    double last = -1;
    int cycles = -1;
    for (size_t i = from + 1; i < to; ++i) {
        if (out[i - 1] < 0 && out[i] >= 0) {
            const double at = static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles * 48000.0 / (last - first);
}

TEST(Speaker, SpeakerToneKeepsEveryPitchInTune) {
    // From the cannon's rumble to the top of the music, and a pitch the cone takes most off.
    for (const int32_t pitch : {60, 131, 262, 440, 523, 880, 1760, 3520, 6000}) {
        SCOPED_TRACE(pitch);
        for (const int volume : {100, SpeakerSynth::kDefaultVolume, 10}) {
            SpeakerSynth synth;
            synth.setVolume(volume);
            const auto out = renderEvents({note(pitch, 1165, 0)}, 2 * 48000, std::move(synth));
            // Within a twentieth of a cent over the two seconds.
            EXPECT_NEAR(fundamental(out, 480, 2 * 48000 - 480) / pitch, 1.0, 3e-5) << "volume " << volume;
        }
    }
}

// The largest change from one sample to the next, and the largest sample, over a stretch.
float steepest(const std::vector<float>& out, size_t from, size_t to) {
    float m = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < out.size(); ++i)
        m = std::max(m, std::abs(out[i] - out[i - 1]));
    return m;
}

TEST(Speaker, SpeakerToneAddsNoClickWhereANoteBeginsOrEnds) {
    // Notes that start and end at every place within a sample and at both halves of the wave,
    // ended by their length, by a stop, and by the next note.
    struct Case {
        const char* name;
        std::vector<SoundEvent> events;
        std::vector<Nanos> edges;  // where a note begins or ends
    };
    std::vector<Case> cases;
    for (int k = 0; k < 5; ++k) {
        const Nanos start = kSecond / 10 + k * 4170;  // a fifth of a sample further each time
        const uint32_t units = 100 + k;               // ends on either half of the wave
        const Nanos stop = start + kSecond / 5 + k * 911;
        cases.push_back({"alone", {note(440, units, start)}, {start, start + unitsToNanos(units)}});
        cases.push_back({"low and stopped",
                         {note(60, 400, start), SoundEvent{SoundKind::Stop, 0, 0, false, stop}},
                         {start, stop}});
        cases.push_back({"then a higher one",
                         {note(262, units, start), note(1047, units, start + unitsToNanos(units))},
                         {start, start + unitsToNanos(units), start + unitsToNanos(2 * units)}});
    }
    constexpr size_t kBefore = 8;
    constexpr size_t kAfter = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto speaker = renderEvents(c.events, 48000, speakerSynth());
        const auto raw = renderEvents(c.events, 48000, rawSynth());
        std::vector<size_t> edges;
        for (const Nanos edge : c.edges) edges.push_back(static_cast<size_t>(edge * 48000 / kSecond));
        // The wave's own swing and peak where it sounds steadily, away from every edge.
        float steadyStep = 0;
        float steadyPeak = 0;
        for (size_t i = edges.front() + kAfter; i < edges.back() - kBefore; ++i) {
            if (std::any_of(edges.begin(), edges.end(),
                            [&](size_t e) { return i + kBefore >= e && i < e + kAfter; }))
                continue;
            steadyStep = std::max(steadyStep, std::abs(speaker[i] - speaker[i - 1]));
            steadyPeak = std::max(steadyPeak, std::abs(speaker[i]));
        }
        for (const size_t at : edges) {
            SCOPED_TRACE(testing::Message() << "edge at sample " << at);
            // No sharper than the raw square's own edge there, nor than the wave's steady swing,
            // and no louder than the tone itself.
            const float step = steepest(speaker, at - kBefore, at + kAfter);
            EXPECT_LE(step, steepest(raw, at - kBefore, at + kAfter) + 1e-6f);
            EXPECT_LE(step, steadyStep + 1e-6f);
            EXPECT_LE(loudest(speaker, at - kBefore, at + kAfter), steadyPeak + 1e-6f);
        }
        // After the last note the cone comes to rest: plain silence.
        const auto end = static_cast<size_t>(c.edges.back() * 48000 / kSecond);
        EXPECT_EQ(loudest(speaker, end + 480, speaker.size()), 0.0f);
    }
}

TEST(Speaker, VolumeToneAndMutingChangeWithoutAStep) {
    // A 60 Hz square is level for 400 samples at a time: a change in the middle of a level stretch
    // shows any step it makes.
    struct Case {
        const char* name;
        void (*change)(SpeakerSynth&);
        float settled;  // the level after the change, of the loudest
    };
    const Case cases[] = {
        {"volume down", [](SpeakerSynth& s) { s.setVolume(SpeakerSynth::kDefaultVolume); }, 0.25f},
        {"volume to nothing", [](SpeakerSynth& s) { s.setVolume(0); }, 0.0f},
        {"muted", [](SpeakerSynth& s) { s.setMuted(true); }, 0.0f},
        {"tone to the speaker's", [](SpeakerSynth& s) { s.setTone(SpeakerTone::Speaker); }, 1.0f},
        {"tone to raw", [](SpeakerSynth& s) { s.setTone(SpeakerTone::Raw); }, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const SpeakerTone tone : {SpeakerTone::Speaker, SpeakerTone::Raw}) {
            SpeakerSynth synth = rawSynth();
            synth.setTone(tone);
            synth.anchor(0, 0);
            synth.push(note(60, 1165, 0));
            // The wave is low from 400 to 800 (and from 1200 to 1600): the change comes at 600.
            std::vector<float> out = renderAll(synth, 600);
            c.change(synth);
            const auto after = renderAll(synth, 1000);
            out.insert(out.end(), after.begin(), after.end());
            EXPECT_LT(steepest(out, 500, 790), kA / 50) << toneName(tone);  // a step would be kA
            EXPECT_NEAR(out[1590], -kA * c.settled, kA / 1000) << toneName(tone);
        }
    }
}

}  // namespace
}  // namespace bm
