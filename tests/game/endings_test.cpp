// The endings: the loss test, promotions with the victory, the time-up ending, the overload endings
// in their order, and the end of game with the record file.
#include "game/endings.h"

#include <gtest/gtest.h>

#include "game/chart_screen.h"
#include "game/sailing.h"
#include "play/play_loop.h"
#include "ports/end_of_game.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

// Both ends are included, so rows 5 to 12 give eight strings. Blanks at the start of a row survive
// the trimming, as the closing-screen checks below expect them; only the padding at the end is
// dropped.
std::vector<std::string> rows(const ScriptedGame& g, int from, int to) {
    std::vector<std::string> out;
    for (int r = from; r <= to; ++r) out.push_back(trimmed(g.row(r)));
    return out;
}

// A prepared game on the chart, the captain called Tom.
struct Prepared : ScriptedGame {
    // The startup phases are skipped, so tests set just the state they need and enter the game at
    // a chosen phase. When the scripted keys give out, a run stops at the prompt then waiting. An
    // empty script is thus the way to inspect the first screen that asks for a key.
    explicit Prepared(const std::string& keys) : ScriptedGame(keys) {
        prepareWithoutStartup();
        game.s.playerName = "Tom";
    }
};

// Phases change by throwing a Handover, which this helper turns into a comparable value.
// Phase::Exit is the answer for a plain return, so a real handover to Exit would look the same as
// no handover at all.
Phase handoverOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Handover& h) {
        return h.next;
    }
    return Phase::Exit;
}

TEST(ShipLost, TheLimits) {
    struct Case {
        int16_t repairPoints, men;
        bool lost;
    };
    // Either limit alone is enough: 20 repair points or 10 men lose the ship, while 21 and 11
    // together are the smallest values that keep it afloat. The last row shows that a sound hull
    // does not make up for a lost crew.
    for (const Case& c : {Case{21, 11, false}, Case{20, 11, true}, Case{21, 10, true}, Case{200, 0, true}}) {
        Prepared g("");
        g.game.s.repairPoints = c.repairPoints;
        g.game.s.men = c.men;
        EXPECT_EQ(handoverOf([&] { checkShipLost(g.game); }), c.lost ? Phase::ShipLost : Phase::Exit)
            << c.repairPoints << " " << c.men;
    }
}

TEST(ShipLost, NegativeValuesAreShownAsZero) {
    Prepared g("");
    g.game.s.repairPoints = -7;
    g.game.s.men = -3;
    g.game.s.points = 250.5f;
    g.game.s.taels = 75;
    // This is an ASSERT because the screen checked below only makes sense if the test really ended
    // the game.
    ASSERT_EQ(handoverOf([&] { checkShipLost(g.game); }), Phase::ShipLost);
    g.run(Phase::ShipLost);  // stops at the prompt of the closing sequence
    EXPECT_EQ(rows(g, 5, 12),
              (std::vector<std::string>{
                  "Sorry!", "Your ship went down with all hands!", "You got 250.5 point and had 75 taels!",
                  "", "", "You ended with 0 men", "and 0 repair points", "Press any key to continue!"}));
}

