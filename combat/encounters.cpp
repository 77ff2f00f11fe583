// Ship encounters: the roll that decides what is met, the sighting of a ship with its crew and
// cargo, and the captain's choice to attack (board or shoot) or to flee.
#include "combat/encounters.h"

#include <array>

#include "game/chart_screen.h"
#include "game/question.h"
#include "game/text_window.h"

namespace bm {

namespace {

// The engaged ship, set up afresh at every sighting; the draws come in the order distance, hull,
// grain.
void setUpEnemy(Game& game, int16_t type) {
    GameState& s = game.s;
    const ShipType& ship = shipTypes.at(static_cast<size_t>(type));
    s.enemyType = type;
    s.enemyTaels = ship.taels;
    s.enemyDistance = toInteger(floorOf(game.m.rnd() * 500.0f) + 500.0f);
    s.enemyRepair = toInteger(floorOf(game.m.rnd() * 50.0f) + 100.0f);
    s.enemyCannon = ship.cannon;
    s.enemyMen = ship.men;
    s.enemyName = ship.name;
    s.enemyGrain = toInteger(floorOf(game.m.rnd() * ship.grain) + 1.0f);
}

enum class Approach : uint8_t { Attack, Flee };

constexpr std::array<AnswerKey<Approach>, 2> kAttackOrFleeKeys = {
    {{'a', Approach::Attack}, {'f', Approach::Flee}}};
constexpr Question<Approach> kAttackOrFlee{.discardTypedAhead = true,
                                           .prompt = "\nWill you attack (a) or flee (f)?\n",
                                           .answers = kAttackOrFleeKeys};

// The attack, and the battle each answer leads to.
constexpr std::array<AnswerKey<Phase>, 2> kBoardOrShootKeys = {
    {{'b', Phase::BoardingRound}, {'s', Phase::CannonBattle}}};
constexpr Question<Phase> kBoardOrShoot{.discardTypedAhead = true,
                                        .prompt = "Will you board her (b) or\nWill you shoot (s) it out?",
                                        .answers = kBoardOrShootKeys};

// The flight: a falling double sweep, then a low closing tone. Nothing else is lost.
void playFlightSweep(Game& game) {
    for (int32_t f = 1600; f >= 200; --f) {
        const float ticks = static_cast<float>(f) * 0.00002f;
        game.m.tone(f, ticks);
        game.m.tone(f + 600, ticks);
    }
    game.m.tone(50, 0.5f);
}

Phase flee(Game& game) {
    GameState& s = game.s;
    s.fleeCount = add16(s.fleeCount, 1);
    if (s.soundOn != 0) playFlightSweep(game);
    setPalette(game, 0);
    return Phase::EncounterReturn;
}

Phase boardOrShoot(Game& game) {
    clearTextWindow(game);
    return ask(game, kBoardOrShoot);
}

}  // namespace

Phase runShipEncounter(Game& game) {
    const auto type = toInteger(floorOf(game.m.rnd() * 10.0f) + 1.0f);
    if (type <= kShipTypeCount) {
        game.sightType = type;
        return Phase::SightShip;  // clears the window and announces the ship
    }
    clearTextWindow(game);
    return Phase::FogEvent;
}

Phase runSightShip(Game& game) {
    Machine& m = game.m;
    const int16_t type = game.sightType;
    clearTextWindow(game);
    m.printLine("The lookout shouts:");
    m.printLine("Ship ahoy!");
    if (type < kPirateShip) m.printText("English ");
    m.printText(shipTypes.at(static_cast<size_t>(type)).name);
    m.printLine(" in sight");
    m.printLine();
    timeToChoose(game);
    setUpEnemy(game, type);
    return Phase::AttackOrFlee;
}

Phase runAttackOrFlee(Game& game) {
    game.s.boardingSceneDrawn = 0;
    return ask(game, kAttackOrFlee) == Approach::Attack ? boardOrShoot(game) : flee(game);
}

}  // namespace bm
