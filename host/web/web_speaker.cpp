#include "host/web/web_speaker.h"

#include <algorithm>

namespace bm {

void WebSpeaker::start(int sampleRate) {
    synth_.emplace(sampleRate);
    synth_->setVolume(volume_);
    synth_->setTone(tone_);
    synth_->setMuted(muted_);
}

void WebSpeaker::render(float* out, size_t count, Nanos now) {
    if (!synth_) {
        std::fill_n(out, count, 0.0f);
        return;
    }
    // The period being made covers the time just gone by: an event the game sends now falls into
    // the next period, never into one already handed to the browser.
    const Nanos period = static_cast<Nanos>(count) * 1000000000LL / synth_->sampleRate();
    synth_->follow(now - period);
    synth_->render(out, count);
}

void WebSpeaker::setVolume(int volume) {
    volume_ = volume;
    if (synth_) synth_->setVolume(volume);
}

void WebSpeaker::setTone(SpeakerTone tone) {
    tone_ = tone;
    if (synth_) synth_->setTone(tone);
}

void WebSpeaker::setMuted(bool muted) {
    muted_ = muted;
    if (synth_) synth_->setMuted(muted);
}

}  // namespace bm