TEST(Overload, EachLimitAndItsOrder) {
    struct Case {
        int32_t taels;
        int16_t men, cannon;
        float grain;
        Phase next;
        OverloadKind kind;
    };
    using K = OverloadKind;
    // The first row sits exactly on all four limits (30000, 500, 150, 700) and must not end the
    // game, so each limit is exceeded only by going above it. The next four rows break one limit
    // each. The last three break several at once and show which wins: money before men, men before
    // cannon, cannon before grain.
    for (const Case& c : {Case{30000, 500, 150, 700.0f, Phase::Exit, K::Money},
                          Case{30001, 200, 20, 30.0f, Phase::Overload, K::Money},
                          Case{600, 501, 20, 30.0f, Phase::Overload, K::Men},
                          Case{600, 200, 151, 30.0f, Phase::Overload, K::Cannon},
                          Case{600, 200, 20, 700.5f, Phase::Overload, K::Grain},
                          Case{30001, 501, 151, 701.0f, Phase::Overload, K::Money},
                          Case{600, 501, 151, 701.0f, Phase::Overload, K::Men},
                          Case{600, 200, 151, 701.0f, Phase::Overload, K::Cannon}}) {
        Prepared g("");
        g.game.s.taels = c.taels;
        g.game.s.men = c.men;
        g.game.s.cannon = c.cannon;
        g.game.s.grain = c.grain;
        EXPECT_EQ(handoverOf([&] { redrawPanel(g.game); }), c.next);
        // Without a handover there is no ending to name; the kind in the first row is only a
        // filler and is not compared.
        if (c.next == Phase::Overload) {
            EXPECT_EQ(g.game.overloadKind, c.kind);
        }
    }
}

TEST(Overload, TheScreenOfEachEnding) {
    struct Case {
        OverloadKind kind;
        const char* line;
    };
    // The kind is passed in directly, so the line on the screen follows from it and not from the
    // amounts: the taels stay at 30001 even for the men, cannon and grain endings.
    for (const Case& c : {Case{OverloadKind::Money, "The veight of all your money"},
                          Case{OverloadKind::Men, "The veight of all your men"},
                          Case{OverloadKind::Cannon, "The veight of all your cannon"},
                          Case{OverloadKind::Grain, "The veight of all your grain"}}) {
        Prepared g("");
        g.game.s.taels = 30001;
        // The call itself only hands over; the text appears when the Overload phase is run
        // afterwards, so both steps are needed.
        EXPECT_EQ(handoverOf([&] { overloadEnding(g.game, c.kind); }), Phase::Overload);
        g.run(Phase::Overload);
        EXPECT_EQ(rows(g, 5, 14),
                  (std::vector<std::string>{"Sorry!", "Your ship went down with all hands!",
                                            "You got 0 point and had 30001 taels!", "", c.line,
                                            "sinks the ship!", "", "You ended with 200 men",
                                            "and 200 repair points", "Press any key to continue!"}));
    }
}

// The time-up ending and the promotion to captain are the scenarios time_up and
// promotion_to_captain.

TEST(Promotion, BackToTheChartWithTheNewGoal) {
    Prepared g("6{Enter}");
    g.game.s.points = 1000.0f;
    (void)runResumeSailing(g.game);
    g.run(Phase::SailingTurn);  // the chart again, waiting for the next move
    // The last argument of text is a length, not an end column: the expected string has 24
    // characters.
    EXPECT_EQ(g.text(1, 16, 24), " Goal: 2500 in 275 moves");
    EXPECT_EQ(g.game.s.palette, 0);
    EXPECT_EQ(g.game.s.shipX, 110);
}

TEST(Promotion, EveryRankStep) {
    struct Case {
        int16_t rankBefore;
        const char* objective;
    };
    for (const Case& c : {Case{2, "objective BARON  Tom!"}, Case{4, "objective VISCOUNT  Tom!"},
                          Case{6, "objective COUNT  Tom!"}}) {
        Prepared g("");
        g.game.s.rankLevel = c.rankBefore;
        // Called without handoverOf, as these promotions return to the caller; a Handover thrown
        // here would fail the test. Points play no part, since the promotion is forced. Ranks rise
        // in steps of two, for example from 4 to 6.
        promote(g.game);
        EXPECT_EQ(trimmed(g.row(9)), c.objective);
        EXPECT_EQ(g.game.s.rankLevel, c.rankBefore + 2);
    }
}

