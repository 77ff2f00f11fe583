// The rules of one exchange of fire, called directly on a game at sea: the enemy's broadside, the
// blasts, the shot's drift and range with the outcome table, the hit's damage and the tests for
// surrender and sinking in their order.
#include "combat/gunnery.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "at_sea.h"
#include "wanted_draws.h"

namespace bm::test {
namespace {

// Draws of an exchange: the broadside's tests, then the drift and the two range jitters when the
// broadside does no harm.
constexpr size_t kHullTest = 0, kCrewTest = 1, kGunTest = 2, kDrift = 3, kJitter1 = 4, kJitter2 = 5,
                 kEnemyGuns = 6, kEnemyCrew = 7;

class Gunnery : public ::testing::Test {
  protected:
    Gunnery() : g("") {
        prepareAtSea(g);
        GameState& s = g.game.s;
        s.encounterCount = 3;  // the first ship of a game: F 1, N 3
        engage(s, 7, 149, 700);
    }

    // One exchange from this generator state; the phase it hands over to, if any.
    std::optional<Phase> exchange(uint32_t state) {
        g.m.random().setState(state);
        try {
            gunneryRound(g.game);
        } catch (const Handover& h) {
            return h.next;
        }
        return std::nullopt;
    }

    // A broadside that does no harm: both tests 0.4 or less, no cannon lost.
    static bool harmless(const Draws& d) {
        return d[kHullTest] <= 0.4f && d[kCrewTest] <= 0.4f && d[kGunTest] >= 0.2f;
    }
    static int jitter(const Draws& d) { return d.floorTimes(kJitter2, 50) - d.floorTimes(kJitter1, 50); }

