#include "host/speaker/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/sound.h"

namespace bm {

namespace {

constexpr Nanos kSecond = 1000000000LL;
// While nothing sounds, the stream is put back in step with the clock once it is this far off.
constexpr Nanos kIdleSlack = 500000;
// While sound plays, only a stall of the sound output this long moves the stream.
constexpr Nanos kStallSlack = 50000000;
// Where the cone rolls off: above it the response falls 12 dB an octave.
constexpr double kConeHz = 4000.0;
// A change of volume glides over about this long (its time constant), in seconds.
constexpr double kGlideSeconds = 0.002;
// The cone's state below this is rest: its output rounds to silence long before.
constexpr double kConeRest = 1e-9;

}  // namespace

std::string_view toneName(SpeakerTone tone) {
    return tone == SpeakerTone::Raw ? "raw" : "speaker";
}

std::optional<SpeakerTone> parseTone(std::string_view name) {
    for (const SpeakerTone tone : {SpeakerTone::Speaker, SpeakerTone::Raw})
        if (name == toneName(tone)) return tone;
    return std::nullopt;
}

SpeakerSynth::SpeakerSynth(int sampleRate) : rate_(sampleRate) {
    // A Butterworth low-pass by the bilinear transform, its corner pre-warped so that it stands
    // at 4 kHz at any sample rate (or just under half a low one).
    const double corner = std::min(kConeHz, 0.45 * rate_);
    const double k = std::tan(std::numbers::pi * corner / rate_);
    const double q = 1.0 / std::numbers::sqrt2;
    const double norm = 1.0 / (1.0 + k / q + k * k);
    cone_.b0 = k * k * norm;
    cone_.b1 = 2.0 * cone_.b0;
    cone_.b2 = cone_.b0;
    cone_.a1 = 2.0 * (k * k - 1.0) * norm;
    cone_.a2 = (1.0 - k / q + k * k) * norm;
    glide_ = static_cast<float>(1.0 - std::exp(-1.0 / (kGlideSeconds * rate_)));
    gain_ = targetGain_ = volumeGain(volume_);
}

float SpeakerSynth::volumeGain(int volume) {
    const float v = static_cast<float>(std::clamp(volume, 0, kMaxVolume)) / kMaxVolume;
    return v * v;
}

void SpeakerSynth::setVolume(int volume) {
    volume_ = std::clamp(volume, 0, kMaxVolume);
    settleGain();
}

void SpeakerSynth::setMuted(bool muted) {
    muted_ = muted;
    settleGain();
}

void SpeakerSynth::settleGain() {
    targetGain_ = muted_ ? 0.0f : volumeGain(volume_);
    // In silence there is nothing to glide over.
    if (quiet()) gain_ = targetGain_;
}

void SpeakerSynth::setTone(SpeakerTone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    // The cone takes over from where the wave stands, as if it had always been there, so that the
    // change makes no step.
    if (tone_ == SpeakerTone::Speaker) cone_.holdAt(held_);
}

void SpeakerSynth::Cone::holdAt(double level) {
    z2 = (b2 - a2) * level;
    z1 = (b1 - a1) * level + z2;
}

double SpeakerSynth::Cone::pass(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    if (x == 0.0 && std::abs(z1) < kConeRest && std::abs(z2) < kConeRest) z1 = z2 = 0.0;
    return y;
}

float SpeakerSynth::shape(float square) {
    float v = square;
    if (tone_ == SpeakerTone::Speaker) v = static_cast<float>(cone_.pass(square));
    if (gain_ != targetGain_) {
        gain_ += (targetGain_ - gain_) * glide_;
        if (std::abs(targetGain_ - gain_) < 1e-5f) gain_ = targetGain_;
    }
    return v * gain_;
}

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

bool SpeakerSynth::quiet() const {
    return silent() && !raw_ && outLevel_ == 0.0f && held_ == 0.0f && heldCorrection_ == 0.0f &&
           nextCorrection_ == 0.0f && cone_.z1 == 0.0 && cone_.z2 == 0.0;
}

void SpeakerSynth::follow(Nanos time) {
    const Nanos off = timeOfNextSample() - time;
    const Nanos distance = off < 0 ? -off : off;
    if (!anchored_ || (silent() && distance > kIdleSlack) || distance > kStallSlack) anchor(time, position_);
}

void SpeakerSynth::push(const SoundEvent& event) {
    Timed timed{event.kind, event.frequency, event.start, event.start + unitsToNanos(event.units)};
    if (event.holdsQueue) {
        hold(timed);
        return;
    }
    if (event.kind == SoundKind::Stop) {
        // Everything queued is cut off where the stop stands.
        std::erase_if(queue_, [&](const Timed& t) { return t.begin >= timed.begin; });
        for (Timed& t : queue_) t.end = std::min(t.end, timed.begin);
    }
    if (!queue_.empty() && timed.begin < queue_.back().begin) timed.begin = queue_.back().begin;
    queue_.push_back(timed);
}

void SpeakerSynth::hold(const Timed& note) {
    // Whatever would sound from the note's start on waits the note's length: a note or rest that
    // spans the start is cut there and its rest follows the held note.
    const Nanos at = note.begin;
    const Nanos length = note.end - note.begin;
    std::deque<Timed> before;
    std::deque<Timed> after;
    if (sounding_ && current_.end > at) {
        after.push_back(Timed{current_.kind, current_.frequency, at + length, current_.end + length});
        current_.end = at;
    }
    for (const Timed& t : queue_) {
        if (t.begin >= at) {
            after.push_back(Timed{t.kind, t.frequency, t.begin + length, t.end + length});
        } else if (t.end > at) {
            before.push_back(Timed{t.kind, t.frequency, t.begin, at});
            after.push_back(Timed{t.kind, t.frequency, at + length, t.end + length});
        } else {
            before.push_back(t);
        }
    }
    before.push_back(note);
    before.insert(before.end(), after.begin(), after.end());
    queue_ = std::move(before);
}

void SpeakerSynth::edge(double at, float height) {
    // Two-sample polynomial band-limited step: the step's corners are rounded off in the sample
    // before it and the sample after it.
    const auto before = static_cast<float>(static_cast<double>(position_) - at);  // in [-1, 0]
    const float after = before + 1.0f;                                            // in [0, 1]
    heldCorrection_ += height * (1.0f + before) * (1.0f + before) * 0.5f;
    nextCorrection_ -= height * (1.0f - after) * (1.0f - after) * 0.5f;
}

float SpeakerSynth::level() const {
    // While the tone timer is restarted for clicks it no longer makes the note's square wave: the
    // cone is out for a click's pulse and at rest between them.
    if (raw_) return clickEnds_.empty() ? 0.0f : kAmplitude;
    return noteLevel_;
}

void SpeakerSynth::settle(double at) {
    const float now = level();
    if (now == outLevel_) return;
    edge(at, now - outLevel_);
    outLevel_ = now;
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
            noteLevel_ = audible ? (phase_ < 0.5 ? kAmplitude : -kAmplitude) : 0.0f;
            // A note or rest takes the loudspeaker back from the clicks.
            raw_ = false;
            clickEnds_.clear();
            break;
        }
        case SoundKind::Click: {
            const double end = at + clickWidth(event.frequency);
            clickEnds_.insert(std::upper_bound(clickEnds_.begin(), clickEnds_.end(), end), end);
            raw_ = true;
            // The run of restarts holds the loudspeaker until a little after its last click.
            rawEnd_ = std::max(rawEnd_, at + 2.0 * static_cast<double>(Sound::kClickNanos * rate_) / kSecond);
            break;
        }
        case SoundKind::Stop:
            sounding_ = false;
            noteLevel_ = 0;
            raw_ = false;
            clickEnds_.clear();
            break;
    }
    settle(at);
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
        noteLevel_ = falling ? -kAmplitude : kAmplitude;
        settle(at);
    }
    const double limit = phase_ < 0.5 ? 0.5 : 1.0;
    phase_ = std::min(phase_ + (to - t) * rate, std::nextafter(limit, 0.0));
}