TEST(Promotion, AFanfareOnlyWithSoundAndAPauseOverTheMessage) {
    for (const int16_t soundOn : {int16_t{0}, int16_t{-1}}) {
        Prepared g("");
        g.game.s.soundOn = soundOn;
        // Taken before the call, so the time measured covers the fanfare as well as the pause.
        const Nanos start = g.host.now();
        promote(g.game);
        // "O3CEGO4CO3GEC2": seven notes (here in the foreground mode a fresh machine starts with).
        int notes = 0;
        for (const SoundEvent& e : g.host.soundEvents())
            if (e.kind == SoundKind::Note) ++notes;
        EXPECT_EQ(notes, soundOn != 0 ? 7 : 0);
        EXPECT_GE(g.host.now() - start, pauseNanos(5000));
        // The upper bound holds only for the silent case. With sound on, the notes play in the
        // foreground and add their own length to the pause.
        if (soundOn == 0) {
            EXPECT_LT(g.host.now() - start, pauseNanos(5100));
        }
    }
}

TEST(Promotion, ToAdmiralWinsTheGame) {
    // One move is scripted and nothing after it, so the run halts at the key prompt under the
    // victory text.
    Prepared g("6");
    g.game.s.rankLevel = 8;
    g.game.s.points = 7000.0f;
    // Points equal to the goal are enough; the goal need not be passed. The step from rank 8 to 10
    // then wins the game instead of setting another goal.
    g.game.s.goalPoints = 7000;
    (void)runResumeSailing(g.game);
    g.run(Phase::SailingTurn);
    EXPECT_EQ(rows(g, 6, 14),
              (std::vector<std::string>{"Comtessa Grevious is waiting with ardour", "!", "You done it all!!.",
                                        "You get half of the kindom as well.", "ROYAL HEIR Tom!", "",
                                        "You ended with 200 men", "and 200 repair points",
                                        "Press any key to continue!"}));
    EXPECT_EQ(g.game.s.rankLevel, 10);
}

struct Quit {
    float points;
    int16_t recordScore;
    bool newRecord;
};

TEST(Quit, EscWithoutANewRecord) {
    // Both rows tie with the record, 0 against 0 and 1000 against 1000: a record must be beaten,
    // not merely equalled.
    for (const Quit& q : {Quit{0.0f, 0, false}, Quit{1000.0f, 1000, false}}) {
        // No name is asked for without a new record, so the second Enter already answers the
        // finishing prompt. The tests with a new record need the name and one more Enter.
        Prepared g("{Esc}{Enter}{Enter}");
        g.game.s.points = q.points;
        g.game.s.recordScore = q.recordScore;
        g.writeFile("rec.dat", recordFileBytes(q.recordScore, "Old"));
        (void)runResumeSailing(g.game);
        g.run(Phase::SailingTurn);
        EXPECT_TRUE(g.ended);
        EXPECT_EQ(g.fileBytes("rec.dat"), recordFileBytes(q.recordScore, "Old"));  // untouched
        // Numbers are printed with a leading blank in the place of the sign, hence the two blanks
        // between "got" and the score.
        const std::string score = q.points == 0.0f ? " 0" : " 1000";
        EXPECT_EQ(trimmed(g.row(10)), "           You got " + score);
        EXPECT_EQ(trimmed(g.row(14)), "           Record " + score);
        EXPECT_EQ(trimmed(g.row(22)), "Press any key to finish.");
        // The keyboard flags as they were found; the display marked for its reset.
        EXPECT_EQ(g.m.readKeyboardFlags(), g.game.s.savedKeyboardFlags);
        EXPECT_EQ(g.m.equipmentByte() & 0x30, 0x10);
    }
}

