#include "host/window/audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "host/window/desktop.h"

namespace bm {

namespace {

constexpr Nanos kSecond = 1000000000LL;
// The device rests only this long after the last sound's end, when the card has surely played it.
constexpr Nanos kRestAfter = 200000000;
// A pause's fading out is over well within this (the synthesizer's glide, and a period or two).
constexpr Nanos kFadeOut = 80000000;

}  // namespace

Nanos hostClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SdlAudio::SdlAudio(bool muted) : muted_(muted) {
    synth_.setMuted(muted);
    {
        // The sound libraries' complaints on a machine without a sound card (ALSA's many lines of
        // "cannot find card") are kept off standard error; one line of the game's says it instead.
        std::optional<QuietStandardError> quiet(std::in_place);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            quiet.reset();
            std::fprintf(stderr, "brinemark: no sound device (%s); the game plays silently\n",
                         SDL_GetError());
            return;
        }
    }
    available_ = openDevice();
    if (!available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::openDevice() {
    SDL_AudioSpec want{};
    want.freq = synth_.sampleRate();
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    std::optional<QuietStandardError> quiet(std::in_place);
    // The rate, format and channels are SDL's to convert; only the period may differ.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    quiet.reset();
    if (device_ == 0) {
        std::fprintf(stderr, "brinemark: no sound device (%s); the game plays silently\n", SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

SdlAudio::~SdlAudio() {
    if (!available_) return;
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::play(const SoundEvent& event) {
    if (!available_) return;
    soundEnd_ = std::max(soundEnd_, event.start + unitsToNanos(event.units));
    if (device_ == 0) {
        // Resting: the stream picks up from the clock, so the sound starts where it stands.
        if (!openDevice()) {
            available_ = false;
            return;
        }
    }
    SDL_LockAudioDevice(device_);
    synth_.push(event);
    SDL_UnlockAudioDevice(device_);
}

template <typename Change>
void SdlAudio::change(Change&& change) {
    if (device_ != 0) SDL_LockAudioDevice(device_);
    change(synth_);
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setVolume(int volume) {
    change([volume](SpeakerSynth& synth) { synth.setVolume(volume); });
}

void SdlAudio::setTone(SpeakerTone tone) {
    change([tone](SpeakerSynth& synth) { synth.setTone(tone); });
}

void SdlAudio::pause() {
    if (paused_) return;
    paused_ = true;
    if (device_ == 0) return;
    // The device plays a copy of the synthesizer, muted, until it is closed: the sound fades out
    // without a click, and the synthesizer itself stands where it was.
    SDL_LockAudioDevice(device_);
    fading_.emplace(synth_);
    fading_->setMuted(true);
    SDL_UnlockAudioDevice(device_);
    fadedAt_ = now() + kFadeOut;
}

void SdlAudio::goOn(Nanos pausedFor) {
    if (!paused_) return;
    paused_ = false;
    pausedFor_ += pausedFor;
    if (device_ != 0) {
        SDL_LockAudioDevice(device_);
        fading_.reset();
        synth_.fadeIn();
        SDL_UnlockAudioDevice(device_);
    } else if (available_ && !synth_.silent()) {
        synth_.fadeIn();
        if (!openDevice()) available_ = false;
    }
}

std::optional<Nanos> SdlAudio::rest() {
    if (device_ == 0) return std::nullopt;
    if (paused_) {
        // Once the sound has faded the device rests until the pause ends.
        if (now() < fadedAt_) return fadedAt_;
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        fading_.reset();
        return std::nullopt;
    }
    const Nanos due = soundEnd_ + kRestAfter;
    if (now() < due) return due;
    SDL_LockAudioDevice(device_);
    const bool silent = synth_.silent();
    SDL_UnlockAudioDevice(device_);
    if (!silent) return now() + kRestAfter;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    return std::nullopt;
}

void SdlAudio::setMuted(bool muted) {
    muted_ = muted;
    change([muted](SpeakerSynth& synth) { synth.setMuted(muted); });
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudio*>(self)->fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 2);
}

void SdlAudio::fill(int16_t* out, size_t count) {
    // The period being made covers the time just gone by: an event the game sends now falls into
    // the next period, never into one already handed to the card.
    const Nanos period = static_cast<Nanos>(count) * kSecond / synth_.sampleRate();
    SpeakerSynth& synth = fading_ ? *fading_ : synth_;
    synth.follow(now() - period);
    synth.render(out, count);
}

}  // namespace bm