void SpeakerSynth::advanceTo(double until) {
    double t = sampleTime_;
    for (;;) {
        enum class Next { None, Event, NoteEnd, ClickEnd, RawEnd } next = Next::None;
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
        if (raw_ && clickEnds_.empty()) {
            const double e = std::max(rawEnd_, t);
            if (e <= at) at = e, next = Next::RawEnd;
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
                noteLevel_ = 0;
                settle(t);
                break;
            case Next::ClickEnd:
                clickEnds_.pop_front();
                settle(t);
                break;
            case Next::RawEnd:
                raw_ = false;
                settle(t);
                break;
        }
    }
}

void SpeakerSynth::render(float* out, size_t count) {
    size_t i = 0;
    while (i < count) {
        if (quiet()) {
            // Nothing sounds and nothing is waiting: silence needs no work sample by sample.
            std::fill(out + i, out + count, 0.0f);
            position_ += static_cast<int64_t>(count - i);
            sampleTime_ = static_cast<double>(position_);
            gain_ = targetGain_;
            return;
        }
        advanceTo(static_cast<double>(position_ + 1));
        out[i++] = shape(held_ + heldCorrection_);
        held_ = outLevel_ + nextCorrection_;
        heldCorrection_ = 0;
        nextCorrection_ = 0;
        ++position_;
    }
}

void SpeakerSynth::render(int16_t* out, size_t count) {
    constexpr size_t kChunk = 512;
    float buffer[kChunk];
    const float gain = 32767.0f;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kChunk, count - done);
        render(buffer, n);
        for (size_t i = 0; i < n; ++i)
            out[done + i] = static_cast<int16_t>(std::lrint(std::clamp(buffer[i], -1.0f, 1.0f) * gain));
        done += n;
    }
}

}  // namespace bm