TEST(Quit, EscWithANewRecordStoresItSafely) {
    Prepared g("{Esc}{Enter}Zed{Enter}{Enter}");
    g.game.s.points = 1234.5f;
    g.game.s.recordScore = 1000;
    std::vector<uint8_t> before = recordFileBytes(1000, "Old");
    // The score and name live in the second 128 bytes. Filling the first 128 with a marker shows
    // that saving replaces that second part only and does not rebuild the file from zeros.
    std::fill(before.begin(), before.begin() + 128, uint8_t{0xAA});  // record 1: never touched
    g.writeFile("rec.dat", before);
    (void)runResumeSailing(g.game);
    g.run(Phase::SailingTurn);
    EXPECT_TRUE(g.ended);
    EXPECT_EQ(trimmed(g.row(10)), "           You got  1234.5");
    EXPECT_EQ(trimmed(g.row(14)), "           Record  1235");
    // The half rounds up: 1234.5 is stored as 1235, while the score line still shows the unrounded
    // value.
    EXPECT_EQ(g.game.s.recordScore, 1235);
    std::vector<uint8_t> expected = recordFileBytes(1235, "Zed");
    std::fill(expected.begin(), expected.begin() + 128, uint8_t{0xAA});
    EXPECT_EQ(g.fileBytes("rec.dat"), expected);
    // 1235 is 4 * 256 + 211, so 0xD3 comes first and 0x04 second.
    EXPECT_EQ(expected[128], 0xD3);  // 1235, low byte first
    EXPECT_EQ(expected[129], 0x04);
}

// deviation: record-score-clamped
// A new record beyond the 16-bit range is stored as 32767, and the game ends as usual with the score
// shown as it is. The low end is reached by no game, as a score below the record sets none.
TEST(Quit, ARecordBeyondSixteenBitsIsStoredAsTheLargestThatFits) {
    struct Case {
        float points;
        const char* shown;
    };
    // 32767.5 is the near miss, as rounding would take it to 32768, one more than 16 bits can
    // hold; 1e9 lies far outside.
    for (const Case& c : {Case{32767.5f, " 32767.5"}, Case{1e9f, " 1E+09"}}) {
        Prepared g("{Esc}{Enter}Zed{Enter}{Enter}");
        g.game.s.points = c.points;
        g.game.s.recordScore = 1000;
        g.writeFile("rec.dat", recordFileBytes(1000, "Old"));
        (void)runResumeSailing(g.game);
        g.run(Phase::SailingTurn);
        EXPECT_TRUE(g.ended) << g.error;
        EXPECT_EQ(trimmed(g.row(10)), std::string("           You got ") + c.shown);
        EXPECT_EQ(trimmed(g.row(14)), "           Record  32767");
        EXPECT_EQ(g.fileBytes("rec.dat"), recordFileBytes(32767, "Zed"));
    }
    EXPECT_EQ(recordScoreOf(-32768.5f), -32768);
    EXPECT_EQ(recordScoreOf(-1e9f), -32768);
}

// A player directory that may not be written: the game starts and plays with an empty record,
// and a new record is not kept; both are said beside the screen, and the game ends as usual.
TEST(Quit, WithoutAWritableDirectoryTheGamePlaysOnAndTheRecordIsNotKept) {
    ScriptedGame g(toFirstChart("Tom") + "{Esc}{Enter}Zed{Enter}{Enter}");
    g.files.failWrites(FileFault::Denied);
    g.run();
    EXPECT_EQ(g.error, "");
    EXPECT_EQ(g.game.s.recordScore, 0);
    EXPECT_FALSE(g.files.has("rec.dat"));
    ASSERT_EQ(g.host.reports().size(), 1u);  // at the start; no record was beaten
    EXPECT_NE(g.host.reports()[0].find("rec.dat: "), std::string::npos);

    ScriptedGame beaten("{Esc}{Enter}Zed{Enter}{Enter}");
    beaten.files.failWrites(FileFault::Denied);
    beaten.prepareWithoutStartup();
    beaten.game.s.points = 50;
    beaten.run(Phase::SailingTurn);
    EXPECT_TRUE(beaten.ended);
    // The new record counts for the rest of this game and is shown, although no file holds it.
    EXPECT_EQ(trimmed(beaten.row(14)), "           Record  50");
    EXPECT_FALSE(beaten.files.has("rec.dat"));
    // The message about the record is the second of two reports, hence index 1 below.
    ASSERT_EQ(beaten.host.reports().size(), 2u);
    EXPECT_NE(beaten.host.reports()[1].find("(the record is not kept)"), std::string::npos);
}