    ScriptedGame g;
};

struct Broadside {
    const char* name;
    int16_t type, rankLevel, fleeCount, encounterCount;
    float extraAtLeast;  // both extra draws r2 at least this
    int hullLoss, crewLoss;
};

class BroadsideTest : public ::testing::WithParamInterface<Broadside>, public Gunnery {};

// The enemy's broadside costs E x (F + N) / N / 1.3 repair points and ... / 1.4 men, plus rank x r2 / 2.
TEST_P(BroadsideTest, CostsRepairPointsAndMenByTheEnemysCannonRankAndFlights) {
    const Broadside& b = GetParam();
    GameState& s = g.game.s;
    engage(s, b.type, 149, 700);
    s.rankLevel = b.rankLevel;
    s.fleeCount = b.fleeCount;
    s.encounterCount = b.encounterCount;
    s.aimX = 20;  // the shot goes off to the right and leaves the enemy alone
    const uint32_t state = findState([&](const Draws& d) {
        return d[0] > 0.4f && d[1] >= b.extraAtLeast && d[1] < b.extraAtLeast + 0.25f && d[2] > 0.4f &&
               d[3] >= b.extraAtLeast && d[3] < b.extraAtLeast + 0.25f && d[4] >= 0.2f;
    });
    EXPECT_EQ(exchange(state), std::nullopt);
    EXPECT_EQ(s.repairPoints, 200 - b.hullLoss);
    EXPECT_EQ(s.men, 200 - b.crewLoss);
    EXPECT_EQ(s.cannon, 20);
    // Draws: the four of the broadside, the gun test, the drift, two per blast (at most 10 blasts
    // and no more than the enemy has cannon), the two jitters.
    const int blasts = std::min({10, b.hullLoss + b.crewLoss, int{shipTypes[b.type].cannon}});
    EXPECT_EQ(g.m.random().state(), stateAfter(state, 6 + 2 * blasts + 2));
    EXPECT_EQ(s.splashX, 245 + 8);  // drift -4
}

INSTANTIATE_TEST_SUITE_P(Ships, BroadsideTest,
                         ::testing::Values(Broadside{"MerchantFirstShip", 1, 2, 1, 3, 0.0f, 5, 4},
                                           Broadside{"PirateFirstShip", 8, 2, 1, 3, 0.0f, 71, 66},
                                           Broadside{"SchoonerOneBlast", 6, 2, 1, 3, 0.75f, 1, 0},
                                           // 1 x 7 / 5 = 1.4: by 1.3 it is 1, by 1.4 exactly 1
                                           Broadside{"SchoonerAfterAFlight", 6, 2, 2, 5, 0.0f, 1, 1},
                                           Broadside{"AfterFourFlights", 1, 2, 5, 3, 0.0f, 10, 9},
                                           Broadside{"RankEightAddsFloorFourR2", 1, 8, 1, 3, 0.75f, 8, 7},
                                           // deviation: broadside-single-precision
                                           // 70 x 501 passes 32767: 70.14 by 1.3 is 53, by 1.4 50
                                           Broadside{"PirateAfterFiveHundredEncounters", 8, 2, 1, 500, 0.0f,
                                                     53, 50}),
                         CaseName());

struct GunLoss {
    const char* name;
    float from, to;  // the gun test's draw
    int16_t cannonBefore, cannonAfter;
};

class GunLossTest : public ::testing::WithParamInterface<GunLoss>, public Gunnery {};

// A cannon is lost when 100 x r < rank + E / 5 (3 for a merchant at rank 2); never below 1.
TEST_P(GunLossTest, LosesACannonBelowTheChanceAndKeepsAtLeastOne) {
    const GunLoss& c = GetParam();
    GameState& s = g.game.s;
    engage(s, 1, 149, 700);
    s.cannon = c.cannonBefore;
    s.aimX = 20;
    const Nanos start = g.host.now();
    const auto before = g.m.display().memory();
    const uint32_t state = findState(
        [&](const Draws& d) { return d[0] <= 0.4f && d[1] <= 0.4f && d[2] >= c.from && d[2] < c.to; });
    EXPECT_EQ(exchange(state), std::nullopt);
    EXPECT_EQ(s.cannon, c.cannonAfter);
    EXPECT_EQ(s.repairPoints, 200);
    EXPECT_EQ(s.men, 200);
    const int lost = c.cannonBefore - c.cannonAfter;  // one blast for one cannon, none for a gain
    const int blasts = lost > 0 ? lost : 0;
    EXPECT_EQ(g.m.random().state(), stateAfter(state, 4 + 2 * blasts + 2));
    const bool changed = c.cannonBefore != c.cannonAfter;
    EXPECT_EQ(g.host.now() - start, changed ? pauseNanos(290) * blasts + pauseNanos(3900) : 0);
    EXPECT_EQ(g.m.display().memory(), before);  // the blasts are erased again
}

INSTANTIATE_TEST_SUITE_P(Chances, GunLossTest,
                         ::testing::Values(GunLoss{"JustBelowTheChance", 0.029f, 0.03f, 20, 19},
                                           GunLoss{"JustAboveTheChance", 0.03f, 0.031f, 20, 20},
                                           GunLoss{"TheLastCannonStays", 0.0f, 0.03f, 1, 1},
                                           GunLoss{"NoCannonEndsWithOne", 0.0f, 0.03f, 0, 1}),
                         CaseName());

// With sound on each blast sounds two tones of one clock tick instead of the silent pause; the
// merchant's 9 losses show only 5 blasts, one per enemy cannon.
TEST_F(Gunnery, WithSoundEachBlastSoundsTwoTicksOfTone) {
    GameState& s = g.game.s;
    engage(s, 1, 149, 700);
    s.soundOn = -1;
    s.aimX = 20;
    const uint32_t state =
        findState([](const Draws& d) { return d[0] > 0.4f && d[2] > 0.4f && d[4] >= 0.03f; });
    EXPECT_EQ(exchange(state), std::nullopt);
    EXPECT_EQ(s.repairPoints, 195);
    EXPECT_EQ(s.men, 196);
    const std::vector<SoundEvent>& events = g.host.soundEvents();
    ASSERT_EQ(events.size(), 10u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, SoundKind::Note) << i;
        EXPECT_EQ(events[i].frequency, i % 2 == 0 ? 60 : 12000) << i;
        EXPECT_EQ(events[i].units, 32u) << i;
    }
    EXPECT_EQ(g.m.random().state(), stateAfter(state, 6 + 2 * 5 + 2));
}

struct Shot {
    const char* name;
    int16_t rankLevel, aimX, aimY, windX, windY, windStrength, distance;
    int jitter;
    float driftDrawAtLeast;
    int16_t splashShown, splashX, splashY, markerX, markerY;
    bool hit;
};

class ShotTest : public ::testing::WithParamInterface<Shot>, public Gunnery {};

TEST_P(ShotTest, FallsWhereTheAimWindAndJittersPutIt) {
    const Shot& c = GetParam();
    GameState& s = g.game.s;
    s.rankLevel = c.rankLevel;
    s.aimX = c.aimX;
    s.aimY = c.aimY;
    s.windX = c.windX;
    s.windY = c.windY;
    s.windStrength = c.windStrength;
    s.enemyDistance = c.distance;
    const uint32_t state = findState([&](const Draws& d) {
        return harmless(d) && d[kDrift] >= c.driftDrawAtLeast && jitter(d) == c.jitter;
    });
    EXPECT_EQ(exchange(state), std::nullopt);
    EXPECT_EQ(s.splashShown, c.splashShown);
    if (c.splashShown == 1) {
        EXPECT_EQ(s.splashX, c.splashX);
        EXPECT_EQ(s.splashY, c.splashY);
    }
    EXPECT_EQ(s.markerX, c.markerX);
    EXPECT_EQ(s.markerY, c.markerY);
    EXPECT_EQ(s.enemyRepair < 149, c.hit);
    EXPECT_EQ(g.m.random().state(), stateAfter(state, c.hit ? 8 : 6));
}

// With enemyDistance 740, windY 0 and aimY -6 the shot is 760 long: rangeError = -20 + jitter.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ShotTest,
    ::testing::Values(
        Shot{"Short", 2, 0, -6, 0, 0, 0, 740, 21, 0, 1, 225, 70, 80, 49, false},
        Shot{"HitAtTheNearEdge", 2, 0, -6, 0, 0, 0, 740, 20, 0, 1, 225, 50, 80, 35, true},
        Shot{"HitAtMinus50WithTheMarkerBeyond", 2, 0, -6, 0, 0, 0, 740, -30, 0, 1, 225, 50, 80, 20, true},
        Shot{"Beyond", 2, 0, -6, 0, 0, 0, 740, -31, 0, 0, 0, 0, 80, 20, false},
        Shot{"LeftOnRange", 2, -15, -6, 0, 0, 0, 740, 0, 0, 1, 189, 60, 33, 35, false},
        Shot{"LeftShort", 2, -15, -6, 0, 0, 0, 740, 30, 0, 1, 189, 60, 33, 49, false},
        Shot{"RightBeyond", 2, 15, -6, 0, 0, 0, 740, -40, 0, 1, 251, 60, 130, 20, false},
        Shot{"DriftClampedLeft", 2, -50, 0, 10, 0, 10, 700, 0, 0.5f, 1, 155, 60, 33, 35, false},
        Shot{"DriftClampedRight", 2, 50, 0, -10, 0, 10, 700, 0, 0.5f, 1, 285, 60, 130, 35, false},
        Shot{"RankEightOffByOne", 8, 1, 0, 0, 0, 0, 700, 0, 0, 1, 247, 60, 130, 35, false},
        Shot{"RankEightOnLine", 8, 0, 0, 0, 0, 0, 700, 0, 0, 1, 225, 50, 80, 35, true},
        Shot{"RankSixOffByTwo", 6, 6, 0, 0, 0, 0, 700, 0, 0, 1, 249, 60, 130, 35, false},
        Shot{"RankTwoOnLineAtTwo", 2, 6, 0, 0, 0, 0, 700, 0, 0, 1, 225, 50, 80, 35, true},
        Shot{"CalmAimFiveStillOnLine", 2, 5, 0, 0, 0, 0, 700, 0, 0, 1, 225, 50, 80, 35, true},
        Shot{"TailWindCarriesFurther", 2, 0, 0, 0, 10, 5, 750, 0, 0, 1, 225, 50, 80, 35, true},
        Shot{"HeadWindFallsShort", 2, 0, 0, 0, -10, 10, 600, 1, 0, 1, 225, 70, 80, 49, false}),
    CaseName());

