// The cannon battle screen, played on the headless runner: the backdrop with the wind, the flag
// and the captured enemy ship, the aiming cross, the broadside with its values and marker, the
// withdrawal, and the ship lost in mid-battle.
#include <gtest/gtest.h>

#include "at_sea.h"
#include "wanted_draws.h"

namespace bm::test {
namespace {

// Draws of a battle: the wind, then per exchange the broadside's tests, the drift and the jitters.
constexpr size_t kWindX = 0, kWindY = 1, kWindStrength = 2, kFirstExchange = 3;

// The battle from its first step against a ship engaged beforehand, in the first rank step.
void prepareBattle(ScriptedGame& g, int16_t type, int16_t rankLevel = 2) {
    prepareAtSea(g);
    GameState& s = g.game.s;
    s.rankLevel = rankLevel;
    s.encounterCount = 3;
    engage(s, type, 149, 700);
}

// True when every pixel of the rectangle shows the battle backdrop, XORed with `image` drawn at
// (imageX, imageY) where it covers the rectangle.
bool showsBackdrop(const ScriptedGame& g, int x1, int y1, int x2, int y2, const ImageArray* image = nullptr,
                   int imageX = 0, int imageY = 0) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            int want = imagePixel(g.game.s.aimScreen, x, y);
            if (image != nullptr) {
                const int ix = x - imageX, iy = y - imageY;
                if (ix >= 0 && iy >= 0 && ix < image->widthPixels() && iy < image->height())
                    want ^= imagePixel(*image, ix, iy);
            }
            if (g.m.display().pixelAt(x, y) != want) return false;
        }
    return true;
}

struct Wind {
    const char* name;
    int windXThird, windYThird, strengthTenth;  // floor(r x 3) and floor(r x 10) of the three draws
    int16_t windX, windY, windStrength;
};

class BattleScreenTest : public ::testing::TestWithParam<Wind> {};

TEST_P(BattleScreenTest, ShowsTheBackdropWindValuesPromptAndCross) {
    const Wind& w = GetParam();
    ScriptedGame g("");
    prepareBattle(g, 1);
    g.m.random().setState(findState([&](const Draws& d) {
        return d.floorTimes(kWindX, 3) == w.windXThird && d.floorTimes(kWindY, 3) == w.windYThird &&
               d.floorTimes(kWindStrength, 10) == w.strengthTenth;
    }));
    g.run(Phase::CannonBattle);

    const GameState& s = g.game.s;
    EXPECT_EQ(s.palette, 1);
    EXPECT_EQ(g.m.display().palette(), 1);
    EXPECT_EQ(s.windX, w.windX);
    EXPECT_EQ(s.windY, w.windY);
    EXPECT_EQ(s.windStrength, w.windStrength);
    EXPECT_EQ(g.m.display().pixelAt(25 + w.windX, 180 + w.windY), 2);  // the wind mark's centre
    EXPECT_EQ(s.targetImageSaved, 1);
    EXPECT_EQ(s.targetImage.widthPixels(), 51);
    EXPECT_EQ(s.targetImage.height(), 51);
    for (int y = 0; y < 51; ++y)
        for (int x = 0; x < 51; ++x)
            ASSERT_EQ(imagePixel(s.targetImage, x, y), imagePixel(s.aimScreen, 200 + x, 20 + y))
                << x << "," << y;
    // At rank level 2 the plot box keeps the backdrop; the cross stands at the centre of the aim.
    EXPECT_TRUE(showsBackdrop(g, 11, 11, 149, 59));
    EXPECT_EQ(s.cursorX, 220);
    EXPECT_EQ(s.cursorY, 40);
    EXPECT_TRUE(showsBackdrop(g, 220, 40, 220 + s.figure2.widthPixels() - 1, 40 + s.figure2.height() - 1,
                              &s.figure2, 220, 40));

    EXPECT_EQ(cells(g, 16, 17, 18), "F=fire. 0=withdraw");
    EXPECT_EQ(cells(g, 18, 7, 5), " 700 ");
    EXPECT_EQ(cells(g, 20, 16, 4), " 20 ");
    EXPECT_EQ(cells(g, 22, 16, 5), " 200 ");
    EXPECT_EQ(cells(g, 24, 16, 5), " 200 ");
    EXPECT_EQ(cells(g, 20, 28, 3), " 5 ");
    EXPECT_EQ(cells(g, 22, 28, 4), " 80 ");
    EXPECT_EQ(cells(g, 24, 28, 5), " 149 ");
    const std::string strength = " " + std::to_string(w.windStrength) + " ";
    EXPECT_EQ(cells(g, 21, 3, static_cast<int>(strength.size())), strength);
}

