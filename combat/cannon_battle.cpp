// The cannon battle screen: the backdrop, the wind, the flag at the higher ranks, the aiming
// loop and the broadside with its flash and its splash.
#include "combat/cannon_battle.h"

#include <array>
#include <cstdint>

#include "combat/gunnery.h"
#include "game/chart_screen.h"
#include "game/question.h"
#include "game/waiting.h"

namespace bm {

namespace {

// The keypad moves the cross one pixel: 8 up, 2 down, 4 left, 6 right and the diagonals.
struct AimStep {
    char key;
    int16_t dy;
    int16_t dx;
};
constexpr std::array<AimStep, 8> kAimSteps = {{
    {'8', -1, 0},
    {'2', 1, 0},
    {'4', 0, -1},
    {'6', 0, 1},
    {'7', -1, -1},
    {'9', -1, 1},
    {'1', 1, -1},
    {'3', 1, 1},
}};

void printValueAt(Game& game, int row, int column, int16_t value, bool lineEnd = false) {
    game.m.locate(row, column, false);
    game.m.printNumber(value, lineEnd);
}

// The battle values; while aiming the prompt is printed between the range and the cannon.
void printBattleValues(Game& game, bool withPrompt) {
    const GameState& s = game.s;
    printValueAt(game, 20, 28, s.enemyCannon);
    printValueAt(game, 22, 28, s.enemyMen);
    printValueAt(game, 24, 28, s.enemyRepair);
    printValueAt(game, 18, 7, s.enemyDistance);
    if (withPrompt) {
        game.m.locate(16, 17, false);
        game.m.printText("F=fire. 0=withdraw");
    }
    printValueAt(game, 20, 16, s.cannon);
    printValueAt(game, 22, 16, s.men);
    printValueAt(game, 24, 16, s.repairPoints);
    printValueAt(game, 21, 3, s.windStrength, true);
}

// -10, 0 or 10 in each direction and a strength of 1..10, or calm.
void drawWind(Game& game) {
    GameState& s = game.s;
    s.windX = toInteger(floorOf(game.m.rnd() * 3.0f) * 10.0f - 10.0f);
    s.windY = toInteger(floorOf(game.m.rnd() * 3.0f) * 10.0f - 10.0f);
    s.windStrength = toInteger(floorOf(game.m.rnd() * 10.0f) + 1.0f);
    if (s.windY == 0 && s.windX == 0) s.windStrength = 0;
}

void setUpBattleScreen(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    s.palette = 1;
    m.setColor(1, s.palette);
    m.clearScreen();
    m.putImage(0, 0, s.aimScreen, PutMode::Pset);
    s.aimY = 0;
    s.aimX = 0;
    drawWind(game);
    if (s.rankLevel > 4) drawEnemyFlag(game);
    s.targetImageSaved = 1;
    m.getImage(200, 20, 250, 70, s.targetImage);
    m.drawCircle(s.windX + 25, s.windY + 180, 1, 2);
    m.setPixel(s.windX + 25, s.windY + 180, 2);
}

int16_t clampTo(int16_t value, int16_t low, int16_t high) {
    if (value > high) return high;
    if (value < low) return low;
    return value;
}

void moveAim(GameState& s) {
    for (const AimStep& step : kAimSteps) {
        if (s.keyInput.size() == 1 && s.keyInput[0] == step.key) {
            s.aimY = add16(s.aimY, step.dy);
            s.aimX = add16(s.aimX, step.dx);
        }
    }
    s.aimY = clampTo(s.aimY, -30, 30);
    s.aimX = clampTo(s.aimX, -50, 50);
}

void drawCross(Game& game) {
    game.m.putImage(game.s.cursorX, game.s.cursorY, game.s.figure2, PutMode::Xor);
}

enum class Order : uint8_t { Fire, Withdraw };

// The aiming loop: one XOR drawing of the cross per key to erase it and one to draw it again.
// Every key is taken without a beep; "F" (either case) fires and "0" withdraws, with the cross
// still drawn.
Order aim(Game& game) {
    GameState& s = game.s;
    for (;;) {
        s.cursorY = add16(s.aimY, 40);
        s.cursorX = add16(s.aimX, 220);
        drawCross(game);
        waitKey(game);
        moveAim(s);
        const char key = answerKeyOf(s.keyInput);
        if (key == 'f') return Order::Fire;
        if (key == '0') return Order::Withdraw;
        drawCross(game);
    }
}

// The screen flips to palette 0 and back; with sound on once, with its (silent) tones, else five
// times. The count is fixed when the shot is fired; the tones follow the sound setting of the
// moment, which F2 may change between two flips.
void muzzleFlash(Game& game) {
    const int flashCount = game.s.soundOn != 0 ? 1 : 5;
    for (int flash = 0; flash < flashCount; ++flash) {
        setPalette(game, 0);
        if (game.s.soundOn != 0) {
            for (int32_t k = 1; k <= 20; ++k) {
                game.m.tone(60 * k, 0.01f);
                game.m.tone(1600 * k, 0.01f);
                game.m.tone(500 * k, 0.01f);
            }
        }
        for (int back = 0; back < 5; ++back) {
            setPalette(game, 1);
            if (game.s.soundOn != 0) {
                for (int i = 0; i < 10; ++i) {
                    game.m.tone(1200, 0.01f);
                    game.m.tone(32000, 0.01f);
                }
            }
        }
        game.m.pause(6);
    }
}

void fire(Game& game) {
    drawCross(game);
    muzzleFlash(game);
    showShotResult(game);
    waitKey(game);
    eraseShotMarker(game);
}

Phase withdraw(Game& game) {
    setPalette(game, 0);
    game.m.clearScreen();
    game.s.enemyDistance = toInteger(floorOf(game.m.rnd() * 500.0f) + 500.0f);
    return Phase::AttackOrFlee;
}

}  // namespace

void drawEnemyFlag(Game& game) {
    Machine& m = game.m;
    m.fillBox(11, 11, 149, 59, 0);
    m.fillBox(50, 12, 52, 60, 3);
    m.drawCircle(51, 14, 3, 3);
    m.paintRegion(51, 14, 3, 3);
    m.drawCircle(51, 14, 2, 3);
    m.drawCircle(51, 14, 1, 3);
    m.putImage(53, 18, game.s.enemyType == kPirateShip ? game.s.figure7 : game.s.figure6, PutMode::Xor);
}

void showBattleValues(Game& game) {
    printBattleValues(game, false);
}

void eraseShotMarker(Game& game) {
    if (game.s.rankLevel < 5) game.m.putImage(game.s.markerX, game.s.markerY, game.s.figure1, PutMode::Xor);
}

void showShotResult(Game& game) {
    GameState& s = game.s;
    Machine& m = game.m;
    gunneryRound(game);
    m.locate(1, 1, false);
    if (s.splashShown == 1) m.putImage(s.splashX, s.splashY, s.figure5, PutMode::Xor);
    if (s.rankLevel < 5) m.putImage(s.markerX, s.markerY, s.figure1, PutMode::Xor);
    if (s.splashShown == 1) {
        m.pause(mul16(3300, s.speedFactor));
        m.putImage(s.splashX, s.splashY, s.figure5, PutMode::Xor);
        m.putImage(s.splashX, s.splashY, s.figure4, PutMode::Xor);
        m.pause(3300);
        m.putImage(s.splashX, s.splashY, s.figure4, PutMode::Xor);
    }
    m.locate(16, 17, false);
    m.printText("Press any key.        ");
    showBattleValues(game);
}

Phase runCannonBattle(Game& game) {
    setUpBattleScreen(game);
    for (;;) {
        printBattleValues(game, true);
        if (aim(game) == Order::Withdraw) return withdraw(game);
        fire(game);
    }
}

}  // namespace bm
