// The loudspeaker as a stream of samples: the platform's sound events rendered as a band-limited,
// phase-continuous square wave and clicks. It knows nothing of any sound card or window, so every
// host that has a sound output (the window's sound card, a web page's audio) feeds it the same
// events and plays what it renders.
//
// Use: `push` every sound event as the platform makes it (each carries its start time on the host
// clock); from the sound output's own thread or callback, `follow` the host time the next period
// stands for, then `render` the period. The caller serialises `push` and the settings against
// `render`.
//
// Two settings change how it sounds, never when: the volume (0 to 100, `kDefaultVolume` unless
// set) and the tone (`SpeakerTone::Speaker` unless set). `Raw` at volume 100 is the square wave
// exactly as the timer makes it, at a quarter of full scale. A change of either, or muting, glides
// over a few milliseconds, so that it never clicks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/host_values.h"

namespace bm {

// How the loudspeaker sounds.
enum class SpeakerTone {
    // A PC's small loudspeaker: its cone cannot follow the highest tones, which it rolls off as a
    // second-order low-pass at 4 kHz does. Tunes keep their pitch; the cannon's 12 kHz hiss is
    // mostly gone. The default.
    Speaker,
    // The square wave as the timer makes it, every harmonic at full strength.
    Raw,
};

// The tone's name in the settings and on the command line ("speaker", "raw"), and back.
std::string_view toneName(SpeakerTone tone);
std::optional<SpeakerTone> parseTone(std::string_view name);

class SpeakerSynth {
  public:
    static constexpr int kDefaultSampleRate = 48000;
    // A quarter of full scale, about -12 dBFS: the loudest any sound of the game gets, at volume
    // 100.
    static constexpr float kAmplitude = 0.25f;
    // The volume a player starts with: half way, a quarter of the loudest level (-12 dB).
    static constexpr int kDefaultVolume = 50;
    static constexpr int kMaxVolume = 100;

    explicit SpeakerSynth(int sampleRate = kDefaultSampleRate);

    int sampleRate() const { return rate_; }

    // The volume, 0 (silent) to 100 (the loudest); outside that it is held at the nearest end. The
    // level follows the ear: it is (volume / 100) squared of the loudest, so that each step of 10
    // sounds about as big as the next.
    void setVolume(int volume);
    int volume() const { return volume_; }
    // The factor a volume puts on the samples.
    static float volumeGain(int volume);
    void setTone(SpeakerTone tone);
    SpeakerTone tone() const { return tone_; }
    // Muted, the stream goes on in silence (the volume is kept for when it is unmuted).
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // The samples that come next rise from silence to the volume, as after a pause.
    void fadeIn() { gain_ = 0; }

    // Adds an event, in the order the platform makes them.
    void push(const SoundEvent& event);

    // Keeps the stream in step with the host clock: `time` is the host time the next sample should
    // stand for. While nothing sounds the stream follows at once; while sound plays it is moved
    // only when far off (the sound output stalled), so that a tune is never bent.
    void follow(Nanos time);
    // Sample `position` of the stream sounds at host time `time` (what `follow` does when needed).
    void anchor(Nanos time, int64_t position);
    bool anchored() const { return anchored_; }
    // The host time the next sample to render stands for.
    Nanos timeOfNextSample() const;

    // Renders the next `count` samples, in [-1, 1], at the volume and tone set.
    void render(float* out, size_t count);
    // The same as 16-bit samples.
    void render(int16_t* out, size_t count);

    int64_t position() const { return position_; }
    // Nothing sounding and nothing waiting: what is rendered now is silence.
    bool silent() const;

  private:
    struct Timed {
        SoundKind kind;
        int32_t frequency;
        Nanos begin;
        Nanos end;  // notes and rests
    };

    // The stream position (in samples, with fraction) of a host time.
    double positionOf(Nanos time) const;
    void advanceTo(double until);
    void advanceSquare(double from, double to);
    void edge(double at, float height);
    void begin(const Timed& event, double at);
    void hold(const Timed& note);
    // The output level from the note and the clicks, and the step to it at `at`.
    float level() const;
    void settle(double at);
    // Silent with nothing left to smooth: the samples are plain zeros.
    bool quiet() const;
    double clickWidth(int32_t count) const;
    // The square's sample through the tone and the volume.
    float shape(float square);
    void settleGain();

    // The loudspeaker's cone: a biquad low-pass (transposed direct form II) and its state.
    struct Cone {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        // The state of a cone that has long been held at `level`.
        void holdAt(double level);
        double pass(double x);
    };

    int rate_;
    bool anchored_ = false;
    Nanos anchorTime_ = 0;
    int64_t anchorPosition_ = 0;

    int64_t position_ = 0;  // the next sample to hand out
    std::deque<Timed> queue_;
    bool sounding_ = false;  // a note or rest is current
    Timed current_{};
    double phase_ = 0;              // of the square wave, in cycles: high in [0, 0.5), low in [0.5, 1)
    float noteLevel_ = 0;           // the square wave's level, heard unless the clicks have the cone
    float outLevel_ = 0;            // what the loudspeaker puts out
    std::deque<double> clickEnds_;  // where the clicks' pulses end
    bool raw_ = false;              // the tone timer is being restarted for clicks
    double rawEnd_ = 0;             // where the run of restarts lets the loudspeaker go

    // Band-limiting: each step of the wave is smoothed over the samples on both sides of it, so the
    // sample before the one being made is held back until the steps near it are known.
    float held_ = 0;
    float heldCorrection_ = 0;
    float nextCorrection_ = 0;
    double sampleTime_ = 0;  // the time of the sample being made, in stream positions

    int volume_ = kDefaultVolume;
    SpeakerTone tone_ = SpeakerTone::Speaker;
    bool muted_ = false;
    float gain_ = 0;        // the factor on the samples now
    float targetGain_ = 0;  // what it glides to
    float glide_ = 0;       // the part of the way to the target gone each sample
    Cone cone_;
};

}  // namespace bm
