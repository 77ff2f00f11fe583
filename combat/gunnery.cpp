// One exchange of fire: the enemy's broadside first, then the player's shot. Single-precision
// formulas are evaluated left to right as the old game did; sums and products of integers alone
// are 16-bit integer arithmetic.
#include "combat/gunnery.h"

#include <array>

#include "game/endings.h"

namespace bm {

namespace {

// Division by 1.3 and by 1.4, as the old game computed them: multiplications by the single-precision
// values of 10/13 and 5/7 (both shown as 0.7692308 and 0.7142857). The quotients of the whole
// numbers are the nearest single-precision values; the decimal 0.7142857 would be one step below
// 5/7 and turn a broadside of exactly 1.4 (one cannon, F 2, N 5) into no loss of men.
constexpr float kByOnePointThree = 10.0f / 13.0f;
constexpr float kByOnePointFour = 5.0f / 7.0f;

struct ShipCondition {
    int16_t repairPoints;
    int16_t men;
    int16_t cannon;
};

// deviation: broadside-single-precision
// The enemy's fire: E x (F + N) / N, heavier the more the captain has fled. Evaluated in single
// precision like the rest of its formula, so that a captain who has fled very often meets a
// heavy broadside rather than an overflow.
float fireStrength(const GameState& s) {
    return static_cast<float>(s.enemyCannon) * static_cast<float>(add16(s.fleeCount, s.encounterCount)) /
           static_cast<float>(s.encounterCount);
}

void enemyBroadside(Game& game) {
    GameState& s = game.s;
    const float rank = static_cast<float>(s.rankLevel);
    if (game.m.rnd() > 0.4f) {
        const float r2 = game.m.rnd();
        s.repairPoints = toInteger(static_cast<float>(s.repairPoints) -
                                   floorOf(fireStrength(s) * kByOnePointThree) - floorOf(rank * r2 * 0.5f));
        checkShipLost(game);
    }
    if (game.m.rnd() > 0.4f) {
        const float r2 = game.m.rnd();
        s.men = toInteger(static_cast<float>(s.men) - floorOf(fireStrength(s) * kByOnePointFour) -
                          floorOf(rank * r2 * 0.5f));
        checkShipLost(game);
    }
    if (100.0f * game.m.rnd() < rank + static_cast<float>(s.enemyCannon) / 5.0f) {
        s.cannon = sub16(s.cannon, 1);
        if (s.cannon < 1) s.cannon = 1;
    }
}

// The sideways error: the wind's push and a jitter with it, minus the aim (positive to the left).
int16_t drawDrift(Game& game) {
    const GameState& s = game.s;
    const float r = game.m.rnd();
    const float windX = static_cast<float>(s.windX);
    return toInteger(floorOf(static_cast<float>(mul16(s.windX, s.windStrength)) * 0.1f) +
                     floorOf(windX * r * 0.2f - static_cast<float>(s.aimX) * 0.2f));
}

// The blasts on the player's ship, one for each point, man and cannon lost (at most 10, and no
// more than the enemy has cannon), then a pause and the blasts erased again.
void showBlasts(Game& game, const ShipCondition& before) {
    GameState& s = game.s;
    Machine& m = game.m;
    if (s.repairPoints == before.repairPoints && s.men == before.men && s.cannon == before.cannon) return;
    int16_t hitCount = add16(add16(sub16(before.repairPoints, s.repairPoints), sub16(before.men, s.men)),
                             sub16(before.cannon, s.cannon));
    if (hitCount > 10) hitCount = 10;
    if (s.enemyCannon < hitCount) hitCount = s.enemyCannon;
    std::array<int16_t, 11> blastX{};
    std::array<int16_t, 11> blastY{};
    for (int i = 1; i <= hitCount; ++i) {
        blastX[i] = toInteger(floorOf(m.rnd() * 110.0f) + 20.0f);
        blastY[i] = toInteger(floorOf(m.rnd() * 20.0f) + 70.0f);
        m.putImage(blastX[i], blastY[i], s.figure1, PutMode::Xor);
        if (s.soundOn != 0) {
            m.tone(60, 1.0f);
            m.tone(12000, 1.0f);
        } else {
            m.pause(290);
        }
    }
    m.pause(3900);
    for (int i = 1; i <= hitCount; ++i) m.putImage(blastX[i], blastY[i], s.figure1, PutMode::Xor);
}

// The enemy's distance minus the shot's length, with two jitters of 0..49: above 0 short, below
// -50 beyond the ship.
int16_t drawRangeError(Game& game) {
    const GameState& s = game.s;
    const float r1 = game.m.rnd();
    const float r2 = game.m.rnd();
    const int16_t shotLength = add16(sub16(700, mul16(10, s.aimY)), mul16(s.windY, s.windStrength));
    return toInteger(static_cast<float>(s.enemyDistance) - floorOf(r1 * 50.0f) + floorOf(r2 * 50.0f) -
                     static_cast<float>(shotLength));
}

// A shot on the ship: hull, guns and crew, and the tests in the order guns, sinking, hull, crew.
void hitEnemy(Game& game, int16_t rangeError) {
    GameState& s = game.s;
    const float rank = static_cast<float>(s.rankLevel);
    s.splashY = 50;
    const float hull = static_cast<float>(s.enemyRepair) -
                       floorOf(static_cast<float>(mul16(2, s.cannon)) / rank) +
                       static_cast<float>(rangeError);
    if (hull < static_cast<float>(s.enemyRepair)) s.enemyRepair = toInteger(hull);
    s.enemyCannon = toInteger(static_cast<float>(s.enemyCannon) - floorOf(game.m.rnd() / rank * 10.0f));
    if (s.enemyCannon < 1) throw Handover{Phase::Surrender};
    if (s.enemyRepair < 15) throw Handover{Phase::SinkEnemy};
    if (40 - s.rankLevel > s.enemyRepair) throw Handover{Phase::Surrender};
    const float r = game.m.rnd();
    const float enemyMen = static_cast<float>(s.enemyMen);
    const float crew =
        enemyMen -
        floorOf(enemyMen *
                (static_cast<float>(s.cannon) + static_cast<float>(rangeError) / 5.0f + r * 10.0f) * 0.9f /
                100.0f);
    if (enemyMen > crew) {
        s.enemyMen = toInteger(crew);
        if (s.enemyMen < 20) throw Handover{Phase::Surrender};
    }
}

void playerShot(Game& game, int16_t drift) {
    GameState& s = game.s;
    const int16_t rangeError = drawRangeError(game);
    if (rangeError > 0) {
        s.markerY = 49;
    } else if (rangeError < -49) {
        s.markerY = 20;
    }
    if (drift > 20) drift = 20;
    if (drift < -20) drift = -20;
    int16_t aimTolerance = 2;
    if (s.rankLevel > 4) aimTolerance = 1;
    if (s.rankLevel > 6) aimTolerance = 0;
    if (drift > aimTolerance || drift < -aimTolerance) {
        s.splashY = 60;
        if (drift > aimTolerance) {
            s.splashX = sub16(195, mul16(2, drift));
            s.markerX = 33;
        } else {
            s.splashX = sub16(245, mul16(2, drift));
            s.markerX = 130;
        }
        return;
    }
    s.markerX = 80;
    s.splashX = 225;
    s.splashY = 70;
    if (rangeError > 0) return;
    if (rangeError < -50) {
        s.splashShown = 0;
        return;
    }
    hitEnemy(game, rangeError);
}

}  // namespace

void gunneryRound(Game& game) {
    GameState& s = game.s;
    const ShipCondition before{s.repairPoints, s.men, s.cannon};
    enemyBroadside(game);
    s.splashShown = 1;
    const int16_t drift = drawDrift(game);
    s.markerY = 35;
    showBlasts(game, before);
    playerShot(game, drift);
}

}  // namespace bm
