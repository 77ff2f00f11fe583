#include "combat/boarding.h"

#include <array>

#include "combat/battle_scenes.h"
#include "game/chart_screen.h"
#include "game/endings.h"
#include "game/question.h"
#include "game/text_window.h"

namespace bm {

namespace {

// The men the round shows as killed on the enemy's side are at least this many.
constexpr int16_t kLeastDeadShown = 7;
// Below this crew the enemy surrenders.
constexpr int16_t kSurrenderCrew = 20;

// Fight on or withdraw: the status panel is drawn again before every wait, after a refused key too.
constexpr std::array<AnswerKey<Phase>, 2> kFightOrWithdrawKeys = {
    {{'f', Phase::BoardingRound}, {'w', Phase::AttackOrFlee}}};
constexpr Question<Phase> kFightOrWithdraw{.prompt = "Will you fight on (f)\nor withdraw to your ship (w)?\n",
                                           .beforeEachWait = battleStatusPanel,
                                           .answers = kFightOrWithdrawKeys};

// Expects enemyMen already reduced. The dead shown may have been raised, so the figures need not
// add up: 50 men with 5 dead read as 7 dead and 45 remaining.
void showRoundTexts(Game& game, int16_t enemyDead, int16_t crewLost) {
    Machine& m = game.m;
    const GameState& s = game.s;
    m.locate(9, 1, false);
    m.printLine("Battle rages aboard");
    if (s.enemyType != kPirateShip) {
        m.printText("the English  ");
        m.printText(s.enemyName);
        m.printLine(" !");
    } else {
        m.printLine("the pirate ship !");
    }
    m.printText("The enemy has ");
    m.printNumber(enemyDead);
    m.printLine(" dead,");
    m.printText("but he has ");
    m.printNumber(s.enemyMen);
    m.printLine(" remaining.");
    m.printText("You have lost ");
    m.printNumber(crewLost);
    m.printLine(" of your brave crew.");
    m.printLine();
}

}  // namespace

// With 60 enemy men against 50, 1 flight in 4 encounters and rank 5 this gives 1500 / 2000 = 0.75.
// The lower bound also keeps the later division by the ratio away from zero.
float boardingRatio(const GameState& s) {
    const int16_t share = add16(s.fleeCount, s.encounterCount);
    float ratio =
        ((static_cast<float>(s.enemyMen) * static_cast<float>(share)) * static_cast<float>(s.rankLevel)) /
        ((static_cast<float>(s.men) * static_cast<float>(s.encounterCount)) * 10.0f);
    if (ratio > 1.2f) ratio = 1.2f;
    if (ratio < 0.6f) ratio = 0.6f;
    return ratio;
}

// The same state with a draw of 0.5 gives 625 / 120, so 5 men are lost.
int16_t boardingCrewLost(const GameState& s, float draw) {
    const int16_t share = add16(s.fleeCount, s.encounterCount);
    const float lost =
        (((static_cast<float>(s.men) * static_cast<float>(share)) * draw) * static_cast<float>(s.rankLevel)) /
        (static_cast<float>(s.encounterCount) * 30.0f);
    return toInteger(floorOf(lost));
}

// A lower ratio costs the enemy more. Losing 3 men at 0.75 gives 4 dead, but a crew of 60 raises
// that to 6; even a round without loss to the player thins the enemy.
int16_t boardingEnemyDead(int16_t crewLost, float ratio, int16_t enemyMen) {
    const int16_t dead = toInteger(static_cast<float>(crewLost) / ratio);
    const float tenth = static_cast<float>(enemyMen) / 10.0f;
    if (static_cast<float>(dead) < tenth) return toInteger(floorOf(tenth));
    return dead;
}

Phase runBoardingRound(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    if (s.soundOn != 0) m.playMusic("MBT200L16O3CEGO4C..O3GO4C4");
    setPalette(game, 1);
    // Drawn once per boarding: the scene sets the flag, and the attack-or-flee phase clears it.
    if (s.targetImageSaved == 1 && s.boardingSceneDrawn == 0) boardingScene(game);

    const float ratio = boardingRatio(s);
    const int16_t crewLost = boardingCrewLost(s, m.rnd());
    s.men = sub16(s.men, crewLost);
    checkShipLost(game);

    int16_t enemyDead = boardingEnemyDead(crewLost, ratio, s.enemyMen);
    s.enemyMen = s.enemyMen > enemyDead ? sub16(s.enemyMen, enemyDead) : int16_t{0};
    // Only the count shown is raised; the enemy crew has lost the men counted above.
    if (enemyDead < kLeastDeadShown) enemyDead = kLeastDeadShown;
    // Tested on the reduced crew before anything is printed, so a surrender skips the round's
    // texts and the question.
    if (s.enemyMen < kSurrenderCrew) return Phase::Surrender;

    showRoundTexts(game, enemyDead, crewLost);
    if (ask(game, kFightOrWithdraw) == Phase::BoardingRound) return Phase::BoardingRound;
    clearTextWindow(game);  // back aboard: the attack-or-flee question in the cleared window
    return Phase::AttackOrFlee;
}

}  // namespace bm
