// The loudspeaker as a stream of samples: the platform's sound events rendered as a band-limited,
// phase-continuous square wave and clicks. It knows nothing of any sound card or window, so every
// host that has a sound output (the window's sound card, a web page's audio) feeds it the same
// events and plays what it renders.
//
// Use: `push` every sound event as the platform makes it (each carries its start time on the host
// clock); from the sound output's own thread or callback, `follow` the host time the next period
// stands for, then `render` the period. The caller serialises `push` against `render`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/host_values.h"

namespace bm {

class SpeakerSynth {
  public:
    static constexpr int kDefaultSampleRate = 48000;
    // A quarter of full scale, about -12 dBFS: the loudest any sound of the game gets.
    static constexpr float kAmplitude = 0.25f;

    explicit SpeakerSynth(int sampleRate = kDefaultSampleRate);

    int sampleRate() const { return rate_; }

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

    // Renders the next `count` samples, in [-1, 1].
    void render(float* out, size_t count);
    // The same as 16-bit samples, scaled by `volume` (0 for muted).
    void render(int16_t* out, size_t count, float volume = 1.0f);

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
};

}  // namespace bm