INSTANTIATE_TEST_SUITE_P(Winds, BattleScreenTest,
                         ::testing::Values(Wind{"Calm", 1, 1, 6, 0, 0, 0},
                                           Wind{"NorthEast", 2, 0, 6, 10, -10, 7},
                                           Wind{"West", 0, 1, 9, -10, 0, 10},
                                           Wind{"South", 1, 2, 0, 0, 10, 1}),
                         CaseName());

// At rank levels 6 and 8 the plot box is blacked out and shows the flagpole with the enemy's flag.
TEST(CannonBattle, TheHigherRanksSeeTheEnemysFlagInThePlotBox) {
    for (const int16_t type : {int16_t{4}, int16_t{8}}) {
        ScriptedGame g("");
        prepareBattle(g, type, 6);
        g.run(Phase::CannonBattle);
        const GameState& s = g.game.s;
        const ImageArray& flag = type == kPirateShip ? s.figure7 : s.figure6;
        for (int y = 0; y < flag.height(); ++y)
            for (int x = 0; x < flag.widthPixels(); ++x)
                ASSERT_EQ(g.m.display().pixelAt(53 + x, 18 + y), imagePixel(flag, x, y)) << type;
        EXPECT_EQ(g.m.display().pixelAt(51, 40), 3) << type;  // the pole
        EXPECT_EQ(g.m.display().pixelAt(51, 14), 3) << type;  // its knob
        EXPECT_EQ(g.m.display().pixelAt(12, 58), 0) << type;
        EXPECT_EQ(g.m.display().pixelAt(148, 12), 0) << type;
    }
}

struct Aim {
    const char* name;
    std::string keys;
    int16_t aimX, aimY;
};

class AimTest : public ::testing::TestWithParam<Aim> {};

// Each key erases the cross with one XOR and draws it with another: the screen differs from the
// unmoved battle screen only by the cross's place.
TEST_P(AimTest, MovesTheCrossWithinItsLimits) {
    const Aim& a = GetParam();
    ScriptedGame still("");
    prepareBattle(still, 1);
    still.m.random().setState(1234);
    still.run(Phase::CannonBattle);

    ScriptedGame moved(a.keys);
    prepareBattle(moved, 1);
    moved.m.random().setState(1234);
    moved.run(Phase::CannonBattle);

    const GameState& s = moved.game.s;
    EXPECT_EQ(s.aimX, a.aimX);
    EXPECT_EQ(s.aimY, a.aimY);
    EXPECT_EQ(s.cursorX, a.aimX + 220);
    EXPECT_EQ(s.cursorY, a.aimY + 40);
    Display expected;
    expected.loadMemory(still.m.display().memory().data(), Display::kMemorySize);
    expected.putImage(220, 40, s.figure2, PutMode::Xor);
    expected.putImage(s.cursorX, s.cursorY, s.figure2, PutMode::Xor);
    EXPECT_TRUE(expected.memory() == moved.m.display().memory());
    EXPECT_EQ(beepCount(moved), 0);  // keys that do nothing are taken silently
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AimTest,
    ::testing::Values(Aim{"RightStopsAt50", std::string(55, '6'), 50, 0},
                      Aim{"UpStopsAtMinus30", std::string(35, '8'), 0, -30},
                      Aim{"DownStopsAt30", std::string(33, '2'), 0, 30},
                      Aim{"LeftThenUpLeftOnlyRises", std::string(50, '4') + "77", -50, -2},
                      Aim{"Diagonals", "9993311", 3, 1}, Aim{"OtherKeysDoNothing", "5x{Enter}{Esc}b", 0, 0}),
    CaseName());

