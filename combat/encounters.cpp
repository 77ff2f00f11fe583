// Ship encounters: the roll that decides what is met, the sighting of a ship with its crew and
// cargo, and the captain's choice to attack (board or shoot) or to flee.
#include "combat/encounters.h"

#include <string_view>

#include "events/fog.h"
#include "game/chart_screen.h"
#include "game/phases.h"
#include "game/waiting.h"

namespace bm {

namespace {

constexpr int16_t kPirateShip = 8;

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

// Waits for one of two answers (either case); any other key beeps and waits again.
char waitForAnswer(Game& game, char first, char second) {
    for (;;) {
        waitKey(game);
        const std::string& key = game.s.keyInput;
        if (key.size() == 1) {
            const char c = key[0];
            if (c == first || c == first - 'a' + 'A') return first;
            if (c == second || c == second - 'a' + 'A') return second;
        }
        game.m.beep();
    }
}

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
    flushKeys(game);
    game.m.printLine("Will you board her (b) or");
    game.m.printText("Will you shoot (s) it out?");
    return waitForAnswer(game, 'b', 's') == 'b' ? Phase::BoardingRound : Phase::CannonBattle;
}

}  // namespace

void clearTextWindow(Game& game) {
    game.m.fillBox(0, 0, 309, 159, 0);
    game.m.locate(1, 1, false);
}

Phase runShipEncounter(Game& game) {
    const auto type = toInteger(floorOf(game.m.rnd() * 10.0f) + 1.0f);
    if (type <= kPirateShip) {
        game.sightType = type;
        return Phase::SightShip;  // clears the window and announces the ship
    }
    clearTextWindow(game);
    return fogEvent(game);
}

Phase runSightShip(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    const int16_t type = game.sightType;
    clearTextWindow(game);
    m.printLine("The lookout shouts:");
    m.printLine("Ship ahoy!");
    if (type < kPirateShip) m.printText("English ");
    m.printText(shipTypes.at(static_cast<size_t>(type)).name);
    m.printLine(" in sight");
    m.printLine();
    m.printText("Well ");
    m.printText(rankName.at(static_cast<size_t>(toInteger(static_cast<float>(s.rankLevel) / 2.0f))));
    m.printText(" ");
    m.printText(s.playerName);
    m.printLine(",");
    m.printLine("time to choose:");
    s.encounterCount = add16(s.encounterCount, 1);
    setUpEnemy(game, type);
    return Phase::AttackOrFlee;
}

Phase runAttackOrFlee(Game& game) {
    flushKeys(game);
    game.m.printLine();
    game.m.printLine("Will you attack (a) or flee (f)?");
    game.s.boardingSceneDrawn = 0;
    return waitForAnswer(game, 'a', 'f') == 'a' ? boardOrShoot(game) : flee(game);
}

}  // namespace bm