TEST(Quit, TheNamePromptForARecord) {
    // The script ends before a name is typed, leaving the question on the screen. It addresses the
    // player by the current name, Tom.
    Prepared g("{Esc}{Enter}");
    g.game.s.points = 1234.5f;
    g.game.s.recordScore = 1000;
    (void)runResumeSailing(g.game);
    g.run(Phase::SailingTurn);  // stops in the name's line input
    EXPECT_EQ(rows(g, 1, 3),
              (std::vector<std::string>{"You got  1234.5  points.", "What is your name Tom?", "?"}));
}

TEST(RecordFile, ANewFileAndTheNameCutOrPadded) {
    struct Case {
        std::string typed;
        std::string stored;
    };
    // The name field is 25 characters wide. "Bartholomew Fitzwilliam " takes 24 of them, so one
    // letter of the last name remains; "Ida" gets 22 blanks, and an empty answer is stored as 25
    // blanks.
    for (const Case& c : {Case{"Bartholomew Fitzwilliam Larsen", "Bartholomew Fitzwilliam L"},
                          Case{"Ida", "Ida" + std::string(22, ' ')}, Case{"", std::string(25, ' ')}}) {
        Prepared g("{Esc}{Enter}" + c.typed + "{Enter}{Enter}");
        // No record file was written beforehand, so 5 points are a new record and the file has to
        // be created.
        g.game.s.points = 5.0f;
        (void)runResumeSailing(g.game);
        g.run(Phase::SailingTurn);
        ASSERT_TRUE(g.ended) << g.error;
        const std::vector<uint8_t> bytes = g.fileBytes("rec.dat");
        EXPECT_EQ(bytes, recordFileBytes(5, c.stored)) << c.typed;  // 256 bytes, the rest zeros

        // The next start shows the stored 25 characters.
        ScriptedGame next("");
        next.writeFile("rec.dat", bytes);
        next.run();
        // The length 31 is made up of 6 characters for the score and 25 for the name.
        EXPECT_EQ(next.text(17, 6, 31), " 5    " + c.stored);
    }
}

TEST(EndOfGame, SoundsOnlyWithSound) {
    for (const int16_t soundOn : {int16_t{0}, int16_t{-1}}) {
        Prepared g("");
        g.game.s.soundOn = soundOn;
        g.run(Phase::SinkingTones);  // stops at the prompt of the closing sequence
        std::vector<int32_t> falling;
        // Only notes of 2 units are collected, which picks the falling sweep out of the other
        // tones.
        for (const SoundEvent& e : g.host.soundEvents())
            if (e.kind == SoundKind::Note && e.units == 2) falling.push_back(e.frequency);
        if (soundOn == 0) {
            EXPECT_TRUE(g.host.soundEvents().empty());
        } else {
            // From 5000 down to 200 in steps of 100 makes 49 notes, so index 48 is the last of the
            // sweep. More notes of the same length may follow, hence "at least".
            ASSERT_GE(falling.size(), 49u);
            EXPECT_EQ(falling.front(), 5000);
            EXPECT_EQ(falling[48], 200);
        }
        // The keyboard flags must be back already at this prompt, with or without sound.
        EXPECT_EQ(g.m.readKeyboardFlags(), g.game.s.savedKeyboardFlags);
    }
}

TEST(EndOfGame, MissingTheHarbourMouth) {
    Prepared g("");
    // The phase is entered directly, without sailing there, and with no keys it stops at its own
    // prompt.
    g.run(Phase::LostInHarbour);
    EXPECT_EQ(rows(g, 1, 3), (std::vector<std::string>{"Your ship is done for", "and so are you!",
                                                       "Press any key to continue!"}));
}

}  // namespace
}  // namespace bm::test
