// The loudspeaker on the real sound card: the speaker synthesizer's stream played through SDL.
// The platform's own timed queue decides how long the game waits; here the events are only placed
// in the sample stream by their start times on the host clock, so a long tune keeps the timing the
// platform gave it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <optional>

#include "host/speaker/speaker_synth.h"
#include "platform/host_values.h"

namespace bm {

// The host's monotonic clock, shared by the window and the sound card.
Nanos hostClock();

// The sound card: 48 kHz mono, about 512 samples a period. Without one, the game is silent and
// keeps the same timing.
//
// While nothing sounds the device rests (it is closed, so that no thread wakes for every period
// of silence); the next sound opens it again, and the stream goes on in step with the host clock.
class SdlAudio {
  public:
    explicit SdlAudio(bool muted);
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // A sound device was found (it may be resting).
    bool open() const { return available_; }
    void play(const SoundEvent& event);
    void setMuted(bool muted);
    bool muted() const { return muted_.load(); }
    void setVolume(int volume);
    int volume() const { return synth_.volume(); }
    void setTone(SpeakerTone tone);
    SpeakerTone tone() const { return synth_.tone(); }

    // The clock the sound's events are placed on: the host's, less the time spent paused.
    Nanos now() const { return hostClock() - pausedFor_.load(); }
    // While paused the sound stands still: what was sounding fades out at once, and at the end of
    // the pause the sound goes on from where it stood, the clock moved on by `pausedFor`.
    void pause();
    void goOn(Nanos pausedFor);

    // Lets the device rest when everything sent has sounded. Returns when the device should be
    // asked again (the end of what is still to sound), or nothing when it rests or has none.
    std::optional<Nanos> rest();

  private:
    static void callback(void* self, Uint8* stream, int length);
    void fill(int16_t* out, size_t count);
    bool openDevice();

    // Runs `change` on the synthesizer, between the device's periods.
    template <typename Change>
    void change(Change&& change);

    bool available_ = false;
    Nanos soundEnd_ = 0;  // when the last event sent has sounded, on the sound's clock
    std::atomic<Nanos> pausedFor_{0};
    bool paused_ = false;
    Nanos fadedAt_ = 0;                   // when the pause's fading out is surely over
    std::optional<SpeakerSynth> fading_;  // during a pause, what was sounding, fading out
    SDL_AudioDeviceID device_ = 0;
    std::atomic<bool> muted_{false};
    SpeakerSynth synth_;
};

}  // namespace bm
