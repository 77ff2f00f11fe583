#include "platform/sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "platform/errors.h"
#include "platform/host.h"

namespace bm {

namespace {

// Octave 6, C to B, in hertz; lower octaves halve these and round to the nearest hertz.
constexpr std::array<int32_t, 12> kOctave6 = {4186, 4435, 4699, 4978, 5274, 5588,
                                              5920, 6272, 6645, 7040, 7459, 7902};
// The semitone of each letter A..G counted from C.
constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};

// A unit count after which a run of notes moves its origin on: 1,193,182 units are exactly
// 2048 seconds, so the move loses nothing and the nanosecond sums stay far from overflow.
constexpr int64_t kRunRebaseUnits = kTimerHz;

constexpr Nanos kClickWaitSlack = 16000000;  // clicks wait for the clock about once a frame

// Reads a music string one command at a time.
class MusicReader {
  public:
    explicit MusicReader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpaces();
        return position_ >= text_.size();
    }
    char next() {
        skipSpaces();
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_++])));
    }
    // The character that follows, upper case, or 0 at the end (spaces are not skipped).
    char peek() const {
        return position_ < text_.size()
                   ? static_cast<char>(std::toupper(static_cast<unsigned char>(text_[position_])))
                   : '\0';
    }
    void skip() { ++position_; }

    // An optional number; nothing when no digit follows.
    std::optional<int> number() {
        if (position_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[position_])))
            return {};
        int value = 0;
        while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
            value = std::min(value * 10 + (text_[position_] - '0'), 1000000);
            ++position_;
        }
        return value;
    }
    // A number that must be present and within min..max.
    int numberIn(int min, int max) {
        const std::optional<int> value = number();
        if (!value || *value < min || *value > max) fail(err::kIllegalFunctionCall);
        return *value;
    }
    int dots() {
        int count = 0;
        while (peek() == '.') {
            skip();
            ++count;
        }
        return count;
    }

  private:
    void skipSpaces() {
        while (position_ < text_.size() && text_[position_] == ' ') ++position_;
    }

    std::string_view text_;
    size_t position_ = 0;
};

// Each dot multiplies the duration by 3/2.
uint32_t dotted(uint32_t units, int dots) {
    uint64_t numerator = units;
    uint64_t denominator = 1;
    for (int i = 0; i < dots && i < 16; ++i) {
        numerator *= 3;
        denominator *= 2;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(numerator / denominator, UINT32_MAX));
}

// The semitone of a note letter with its sharp or flat; B#, C-, E# and F- do not exist.
int noteSemitone(char letter, MusicReader& reader) {
    int semitone = kLetterSemitone[static_cast<size_t>(letter - 'A')];
    const char sign = reader.peek();
    if (sign == '#' || sign == '+') {
        reader.skip();
        if (letter == 'B' || letter == 'E') fail(err::kIllegalFunctionCall);
        ++semitone;
    } else if (sign == '-') {
        reader.skip();
        if (letter == 'C' || letter == 'F') fail(err::kIllegalFunctionCall);
        --semitone;
    }
    return semitone;
}

}  // namespace

Sound::Sound(Host& host, std::function<void(Nanos)> wait, std::function<Nanos()> start)
    : host_(host), wait_(std::move(wait)), start_(std::move(start)) {
    if (!start_) start_ = [this] { return host_.now(); };
}

int32_t Sound::noteFrequency(int octave, int semitone) {
    const int shift = 6 - octave;
    const int32_t top = kOctave6[static_cast<size_t>(semitone)];
    return shift == 0 ? top : (top + (1 << (shift - 1))) >> shift;  // rounded to the nearest hertz
}

void Sound::dropFinished() {
    const Nanos now = host_.now();
    while (!queueEnds_.empty() && queueEnds_.front() <= now) queueEnds_.pop_front();
}

size_t Sound::queued() {
    dropFinished();
    return queueEnds_.size();
}

Nanos Sound::enqueue(SoundKind kind, int32_t frequency, uint32_t units, uint32_t soundUnits,
                     bool background) {
    dropFinished();
    while (queueEnds_.size() >= kQueueCapacity) {
        wait_(queueEnds_.front());
        dropFinished();
    }
    if (queueEnds_.empty()) {
        // The loudspeaker is silent: a new run of notes starts now, unless this one follows the
        // last without a break (the game waited for it and went on): then the run goes on, its
        // edges still counted in units from where it began.
        const Nanos origin = std::max(start_(), queueEnd_);
        if (origin != queueEnd_) {
            runOrigin_ = origin;
            runUnits_ = 0;
        }
    }
    if (runUnits_ >= kRunRebaseUnits) {
        runOrigin_ += unitsToNanos(kRunRebaseUnits);
        runUnits_ -= kRunRebaseUnits;
    }
    const Nanos start = runOrigin_ + unitsToNanos(runUnits_);
    runUnits_ += units;
    const Nanos end = runOrigin_ + unitsToNanos(runUnits_);
    host_.sound(SoundEvent{kind, frequency, soundUnits, background, start});
    queueEnds_.push_back(end);
    queueEnd_ = end;
    return end;
}

