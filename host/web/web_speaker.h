// The loudspeaker on the web page: the page's audio asks for each period of samples at the audio
// device's rate, and the window's own speaker synthesizer renders them from the game's sound
// events, at the volume and tone the page's settings give it.
#pragma once

#include <cstddef>
#include <optional>

#include "host/speaker/speaker_synth.h"
#include "platform/host_values.h"

namespace bm {

class WebSpeaker {
  public:
    // The page's audio runs at the device's rate, known once audio has started (after the first
    // click or key); sound before that is not heard.
    void start(int sampleRate);

    void push(const SoundEvent& event) {
        if (synth_) synth_->push(event);
    }
    // The next `count` samples, in [-1, 1], for the period that ends at host time `now`.
    void render(float* out, size_t count, Nanos now);
    // Nothing sounds and nothing waits: the page may rest its audio until the next event.
    bool silent() const { return !synth_ || synth_->silent(); }

    // The page's settings, kept for a synthesizer not started yet.
    void setVolume(int volume);
    void setTone(SpeakerTone tone);
    void setMuted(bool muted);
    // After a pause the sound rises again from silence, without a click.
    void fadeIn() {
        if (synth_) synth_->fadeIn();
    }

  private:
    std::optional<SpeakerSynth> synth_;
    int volume_ = SpeakerSynth::kDefaultVolume;
    SpeakerTone tone_ = SpeakerTone::Speaker;
    bool muted_ = false;
};

}  // namespace bm
