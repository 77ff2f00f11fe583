// Surrender, sinking and the common end of a won fight. Every entry is a phase: the broadside or
// boarding round that led here has been abandoned.
#include "combat/surrender.h"

#include <array>

#include "combat/cannon_battle.h"
#include "game/chart_screen.h"
#include "game/endings.h"
#include "game/question.h"
#include "game/waiting.h"

namespace bm {

namespace {

enum class Fate : uint8_t { Sink, Prize };

// The key is printed under the question once it is answered.
constexpr std::array<AnswerKey<Fate>, 2> kSinkOrPrizeKeys = {{{'s', Fate::Sink}, {'p', Fate::Prize}}};
constexpr Question<Fate> kSinkOrPrize{.prompt = "Do you sink it, (s)\nor do you take it as prize (p) ?\n",
                                      .answers = kSinkOrPrizeKeys,
                                      .echoAnswer = true};

// The flag slides down the pole one pixel at a time and is gone at the end.
void lowerFlag(Game& game, const ImageArray& flag, int64_t stepPause) {
    Machine& m = game.m;
    m.putImage(53, 18, flag, PutMode::Xor);
    for (int y = 19; y <= 39; ++y) {
        m.putImage(53, y, flag, PutMode::Xor);
        m.pause(stepPause);
        m.putImage(53, y, flag, PutMode::Xor);
    }
}

void clearFlagFootAndWait(Game& game) {
    game.m.fillBox(53, 39, 93, 58, 0);
    game.m.pause(17500);
}

// An English flag comes down slowly before the first long pause, a pirate flag quickly after it.
void strikeFlag(Game& game) {
    GameState& s = game.s;
    drawEnemyFlag(game);
    if (s.soundOn != 0) game.m.playMusic(kVictoryTune);
    if (s.enemyType != kPirateShip) lowerFlag(game, s.figure6, 1200);
    clearFlagFootAndWait(game);
    if (s.enemyType == kPirateShip) lowerFlag(game, s.figure7, 200);
    clearFlagFootAndWait(game);
}

void addEnemyTaelsToPoints(GameState& s) {
    s.points = s.points + floorOf(static_cast<float>(s.enemyTaels) / 10.0f);
}

// The taels, the survivors and the grain of the surrendered ship.
void takeCargo(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    m.clearScreen();
    m.printLine("They surrender!!");
    m.printText("There is ");
    m.printNumber(s.enemyTaels);
    m.printLine(" taels aboard her.");
    markBattleSite(game);
    // deviation: wide-money
    // The money may pass 32767 here; the next redraw of the chart's panel ends the game.
    s.taels += s.enemyTaels;
    addEnemyTaelsToPoints(s);
    if (s.enemyMen > 1) {
        m.printText("There are ");
        m.printNumber(s.enemyMen);
        m.printLine(" survivors.");
    } else {
        m.printLine("The deck is awash with bodies.");
    }
    if (s.enemyGrain == 1) s.enemyGrain = 2;  // a ship never yields a single sack
    m.printText("There is ");
    m.printNumber(s.enemyGrain);
    m.printLine(" sacks of grain aboard.");
    m.printLine("You take them!");
    s.grain = s.grain + static_cast<float>(s.enemyGrain);
}

// The prize crew leaves; the prize reaches Copenhagen only when the draw beats the rank level.
Phase sendPrize(Game& game, int16_t prizeCrewNeeded) {
    GameState& s = game.s;
    s.men = sub16(s.men, prizeCrewNeeded);
    checkShipLost(game);
    const float d = floorOf(game.m.rnd() * 16.0f);
    if (static_cast<float>(s.rankLevel) < d) {
        s.prizeCrew = add16(s.prizeCrew, prizeCrewNeeded);
        // deviation: wide-money
        s.prizeMoney = s.prizeMoney + s.enemyTaels;
    }
    game.m.printLine();
    game.m.printLine("OK, They are en route for Copenhagen.");
    return Phase::EndEncounter;
}

}  // namespace

void markBattleSite(Game& game) {
    GameState& s = game.s;
    const auto column = static_cast<size_t>(toInteger(static_cast<float>(s.shipX) / 10.0f));
    const auto row = static_cast<size_t>(toInteger(static_cast<float>(s.shipY) / 10.0f));
    s.mapGrid.at(row).at(column) = kBattleSiteMarker;
}

Phase runSurrender(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    strikeFlag(game);
    takeCargo(game);
    if (s.enemyMen < 0) s.enemyMen = 0;
    const int16_t prizeCrewNeeded = toInteger(floorOf(static_cast<float>(s.enemyMen) * 0.5f) + 5.0f);
    m.printLine();
    m.printText("This ship needs a prizecrew of");
    m.printNumber(prizeCrewNeeded);
    m.printLine(" men!");
    m.printText("You have");
    m.printNumber(s.men);
    m.printLine("men.");
    if (ask(game, kSinkOrPrize) == Fate::Prize) return sendPrize(game, prizeCrewNeeded);
    s.men = add16(s.men, s.enemyMen);  // the survivors join the crew
    return Phase::SunkEnding;
}

Phase runSinkEnemy(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    // Each pass inverts the ship's colours: it flashes four times and ends in its own colours.
    for (int pass = 0; pass < 8; ++pass) {
        m.getImage(200, 20, 250, 70, s.workImage);
        m.putImage(200, 20, s.workImage, PutMode::Preset);
    }
    m.fillBox(200, 68, 250, 70, 0);
    if (s.soundOn != 0) m.playMusic(kVictoryTune);
    // Each pass lowers the rectangle by two pixels below the black band at y 68..70.
    for (int counter = 15; counter <= 65; counter += 2) {
        m.fillBox(200, 68, 250, 70, 0);
        m.getImage(200, 18, 250, 70, s.workImage);
        m.putImage(200, 18, s.workImage, PutMode::Xor);
        m.putImage(200, 20, s.workImage, PutMode::Xor);
        m.pause(300);
    }
    return Phase::SunkEnding;
}

Phase runSunkEnding(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    m.clearScreen();
    m.printLine("She disappeared without a trace!!");
    markBattleSite(game);
    addEnemyTaelsToPoints(s);
    if (s.men > 500) {
        const int16_t sharkCount = sub16(s.men, 500);
        s.men = 500;
        m.printText("You throw");
        m.printNumber(sharkCount);
        m.printLine("men to the sharks!");
    }
    return Phase::EndEncounter;
}

Phase runEndEncounter(Game& game) {
    newLinePressAnyKey(game);
    setPalette(game, 0);
    redrawChart(game);
    return Phase::ResumeSailing;
}

}  // namespace bm
