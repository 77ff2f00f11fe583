// The loudspeaker on the real sound card: the speaker synthesizer's stream played through SDL.
// The platform's own timed queue decides how long the game waits; here the events are only placed
// in the sample stream by their start times on the host clock, so a long tune keeps the timing the
// platform gave it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "host/speaker_synth.h"
#include "platform/host_values.h"

namespace bm {

// The host's monotonic clock, shared by the window and the sound card.
Nanos hostClock();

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
    std::atomic<bool> muted_{false};
    SpeakerSynth synth_;
};

}  // namespace bm