void Sound::playNote(int32_t frequency, uint32_t units, Nanos& lastForegroundEnd) {
    Nanos end = 0;
    if (frequency == 0) {
        end = enqueue(SoundKind::Rest, 0, units, units, music_.background);
    } else {
        uint32_t sounding = units;
        if (music_.articulation == Articulation::Normal) sounding = units * 7 / 8;
        if (music_.articulation == Articulation::Staccato) sounding = units * 3 / 4;
        end = enqueue(SoundKind::Note, frequency, units, sounding, music_.background);
    }
    if (!music_.background) lastForegroundEnd = end;
}

void Sound::playMusic(std::string_view text) {
    speakerOn_ = false;
    MusicReader reader(text);
    Nanos lastForegroundEnd = 0;
    while (!reader.atEnd()) {
        const char command = reader.next();
        switch (command) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': {
                const int semitone = noteSemitone(command, reader);
                const std::optional<int> length = reader.number();
                if (length && (*length < 1 || *length > 64)) fail(err::kIllegalFunctionCall);
                const uint32_t units =
                    dotted(noteUnits(music_.tempo, length.value_or(music_.length)), reader.dots());
                playNote(noteFrequency(music_.octave, semitone), units, lastForegroundEnd);
                break;
            }
            case 'N': {
                const int note = reader.numberIn(0, 84);
                const uint32_t units = dotted(noteUnits(music_.tempo, music_.length), reader.dots());
                playNote(note == 0 ? 0 : noteFrequency((note - 1) / 12, (note - 1) % 12), units,
                         lastForegroundEnd);
                break;
            }
            case 'P': {
                const int length = reader.numberIn(1, 64);
                playNote(0, dotted(noteUnits(music_.tempo, length), reader.dots()), lastForegroundEnd);
                break;
            }
            case 'O':
                music_.octave = reader.numberIn(0, 6);
                break;
            case 'L':
                music_.length = reader.numberIn(1, 64);
                break;
            case 'T':
                music_.tempo = reader.numberIn(32, 255);
                break;
            case 'M': {
                const char mode = reader.atEnd() ? '\0' : reader.next();
                if (mode == 'F')
                    music_.background = false;
                else if (mode == 'B')
                    music_.background = true;
                else if (mode == 'N')
                    music_.articulation = Articulation::Normal;
                else if (mode == 'L')
                    music_.articulation = Articulation::Legato;
                else if (mode == 'S')
                    music_.articulation = Articulation::Staccato;
                else
                    fail(err::kIllegalFunctionCall);
                break;
            }
            default:
                fail(err::kIllegalFunctionCall);
        }
    }
    // A foreground string returns when its last note has sounded.
    if (lastForegroundEnd != 0) wait_(lastForegroundEnd);
}

void Sound::tone(int32_t frequency, float ticks) {
    if (frequency < 37 || frequency > 32767 || !(ticks >= 0.0f)) fail(err::kIllegalFunctionCall);
    const float product = ticks * 32.0f;
    const double units = std::min(std::round(static_cast<double>(product)), 65535.0);
    if (units == 0.0) {
        stop();
        return;
    }
    speakerOn_ = false;
    const auto length = static_cast<uint32_t>(units);
    const Nanos end = enqueue(SoundKind::Note, frequency, length, length, music_.background);
    if (!music_.background) wait_(end);
}

void Sound::beep() {
    constexpr uint32_t kBeepUnits = 128;
    speakerOn_ = false;
    dropFinished();
    if (queueEnds_.empty()) {
        wait_(enqueue(SoundKind::Note, 800, kBeepUnits, kBeepUnits, false));
        return;
    }
    // Background music is playing: the beep sounds now, over it, and the music waits for the beep
    // and then goes on where it was, so that a wrong key never waits for a whole tune.
    const Nanos now = start_();
    const Nanos length = unitsToNanos(kBeepUnits);
    host_.sound(SoundEvent{SoundKind::Note, 800, kBeepUnits, false, now, true});
    for (Nanos& end : queueEnds_) end += length;
    queueEnd_ += length;
    runOrigin_ += length;
    wait_(now + length);
}

void Sound::stop() {
    const Nanos now = host_.now();
    host_.sound(SoundEvent{SoundKind::Stop, 0, 0, music_.background, now});
    queueEnds_.clear();
    queueEnd_ = now;
    runOrigin_ = now;
    runUnits_ = 0;
    speakerOn_ = false;
}

void Sound::speakerRaw(int value) {
    if (value < 0 || value > 255) fail(err::kIllegalFunctionCall);
    // Bit 0 lets the tone timer run, bit 1 connects it to the loudspeaker.
    speakerOn_ = (value & 3) == 3;
}

void Sound::speakerTimerHigh(int value) {
    if (value < 0 || value > 99) fail(err::kIllegalFunctionCall);
    const int32_t count = (((value / 10) << 4) | (value % 10)) << 8;  // the value in binary-coded decimal
    const Nanos now = host_.now();
    const Nanos start = std::max(now, clickClock_);
    if (speakerOn_) host_.sound(SoundEvent{SoundKind::Click, count, 0, false, start});
    clickClock_ = start + kClickNanos;
    if (clickClock_ - now >= kClickWaitSlack) wait_(clickClock_);
}

}  // namespace bm
