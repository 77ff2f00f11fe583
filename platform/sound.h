// The one-voice loudspeaker: music strings, tones, beeps and the raw timer clicks of the crash
// noise. The note queue, its capacity and its foreground/background rules live here; the host only
// turns the events into sound.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "platform/host_values.h"

namespace bm {

class Host;

class Sound {
  public:
    // Queue room: more than the longest music string the game plays at once.
    static constexpr size_t kQueueCapacity = 256;

    enum class Articulation { Normal, Legato, Staccato };
    struct MusicState {
        int octave = 4;
        int length = 4;
        int tempo = 120;
        Articulation articulation = Articulation::Normal;
        bool background = false;
    };

    // `wait` blocks until a deadline on the host's clock (the machine presents the frame first);
    // `start` says where a sound the game waits for begins when nothing is queued (the machine's
    // running timeline; the host's clock when not given).
    Sound(Host& host, std::function<void(Nanos)> wait, std::function<Nanos()> start = {});

    // Interprets a music string; foreground strings return when they have sounded.
    void playMusic(std::string_view text);
    // frequency >= 37 Hz for `ticks` clock ticks of 1/18.2 s; 0 units stops all sound at once.
    void tone(int32_t frequency, float ticks);
    // 800 Hz for 128 units, at once; the game waits for it. Background music playing meanwhile is
    // held for the beep and goes on after it.
    void beep();
    void speakerRaw(int value);
    void speakerTimerHigh(int value);
    // All sound stops at once and the queue empties (what a zero-length tone does).
    void stop();

    const MusicState& musicState() const { return music_; }
    // Notes and rests still waiting to sound or sounding now.
    size_t queued();

    // The duration of a note of length L at tempo T, before dots and articulation.
    static uint32_t noteUnits(int tempo, int length) {
        return static_cast<uint32_t>(139776 / (tempo * length));
    }
    // Frequency of note 0..11 (C..B) of an octave 0..6.
    static int32_t noteFrequency(int octave, int semitone);

    // The time one restart of the tone timer takes: the crash noise's 4500 restarts last a second.
    static constexpr Nanos kClickNanos = 1000000000LL / 4500;

  private:
    // Queues one entry of `units` whose first `soundUnits` sound (the rest is the articulation's
    // silence) and returns when it ends.
    Nanos enqueue(SoundKind kind, int32_t frequency, uint32_t units, uint32_t soundUnits, bool background);
    void dropFinished();
    void playNote(int32_t frequency, uint32_t units, Nanos& lastForegroundEnd);

    Host& host_;
    std::function<void(Nanos)> wait_;
    std::function<Nanos()> start_;
    MusicState music_;
    std::deque<Nanos> queueEnds_;  // end time of every queued entry, in order
    Nanos queueEnd_ = 0;           // when the last queued entry ends
    // Note edges are counted in units from the start of the current unbroken run of entries, so
    // that a long tune never drifts from rounding each note to nanoseconds.
    Nanos runOrigin_ = 0;
    int64_t runUnits_ = 0;
    bool speakerOn_ = false;  // the loudspeaker switched to the raw tone timer
    Nanos clickClock_ = 0;    // when the last timer restart has had its time
};

}  // namespace bm