// A broadside that does no harm and a shot to the left of the ship (aimX -15 with no side wind).
bool harmlessShotLeft(const Draws& d) {
    return d.floorTimes(kWindX, 3) == 1 && d[kFirstExchange] <= 0.4f && d[kFirstExchange + 1] <= 0.4f &&
           d[kFirstExchange + 2] >= 0.2f;
}

struct Marker {
    const char* name;
    int16_t rankLevel;
    bool shown;
};

class MarkerTest : public ::testing::TestWithParam<Marker> {};

// At rank levels 2 and 4 the fall of shot is marked in the plot box until the next key.
TEST_P(MarkerTest, MarksTheFallOfShotAtTheLowRanksUntilTheNextKey) {
    const Marker& c = GetParam();
    const std::string aimLeft(15, '4');
    for (const bool afterKey : {false, true}) {
        ScriptedGame g(aimLeft + "F" + (afterKey ? "{Enter}" : ""));
        prepareBattle(g, 1, c.rankLevel);
        g.m.random().setState(findState(harmlessShotLeft));
        g.run(Phase::CannonBattle);
        const GameState& s = g.game.s;
        EXPECT_EQ(s.markerX, 33);
        const int x2 = s.markerX + s.figure1.widthPixels() - 1, y2 = s.markerY + s.figure1.height() - 1;
        const bool markerDrawn = c.rankLevel < 5 && !afterKey;
        if (c.rankLevel < 5)
            EXPECT_TRUE(showsBackdrop(g, s.markerX, s.markerY, x2, y2, markerDrawn ? &s.figure1 : nullptr,
                                      s.markerX, s.markerY))
                << c.rankLevel << " " << afterKey;
        else
            for (int y = s.markerY; y <= std::min(y2, 59); ++y)  // within the blacked-out plot box
                for (int x = s.markerX; x <= x2; ++x)
                    ASSERT_EQ(g.m.display().pixelAt(x, y), 0) << x << "," << y;
        EXPECT_EQ(cells(g, 16, 17, 22), afterKey ? "F=fire. 0=withdraw    " : "Press any key.        ");
    }
}

INSTANTIATE_TEST_SUITE_P(Ranks, MarkerTest,
                         ::testing::Values(Marker{"Seaman", 2, true}, Marker{"Captain", 4, true},
                                           Marker{"Leftenantcommander", 6, false},
                                           Marker{"Commander", 8, false}),
                         CaseName());

struct ShotTime {
    const char* name;
    bool soundOn;
    int16_t speedFactor;
    bool splash;  // the shot falls to the left of the ship, else far beyond it
    int flips;
};

class ShotTimeTest : public ::testing::TestWithParam<ShotTime> {};

// A shot with a harmless broadside takes only its pauses: pause(6) after each flip of the muzzle
// flash (five with sound off, one with sound on), and, when a splash is shown, 3300 x speedFactor
// for its first picture and 3300 unscaled for its second.
TEST_P(ShotTimeTest, TakesTheFlashAndSplashPauses) {
    const ShotTime& c = GetParam();
    ScriptedGame g(c.splash ? std::string(15, '4') + "F" : "F");
    prepareBattle(g, 1);
    GameState& s = g.game.s;
    s.soundOn = c.soundOn ? -1 : 0;
    s.speedFactor = c.speedFactor;
    if (!c.splash) s.enemyDistance = 600;  // on line in a calm, and at least 51 short of the shot
    g.m.random().setState(findState([&](const Draws& d) {
        if (c.splash) return harmlessShotLeft(d);
        return d.floorTimes(kWindX, 3) == 1 && d.floorTimes(kWindY, 3) == 1 && d[kFirstExchange] <= 0.4f &&
               d[kFirstExchange + 1] <= 0.4f && d[kFirstExchange + 2] >= 0.03f;
    }));
    const Nanos start = g.host.now();
    g.run(Phase::CannonBattle);
    EXPECT_EQ(s.splashShown, c.splash ? 1 : 0);
    EXPECT_EQ(s.repairPoints, 200);
    Nanos want = 0;
    for (int flip = 0; flip < c.flips; ++flip) want += pauseNanos(6);
    if (c.splash) want += pauseNanos(3300 * c.speedFactor) + pauseNanos(3300);
    EXPECT_EQ(g.host.now() - start, want);
    EXPECT_EQ(cells(g, 16, 17, 22), "Press any key.        ");
}

