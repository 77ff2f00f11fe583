#include "platform/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host.h"
#include "platform/errors.h"

namespace bm {
namespace {

struct SoundFixture : ::testing::Test {
    test::FakeHost host;
    Sound sound{host, [this](Nanos deadline) { host.waitUntil(deadline); }};

    // The events as "kind frequency units", the mode left out.
    std::vector<std::string> events() const {
        static const char* kinds[] = {"note", "rest", "stop", "click"};
        std::vector<std::string> lines;
        for (const SoundEvent& e : host.events)
            lines.push_back(std::string(kinds[static_cast<int>(e.kind)]) + " " + std::to_string(e.frequency) +
                            " " + std::to_string(e.units));
        return lines;
    }
};

TEST(SoundTable, FrequenciesComeFromOctaveSixHalvedAndRounded) {
    struct Case {
        int octave, semitone;
        int32_t hz;
    };
    for (const Case c : {Case{6, 0, 4186}, Case{6, 11, 7902}, Case{4, 0, 1047}, Case{2, 9, 440},
                         Case{3, 3, 622}, Case{0, 0, 65}, Case{0, 11, 123}, Case{5, 1, 2218}})
        EXPECT_EQ(Sound::noteFrequency(c.octave, c.semitone), c.hz) << c.octave << "/" << c.semitone;
}

TEST_F(SoundFixture, NoteLengthsDotsAndArticulation) {
    struct Case {
        const char* music;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // A quarter at tempo 120 is 291 units; normal articulation sounds 7/8 of it.
        {"MBT120L4O4C", {"note 1047 254"}},
        {"MBMLC", {"note 1047 291"}},
        {"MBMSC", {"note 1047 218"}},
        // Dots: x3/2 each, the note's own length applies to it only.
        {"MBMLC.", {"note 1047 436"}},
        {"MBMLC2..", {"note 1047 1309"}},
        {"MBMLC8D", {"note 1047 145", "note 1175 291"}},
        // Sharps, flats, note numbers and rests (N0 is a rest of the default length).
        {"MBMLO2A#B-E-", {"note 466 291", "note 466 291", "note 311 291"}},
        {"MBMLN1N84N0", {"note 65 291", "note 7902 291", "rest 0 291"}},
        {"MBP4.p16", {"rest 0 436", "rest 0 72"}},
        // Lower case and the slowest and fastest tempo.
        {"mbmlt32l1c", {"note 1047 4368"}},
        {"MBMLT255L64C", {"note 1047 8"}},
    };
    for (const Case& c : cases) {
        test::FakeHost fresh;
        Sound s(fresh, [&](Nanos d) { fresh.waitUntil(d); });
        s.playMusic(c.music);
        host.events = fresh.events;
        EXPECT_EQ(events(), c.expected) << c.music;
    }
}

TEST_F(SoundFixture, BackgroundTuneQueuesEveryNoteAndRestAndReturnsAtOnce) {
    // G G G E- (rest) F F F D: eight notes and one rest; the articulation's silence is no entry.
    sound.playMusic("MBT200O2L8GGGE-2.P8FFFD2.");
    EXPECT_EQ(host.clock, 0);
    EXPECT_EQ(sound.queued(), 9u);
    // An eighth at tempo 200 is 87 units; E- is D# of octave 2 for a dotted half: 349 x 3/2 = 523.
    ASSERT_EQ(host.events.size(), 9u);
    EXPECT_EQ(events()[3], "note 311 457");
    EXPECT_EQ(events()[4], "rest 0 87");
    for (const SoundEvent& e : host.events) EXPECT_TRUE(e.background);
    EXPECT_EQ(host.events[4].start, unitsToNanos(3 * 87 + 523));

    // The next string only continues the melody: tempo, length, octave and mode stay.
    sound.playMusic("G");
    EXPECT_EQ(events().back(), "note 392 76");
    EXPECT_TRUE(host.events.back().background);
    EXPECT_EQ(sound.queued(), 10u);
}

TEST_F(SoundFixture, ForegroundReturnsWhenTheStringHasSounded) {
    sound.playMusic("T120L4CD");
    EXPECT_EQ(host.clock, unitsToNanos(582));
    EXPECT_FALSE(host.events[0].background);
    EXPECT_EQ(sound.queued(), 0u);
}

TEST_F(SoundFixture, LongTuneKeepsItsEdgesOnTheUnitCount) {
    // 300 sixty-fourth notes of 18 units: the queue holds 256, so the call waits for 44 of them.
    sound.playMusic("MBT120L64" + std::string(300, 'C'));
    EXPECT_EQ(sound.queued(), Sound::kQueueCapacity);
    EXPECT_EQ(host.clock, unitsToNanos(44 * 18));
    for (size_t i = 0; i < host.events.size(); ++i)
        ASSERT_EQ(host.events[i].start, unitsToNanos(static_cast<int64_t>(i) * 18)) << i;
}

TEST_F(SoundFixture, MalformedMusicIsAnIllegalFunctionCall) {
    for (const char* music : {"B#",  "C-", "E#", "F-", "E+",  "B+", "O7", "L0", "L65", "T31", "T256",
                              "N85", "P0", "P",  "O",  "C65", "C0", "MX", "M",  "X",   "<"}) {
        try {
            sound.playMusic(music);
            ADD_FAILURE() << music << " was accepted";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.message, err::kIllegalFunctionCall) << music;
        }
    }
}

TEST_F(SoundFixture, ToneUnitsWaitsAndErrors) {
    sound.tone(440, 1.0f);  // 32 units, and the game waits for it
    EXPECT_EQ(events(), std::vector<std::string>{"note 440 32"});
    EXPECT_EQ(host.clock, unitsToNanos(32));

    sound.tone(37, 1.0f / 64);  // half a unit rounds up
    EXPECT_EQ(events().back(), "note 37 1");
    sound.tone(500, 5000.0f);  // at most 65535 units
    EXPECT_EQ(events().back(), "note 500 65535");

    for (const int32_t hz : {36, 0, -440}) EXPECT_THROW(sound.tone(hz, 1.0f), PlatformError) << hz;
    EXPECT_THROW(sound.tone(440, -1.0f), PlatformError);
}

TEST_F(SoundFixture, ZeroLengthToneStopsAllSoundAndEmptiesTheQueue) {
    sound.playMusic("MBT120L4CDEFG");
    host.clock = unitsToNanos(100);
    sound.tone(440, 0.01f);  // 0.32 units: nothing sounds
    EXPECT_EQ(events().back(), "stop 0 0");
    EXPECT_EQ(host.events.back().start, unitsToNanos(100));
    EXPECT_EQ(sound.queued(), 0u);
    EXPECT_EQ(host.clock, unitsToNanos(100));
    // What follows starts at once, not after the notes that were cut off.
    sound.playMusic("C");
    EXPECT_EQ(host.events.back().start, unitsToNanos(100));
}

TEST_F(SoundFixture, BeepSoundsAtOnceAndHoldsTheBackgroundMusicForItsLength) {
    // Alone, the beep is an ordinary foreground note.
    sound.beep();
    EXPECT_EQ(events().back(), "note 800 128");
    EXPECT_FALSE(host.events.back().holdsQueue);
    EXPECT_EQ(host.clock, unitsToNanos(128));

    // Over background music it starts now, not after the queue, and the game goes on 128 units
    // later; the music is held as long, so what is queued after it lands 128 units later too.
    host.clock = 0;
    host.events.clear();
    test::FakeHost fresh;
    Sound s(fresh, [&](Nanos d) { fresh.waitUntil(d); });
    s.playMusic("MBT120L4C");
    s.tone(880, 2.0f);
    EXPECT_EQ(fresh.clock, 0);
    fresh.clock = unitsToNanos(100);
    s.beep();
    const SoundEvent& beep = fresh.events.back();
    EXPECT_EQ(beep.frequency, 800);
    EXPECT_FALSE(beep.background);
    EXPECT_TRUE(beep.holdsQueue);
    EXPECT_EQ(beep.start, unitsToNanos(100));
    EXPECT_EQ(fresh.clock, unitsToNanos(100) + unitsToNanos(128));
    EXPECT_EQ(s.queued(), 2u);  // the held note and the tone are still to come
    s.playMusic("C");
    EXPECT_EQ(fresh.events.back().start, unitsToNanos(291 + 64) + unitsToNanos(128));
}

TEST_F(SoundFixture, CrashNoiseIsFourThousandFiveHundredClicksInAboutASecond) {
    sound.speakerRaw(0x4F);
    for (int i = 0; i < 300; ++i)
        for (int v = 1; v <= 15; ++v) sound.speakerTimerHigh(v);
    ASSERT_EQ(host.events.size(), 4500u);
    // The high byte of the count is the value in binary-coded decimal: 10 is 0x10, 15 is 0x15.
    EXPECT_EQ(events()[0], "click 256 0");
    EXPECT_EQ(events()[9], "click 4096 0");
    EXPECT_EQ(events()[14], "click 5376 0");
    EXPECT_EQ(host.events.back().start, 4499 * Sound::kClickNanos);
    EXPECT_GT(host.clock, 980000000);
    EXPECT_LE(host.clock, 1000000000);

    // A tone takes the loudspeaker back: restarts after it make no click.
    sound.tone(440, 1.0f);
    host.events.clear();
    sound.speakerTimerHigh(5);
    EXPECT_TRUE(host.events.empty());
}

}  // namespace
}  // namespace bm
