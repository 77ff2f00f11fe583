// The loudspeaker on the real sound card: the platform's sound events rendered as a band-limited,
// phase-continuous square wave and clicks. The platform's own timed queue decides how long the
// game waits; here the events are only placed in the sample stream by their start times on the
// host clock, so a long tune keeps the timing the platform gave it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/host_values.h"

namespace bm {

// The host's monotonic clock, shared by the window and the sound card.
Nanos hostClock();

// The sound as a stream of samples: pure, so that it is tested without a sound card.
class SpeakerSynth {
  public:
    static constexpr int kSampleRate = 48000;
    // A quarter of full scale, about -12 dBFS: loud enough, with room for the clicks.
    static constexpr float kAmplitude = 0.25f;

    // Sample `position` of the stream sounds at host time `time`.
    void anchor(Nanos time, int64_t position);
    bool anchored() const { return anchored_; }
    // The host time the next sample to render stands for.
    Nanos timeOfNextSample() const;

    // Adds an event, in the order the platform makes them.
    void push(const SoundEvent& event);
    // Renders the next `count` samples.
    void render(float* out, size_t count);

    // Keeps the stream in step with the host clock: `time` is the host time the next sample should
    // stand for. While nothing sounds the stream follows at once; while sound plays it is moved
    // only when far off (the sound card stalled), so that a tune is never bent.
    void follow(Nanos time);

    int64_t position() const { return position_; }
    // Nothing sounding and nothing waiting.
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

    bool anchored_ = false;
    Nanos anchorTime_ = 0;
    int64_t anchorPosition_ = 0;

    int64_t position_ = 0;  // the next sample to hand out
    std::deque<Timed> queue_;
    bool sounding_ = false;  // a note or rest is current
    Timed current_{};
    double phase_ = 0;  // of the square wave, in cycles: high in [0, 0.5), low in [0.5, 1)
    float noteLevel_ = 0;
    float clickLevel_ = 0;
    std::deque<double> clickEnds_;  // where the clicks' pulses end

    // Band-limiting: each step of the wave is smoothed over the samples on both sides of it, so the
    // sample before the one being made is held back until the steps near it are known.
    float held_ = 0;
    float heldCorrection_ = 0;
    float nextCorrection_ = 0;
    double sampleTime_ = 0;  // the time of the sample being made, in stream positions
};

// The sound card: 48 kHz mono, about 512 samples a period. Without one, the game is silent and
// keeps the same timing.
class SdlAudio {
  public:
    explicit SdlAudio(bool muted);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool open() const { return device_ != 0; }
    void play(const SoundEvent& event);
    void setMuted(bool muted);
    bool muted() const { return muted_.load(); }

  private:
    static void callback(void* self, Uint8* stream, int length);
    void fill(int16_t* out, size_t count);

    SDL_AudioDeviceID device_ = 0;
    int periodSamples_ = 512;
    std::atomic<bool> muted_{false};
    SpeakerSynth synth_;
    std::vector<float> buffer_;
};

}  // namespace bm