INSTANTIATE_TEST_SUITE_P(Shots, ShotTimeTest,
                         ::testing::Values(ShotTime{"SilentSplash", false, 1, true, 5},
                                           ShotTime{"SilentSplashOnAnAT", false, 2, true, 5},
                                           ShotTime{"SilentBeyondNoSplash", false, 1, false, 5},
                                           ShotTime{"SoundSplashOnAnAT", true, 2, true, 1}),
                         CaseName());

// The first battle of a game against a merchant ship, from the sighting on: its broadside costs
// 5 repair points and 4 men (F 1, N 3).
TEST(CannonBattle, TheMerchantsFirstBroadsideCostsFiveRepairPointsAndFourMen) {
    ScriptedGame g("as" + std::string(15, '4') + "F");
    prepareAtSea(g);
    // Draws: type, distance, hull, grain, the wind, then the exchange.
    g.m.random().setState(findState([](const Draws& d) {
        return d.floorTimes(0, 10) == 0 && d.floorTimes(4, 3) == 1 && d[7] > 0.4f && d[9] > 0.4f &&
               d[11] >= 0.03f;
    }));
    g.run(Phase::ShipEncounter);
    const GameState& s = g.game.s;
    EXPECT_EQ(s.enemyType, 1);
    EXPECT_EQ(s.repairPoints, 195);
    EXPECT_EQ(s.men, 196);
    EXPECT_EQ(s.cannon, 20);
    EXPECT_EQ(cells(g, 16, 17, 22), "Press any key.        ");
    EXPECT_EQ(cells(g, 20, 16, 4), " 20 ");
    EXPECT_EQ(cells(g, 22, 16, 5), " 196 ");
    EXPECT_EQ(cells(g, 24, 16, 5), " 195 ");
    EXPECT_EQ(cells(g, 20, 28, 3), " 5 ");
    EXPECT_EQ(cells(g, 22, 28, 4), " 80 ");
    EXPECT_EQ(s.palette, 1);
}

struct PirateFire {
    const char* name;
    int shots;
    int16_t repairPoints;
    bool lost;
};

class PirateFireTest : public ::testing::TestWithParam<PirateFire> {};

// Against the pirate each hull hit costs 71: two leave 58 of 200, the third sinks the ship in the
// middle of the exchange.
TEST_P(PirateFireTest, EachHullHitCosts71AndTheThirdSinksTheShip) {
    const PirateFire& c = GetParam();
    std::string keys(15, '4');
    for (int shot = 1; shot <= c.shots; ++shot) keys += shot < c.shots ? "F{Enter}" : "F";
    ScriptedGame g(keys);
    prepareBattle(g, 8);
    // Each exchange: a hull hit, no crew hit, no cannon lost, the drift, 10 blasts, two jitters.
    constexpr size_t kExchange = 27;
    g.m.random().setState(findState([](const Draws& d) {
        if (d.floorTimes(kWindX, 3) != 1) return false;
        for (size_t e = 0; e < 2; ++e) {
            const size_t at = kFirstExchange + e * kExchange;
            if (!(d[at] > 0.4f && d[at + 2] <= 0.4f && d[at + 3] >= 0.16f)) return false;
        }
        return d[kFirstExchange + 2 * kExchange] > 0.4f;
    }));
    g.run(Phase::CannonBattle);
    const GameState& s = g.game.s;
    EXPECT_EQ(s.repairPoints, c.repairPoints);
    EXPECT_EQ(s.men, 200);
    if (c.lost) {
        EXPECT_EQ(g.row(5), fullRow("Sorry!"));
        EXPECT_EQ(g.row(6), fullRow("Your ship went down with all hands!"));
    } else {
        const std::string shown = " " + std::to_string(c.repairPoints) + " ";
        EXPECT_EQ(cells(g, 24, 16, static_cast<int>(shown.size())), shown);
        EXPECT_EQ(cells(g, 16, 17, 22), "Press any key.        ");
    }
}

