#include "host/speaker_synth.h"

#include <algorithm>
#include <cmath>

namespace bm {

namespace {

constexpr Nanos kSecond = 1000000000LL;
// While nothing sounds, the stream is put back in step with the clock once it is this far off.
constexpr Nanos kIdleSlack = 500000;
// While sound plays, only a stall of the sound output this long moves the stream.
constexpr Nanos kStallSlack = 50000000;

}  // namespace

SpeakerSynth::SpeakerSynth(int sampleRate) : rate_(sampleRate) {}

// The width of a click's pulse in samples. The tone timer, restarted in one-shot mode, holds the
// cone out for the new count; the pulse here is that time shortened 24-fold, so that the quick
// run of restarts (one every 1/4500 s) leaves a gap after each pulse and the changing counts
// change the rasp's colour.
double SpeakerSynth::clickWidth(int32_t count) const {
    const double samples = static_cast<double>(count) * rate_ / static_cast<double>(kTimerHz) / 24;
    return std::clamp(samples, 0.5, 10.0);
}

void SpeakerSynth::anchor(Nanos time, int64_t position) {
    anchored_ = true;
    anchorTime_ = time;
    anchorPosition_ = position;
}

Nanos SpeakerSynth::timeOfNextSample() const {
    return anchorTime_ + (position_ - anchorPosition_) * kSecond / rate_;
}

double SpeakerSynth::positionOf(Nanos time) const {
    // Exact integer arithmetic for the whole samples, so that the place of an edge depends only on
    // its own start time, never on a sum of rounded durations.
    const int64_t scaled = (time - anchorTime_) * rate_;
    int64_t whole = scaled / kSecond;
    int64_t rest = scaled % kSecond;
    if (rest < 0) {
        whole -= 1;
        rest += kSecond;
    }
    return static_cast<double>(anchorPosition_ + whole) +
           static_cast<double>(rest) / static_cast<double>(kSecond);
}

bool SpeakerSynth::silent() const {
    return !sounding_ && queue_.empty() && clickEnds_.empty();
}

void SpeakerSynth::follow(Nanos time) {
    const Nanos off = timeOfNextSample() - time;
    const Nanos distance = off < 0 ? -off : off;
    if (!anchored_ || (silent() && distance > kIdleSlack) || distance > kStallSlack) anchor(time, position_);
}

void SpeakerSynth::push(const SoundEvent& event) {
    Timed timed{event.kind, event.frequency, event.start, event.start + unitsToNanos(event.units)};
    if (event.kind == SoundKind::Stop) {
        // Everything queued is cut off where the stop stands.
        std::erase_if(queue_, [&](const Timed& t) { return t.begin >= timed.begin; });
        for (Timed& t : queue_) t.end = std::min(t.end, timed.begin);
    }
    if (!queue_.empty() && timed.begin < queue_.back().begin) timed.begin = queue_.back().begin;
    queue_.push_back(timed);
}

void SpeakerSynth::edge(double at, float height) {
    // Two-sample polynomial band-limited step: the step's corners are rounded off in the sample
    // before it and the sample after it.
    const auto before = static_cast<float>(static_cast<double>(position_) - at);  // in [-1, 0]
    const float after = before + 1.0f;                                            // in [0, 1]
    heldCorrection_ += height * (1.0f + before) * (1.0f + before) * 0.5f;
    nextCorrection_ -= height * (1.0f - after) * (1.0f - after) * 0.5f;
}

void SpeakerSynth::begin(const Timed& event, double at) {
    switch (event.kind) {
        case SoundKind::Note:
        case SoundKind::Rest: {
            sounding_ = true;
            current_ = event;
            // Above two fifths of the sample rate a square wave is no longer heard, only its aliases
            // would be: such a note stays silent.
            const bool audible =
                event.kind == SoundKind::Note && event.frequency > 0 && event.frequency < rate_ * 2 / 5;
            // The wave goes on from the phase the last note left, so notes join without a click.
            const float level = audible ? (phase_ < 0.5 ? kAmplitude : -kAmplitude) : 0.0f;
            edge(at, level - noteLevel_);
            noteLevel_ = level;
            break;
        }
        case SoundKind::Click: {
            clickLevel_ += kAmplitude;
            edge(at, kAmplitude);
            const double end = at + clickWidth(event.frequency);
            clickEnds_.insert(std::upper_bound(clickEnds_.begin(), clickEnds_.end(), end), end);
            break;
        }
        case SoundKind::Stop:
            sounding_ = false;
            edge(at, -(noteLevel_ + clickLevel_));
            noteLevel_ = 0;
            clickLevel_ = 0;
            clickEnds_.clear();
            break;
    }
}

void SpeakerSynth::advanceSquare(double from, double to) {
    if (!sounding_ || current_.kind != SoundKind::Note || noteLevel_ == 0.0f) return;
    const double rate = static_cast<double>(current_.frequency) / rate_;  // cycles a sample
    double t = from;
    for (;;) {
        const double target = phase_ < 0.5 ? 0.5 : 1.0;
        const double at = t + (target - phase_) / rate;
        if (at > to) break;
        t = at;
        const bool falling = target == 0.5;
        phase_ = falling ? 0.5 : 0.0;
        edge(at, falling ? -2 * kAmplitude : 2 * kAmplitude);
        noteLevel_ = falling ? -kAmplitude : kAmplitude;
    }
    const double limit = phase_ < 0.5 ? 0.5 : 1.0;
    phase_ = std::min(phase_ + (to - t) * rate, std::nextafter(limit, 0.0));
}

void SpeakerSynth::advanceTo(double until) {
    double t = sampleTime_;
    for (;;) {
        enum class Next { None, Event, NoteEnd, ClickEnd } next = Next::None;
        double at = until;
        if (!queue_.empty()) {
            const double b = std::max(positionOf(queue_.front().begin), t);
            if (b <= at) at = b, next = Next::Event;
        }
        if (sounding_) {
            const double e = std::max(positionOf(current_.end), t);
            if (e <= at) at = e, next = Next::NoteEnd;
        }
        if (!clickEnds_.empty()) {
            const double e = std::max(clickEnds_.front(), t);
            if (e <= at) at = e, next = Next::ClickEnd;
        }
        advanceSquare(t, at);
        t = at;
        switch (next) {
            case Next::None:
                sampleTime_ = until;
                return;
            case Next::Event: {
                const Timed event = queue_.front();
                queue_.pop_front();
                begin(event, t);
                break;
            }
            case Next::NoteEnd:
                sounding_ = false;
                edge(t, -noteLevel_);
                noteLevel_ = 0;
                break;
            case Next::ClickEnd:
                clickEnds_.pop_front();
                clickLevel_ -= kAmplitude;
                edge(t, -kAmplitude);
                break;
        }
    }
}

void SpeakerSynth::render(float* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        advanceTo(static_cast<double>(position_ + 1));
        out[i] = held_ + heldCorrection_;
        held_ = noteLevel_ + clickLevel_ + nextCorrection_;
        heldCorrection_ = 0;
        nextCorrection_ = 0;
        ++position_;
    }
}

void SpeakerSynth::render(int16_t* out, size_t count, float volume) {
    constexpr size_t kChunk = 512;
    float buffer[kChunk];
    const float gain = 32767.0f * volume;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kChunk, count - done);
        render(buffer, n);
        for (size_t i = 0; i < n; ++i)
            out[done + i] = static_cast<int16_t>(std::lrint(std::clamp(buffer[i], -1.0f, 1.0f) * gain));
        done += n;
    }
}

}  // namespace bm