struct Hit {
    const char* name;
    int16_t rankLevel, cannon;
    int jitter;  // rangeError = -20 + jitter (distance 740, aimY -6)
    float gunsFrom, gunsTo, crewFrom, crewTo;
    int16_t repairAfter, cannonAfter, menAfter;
};

class HitTest : public ::testing::WithParamInterface<Hit>, public Gunnery {};

// A hit costs the enemy floor(2 x cannon / rank) - rangeError repair points, floor(r / rank x 10)
// cannon and floor(men x (cannon + rangeError / 5 + r x 10) x 0.9 / 100) men.
TEST_P(HitTest, DamagesHullGunsAndCrew) {
    const Hit& c = GetParam();
    GameState& s = g.game.s;  // a man o'war: 149 hull, 50 cannon, 140 men
    s.rankLevel = c.rankLevel;
    s.cannon = c.cannon;
    s.aimY = -6;
    s.enemyDistance = 740;
    const uint32_t state = findState([&](const Draws& d) {
        return harmless(d) && jitter(d) == c.jitter && d[kEnemyGuns] >= c.gunsFrom &&
               d[kEnemyGuns] < c.gunsTo && d[kEnemyCrew] >= c.crewFrom && d[kEnemyCrew] < c.crewTo;
    });
    EXPECT_EQ(exchange(state), std::nullopt);
    EXPECT_EQ(s.enemyRepair, c.repairAfter);
    EXPECT_EQ(s.enemyCannon, c.cannonAfter);
    EXPECT_EQ(s.enemyMen, c.menAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, HitTest,
    ::testing::Values(
        // 149 - 20 - 30; 50 - floor(r x 5); 140 - floor(140 x (20 - 6 + r x 10) x 0.9 / 100) = 140 - 17
        Hit{"RankTwoDeep", 2, 20, -10, 0.8f, 1.0f, 0.0f, 0.02f, 99, 46, 123},
        Hit{"RankTwoNoGunLost", 2, 20, -10, 0.0f, 0.2f, 0.0f, 0.02f, 99, 50, 123},
        // at rank 8 a cannon only when r >= 0.8; hull 149 - 5 - 30
        Hit{"RankEightGunLost", 8, 20, -10, 0.8f, 1.0f, 0.0f, 0.02f, 114, 49, 123},
        Hit{"RankEightNoGunLost", 8, 20, -10, 0.7f, 0.8f, 0.0f, 0.02f, 114, 50, 123},
        // one cannon and a deep shot: the crew loss is negative and changes nothing; hull 149 - 1 - 50
        Hit{"NegativeCrewLoss", 2, 1, -30, 0.0f, 0.2f, 0.0f, 0.5f, 98, 50, 140}),
    CaseName());

struct Beaten {
    const char* name;
    int16_t repairAfterHit, enemyCannon, enemyMen;
    float gunsFrom, gunsTo;
    std::optional<Phase> next;
};

class BeatenTest : public ::testing::WithParamInterface<Beaten>, public Gunnery {};

// The tests after a hit run in the order guns, sinking, hull (below 40 - rank), crew (below 20).
TEST_P(BeatenTest, SurrendersOrSinksInTheOrderOfTheTests) {
    const Beaten& c = GetParam();
    GameState& s = g.game.s;
    s.aimY = -6;
    s.enemyDistance = 740;
    s.enemyRepair = static_cast<int16_t>(c.repairAfterHit + 50);  // a hit at -30 costs 50
    s.enemyCannon = c.enemyCannon;
    s.enemyMen = c.enemyMen;
    const uint32_t state = findState([&](const Draws& d) {
        return harmless(d) && jitter(d) == -10 && d[kEnemyGuns] >= c.gunsFrom && d[kEnemyGuns] < c.gunsTo;
    });
    EXPECT_EQ(exchange(state), c.next);
    EXPECT_EQ(s.enemyRepair, c.repairAfterHit);
}

INSTANTIATE_TEST_SUITE_P(
    Order, BeatenTest,
    ::testing::Values(Beaten{"HullThirtyEightFightsOn", 38, 5, 200, 0.0f, 0.2f, std::nullopt},
                      Beaten{"HullThirtySevenSurrenders", 37, 5, 200, 0.0f, 0.2f, Phase::Surrender},
                      Beaten{"HullFourteenSinks", 14, 5, 200, 0.0f, 0.2f, Phase::SinkEnemy},
                      Beaten{"LastCannonLostSurrendersBeforeSinking", 14, 1, 200, 0.2f, 1.0f,
                             Phase::Surrender},
                      Beaten{"CrewBelowTwentySurrenders", 60, 5, 20, 0.0f, 0.2f, Phase::Surrender},
                      Beaten{"CrewOfFortyFightsOn", 60, 5, 40, 0.0f, 0.2f, std::nullopt}),
    CaseName());

// The broadside comes first: a hull at 21 or less after it sinks the ship in mid-exchange.
TEST_F(Gunnery, TheShipLostInTheBroadsideHandsOverBeforeTheShot) {
    GameState& s = g.game.s;
    engage(s, kPirateShip, 149, 700);
    s.repairPoints = 80;  // 80 - 71 = 9
    const uint32_t state = findState([](const Draws& d) { return d[0] > 0.4f; });
    EXPECT_EQ(exchange(state), Phase::ShipLost);
    EXPECT_EQ(s.repairPoints, 9);
    EXPECT_EQ(s.enemyRepair, 149);
    EXPECT_EQ(g.m.random().state(), stateAfter(state, 2));
}

}  // namespace
}  // namespace bm::test