INSTANTIATE_TEST_SUITE_P(Shots, PirateFireTest,
                         ::testing::Values(PirateFire{"OneShot", 1, 129, false},
                                           PirateFire{"TwoShots", 2, 58, false},
                                           PirateFire{"ThreeShots", 3, 0, true}),  // -13 is shown as 0
                         CaseName());

// "0" leaves the battle for the attack-or-flee question on a cleared screen with a new range; the
// ship keeps its damage, and a new attack starts a new battle with the aim at the centre.
TEST(CannonBattle, AWithdrawalKeepsTheEnemysDamageForTheNextAttack) {
    // Calm, a harmless broadside, the shot on the ship at rangeError 0: hull 149 - 20, cannon
    // 5 - floor(r x 5) = 3, men 80 - floor(80 x (20 + r x 10) x 0.9 / 100) = 66.
    const uint32_t state = findState([](const Draws& d) {
        return d.floorTimes(kWindX, 3) == 1 && d.floorTimes(kWindY, 3) == 1 && d[3] <= 0.4f && d[4] <= 0.4f &&
               d[5] >= 0.03f && d.floorTimes(8, 50) == d.floorTimes(7, 50) && d[9] >= 0.4f && d[9] < 0.6f &&
               d[10] < 0.05f;
    });
    constexpr size_t kWithdrawalRange = 11;

    ScriptedGame g("F{Enter}0");
    prepareBattle(g, 1);
    g.m.random().setState(state);
    g.run(Phase::CannonBattle);
    const GameState& s = g.game.s;
    EXPECT_EQ(g.row(1), fullRow(""));
    EXPECT_EQ(g.row(2), fullRow("Will you attack (a) or flee (f)?"));
    for (int r = 3; r <= 25; ++r) EXPECT_EQ(g.row(r), fullRow("")) << r;
    EXPECT_EQ(s.palette, 0);
    EXPECT_EQ(s.enemyRepair, 129);
    EXPECT_EQ(s.enemyCannon, 3);
    EXPECT_EQ(s.enemyMen, 66);
    EXPECT_EQ(s.enemyDistance, Draws(state).floorTimes(kWithdrawalRange, 500) + 500);
    EXPECT_EQ(s.fleeCount, 1);

    ScriptedGame again(
        "F{Enter}0"
        "666"
        "as");
    prepareBattle(again, 1);
    again.m.random().setState(state);
    again.run(Phase::CannonBattle);
    const GameState& t = again.game.s;
    EXPECT_EQ(t.aimX, 0);
    EXPECT_EQ(t.aimY, 0);
    EXPECT_EQ(beepCount(again), 3);  // digits at the question are refused
    EXPECT_EQ(g.m.random().state(), stateAfter(state, kWithdrawalRange + 1));
    EXPECT_EQ(again.m.random().state(), stateAfter(state, kWithdrawalRange + 1 + 3));  // a new wind
    EXPECT_EQ(cells(again, 20, 28, 3), " 3 ");
    EXPECT_EQ(cells(again, 22, 28, 4), " 66 ");
    EXPECT_EQ(cells(again, 24, 28, 5), " 129 ");
    EXPECT_EQ(cells(again, 18, 7, 5), " " + std::to_string(s.enemyDistance) + " ");
    EXPECT_EQ(t.palette, 1);
}

// With sound on the muzzle flash flips the palette once, with its 20 x 3 and 5 x 10 x 2 tones of
// no length, each of which only stops the sound.
TEST(CannonBattle, WithSoundTheMuzzleFlashIsOneFlipWithSilentTones) {
    ScriptedGame g(std::string(15, '4') + "F");
    prepareBattle(g, 1);
    g.game.s.soundOn = -1;
    g.m.random().setState(findState(harmlessShotLeft));
    g.run(Phase::CannonBattle);
    const std::vector<SoundEvent>& events = g.host.soundEvents();
    EXPECT_EQ(events.size(), 160u);
    for (const SoundEvent& e : events) EXPECT_EQ(e.kind, SoundKind::Stop);
}

}  // namespace
}  // namespace bm::test
