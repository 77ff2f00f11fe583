// The sailing loop: one turn per direction key. Each move first tests the points goal, then
// counts the move, feeds the crew and moves the ship ten pixels; it ends on land (damage, the ship
// is put back), in a port (the harbour entry), or at sea, where an encounter may follow.
#include "game/sailing.h"

#include <array>
#include <optional>

#include "game/chart_screen.h"
#include "game/endings.h"
#include "game/waiting.h"

namespace bm {

namespace {

struct Steering {
    char key;
    char alsoAccepted;  // the arrow characters 28..31, 0 when none
    int16_t dx;
    int16_t dy;
};

// Tested in this order; only one-character keys count.
constexpr std::array<Steering, 8> kSteering = {{{'4', 29, -10, 0},
                                                {'6', 28, 10, 0},
                                                {'8', 30, 0, -10},
                                                {'2', 31, 0, 10},
                                                {'1', 0, -10, 10},
                                                {'3', 0, 10, 10},
                                                {'7', 0, -10, -10},
                                                {'9', 0, 10, -10}}};

std::optional<Steering> steeringFor(const std::string& key) {
    if (key.size() != 1) return std::nullopt;
    for (const Steering& s : kSteering)
        if (key[0] == s.key || (s.alsoAccepted != 0 && key[0] == s.alsoAccepted)) return s;
    return std::nullopt;
}

// The crew eats men x rankLevel / 800 sacks; without grain a tenth of the crew starves.
void takeRation(Game& game) {
    GameState& s = game.s;
    s.grain = s.grain - static_cast<float>(s.men) * static_cast<float>(s.rankLevel) / 800.0f;
    if (s.grain < 0.0f) {
        s.grain = 0.0f;
        s.men = checked16(static_cast<int32_t>(floorOf(static_cast<float>(s.men) * 0.9f)));
        checkShipLost(game);
    }
}

void clampToChart(GameState& s) {
    if (s.shipX < 10) s.shipX = 10;
    if (s.shipY < 10) s.shipY = 10;
    if (s.shipX > 290) s.shipX = 290;
    if (s.shipY > 140) s.shipY = 140;
}

int16_t cellUnderShip(const GameState& s) {
    const int16_t x = toInteger(static_cast<float>(s.shipX) / 10.0f);
    const int16_t y = toInteger(static_cast<float>(s.shipY) / 10.0f);
    return s.mapGrid[static_cast<size_t>(y)][static_cast<size_t>(x)];
}

// The ship runs aground: a falling sweep, 3 repair points, and the ship is put back.
[[nodiscard]] Phase runAground(Game& game, int16_t startX, int16_t startY) {
    Machine& m = game.m;
    GameState& s = game.s;
    if (s.soundOn != 0)
        for (int32_t f = 500; f >= 100; f -= 10) m.tone(f, 0.1f);
    s.repairPoints = sub16(s.repairPoints, 3);
    m.locate(24, 32, false);
    m.printNumber(int32_t{s.repairPoints});
    checkShipLost(game);
    s.shipX = startX;
    s.shipY = startY;
    return Phase::ResumeSailing;
}

// The goal is reached: the promotion screen (at the top rank the game ends there), then the chart
// again with the ship where the key took it, neither clamped nor looked up.
[[nodiscard]] Phase promotionTurn(Game& game) {
    promote(game);
    pressAnyKey(game);
    redrawChart(game);
    return Phase::ResumeSailing;
}

}  // namespace

Phase runResumeSailing(Game& game) {
    game.m.putImage(game.s.shipX, game.s.shipY, game.s.figure8, PutMode::Xor);
    return Phase::SailingTurn;
}

Phase runSailingTurn(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    waitKey(game);
    if (s.keyInput == "\x1b") {
        m.clearScreen();
        return Phase::ClosingSequence;
    }
    const int16_t startX = s.shipX;
    const int16_t startY = s.shipY;
    const std::optional<Steering> steer = steeringFor(s.keyInput);
    if (!steer) return Phase::SailingTurn;
    s.shipX = add16(s.shipX, steer->dx);
    s.shipY = add16(s.shipY, steer->dy);

    if (static_cast<float>(s.goalPoints - 1) < s.points) return promotionTurn(game);

    s.moveCount = add16(s.moveCount, 1);
    if (s.moveCount == s.moveLimit) timeUpEnding(game);
    showPanelValues(game);
    takeRation(game);
    clampToChart(s);
    m.putImage(startX, startY, s.figure8, PutMode::Xor);
    s.cellCode = cellUnderShip(s);
    if (s.cellCode == 1) return runAground(game, startX, startY);
    if (s.cellCode > 1 && s.cellCode < 10) return Phase::Harbour;
    // The chance of an encounter is drawn on every move that gets here, battle sites included.
    const float r = m.rnd();
    if (s.cellCode == 0 && r < 0.25f) return Phase::ShipEncounter;
    return Phase::ResumeSailing;
}

Phase runEncounterReturn(Game& game) {
    redrawChart(game);
    return Phase::ResumeSailing;
}

}  // namespace bm
