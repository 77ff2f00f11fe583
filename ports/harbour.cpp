#include "ports/harbour.h"

#include <algorithm>
#include <array>
#include <string>

#include "game/chart_screen.h"
#include "game/endings.h"
#include "game/waiting.h"

namespace bm {

namespace {

constexpr int16_t kIconStart = 150;
constexpr int16_t kSteerLeftmost = 30;
constexpr int16_t kSteerRightmost = 280;
constexpr int16_t kGustLeftmost = 10;
constexpr int16_t kGustRightmost = 300;

// "4" (or character 29, the left cursor key) steers 10 pixels left, "6" (or character 28) 10 right.
struct SteeringKey {
    std::string_view key;
    int16_t change;
};
constexpr std::array<SteeringKey, 4> kSteeringKeys = {{{"4", -10}, {"\x1d", -10}, {"6", +10}, {"\x1c", +10}}};

// Character 27 (left arrow) for gusts from the right, 26 (right arrow) for gusts from the left.
std::string gustArrow(const HarbourEntry& entry) {
    return std::string(1, entry.gustSide == 1 ? '\x1b' : '\x1a');
}

void instructionPage(Game& game, HarbourEntry& entry) {
    Machine& m = game.m;
    m.clearScreen();
    m.printText("You are entering the port of ");
    m.printText(portName[static_cast<size_t>(game.s.cellCode)]);
    m.printLine(".");
    m.printLine("Steer clear of other ships anchored");
    m.printLine("outside the harbour,");
    m.printText("Use 4 (");
    m.printText("\x1b");
    m.printLine(") to move left");
    m.printLine("and 6 to move right.");
    m.printLine();
    m.printLine("If you bump into one of ");
    m.printLine("the other ships, your ship will");
    m.printLine("suffer damage, but if you ");
    m.printLine("miss the harbour entrance,");
    m.printLine("you will not survive!");
    entry.gustSide = m.rnd() * 2.0f < 1.0f ? 1 : 3;
    m.printLine();
    m.printText("Watch out for gusts of wind from the ");
    m.printText(windName[static_cast<size_t>(entry.gustSide)]);
    m.printText("!!!");
    m.locate(15, 17);
    m.printLine(gustArrow(entry));
    setPalette(game, 0);
    newLinePressAnyKey(game);
    setPalette(game, 0);
    m.clearScreen();
}

// Colours 2, 3, 0, 2 and 1, 0, 0, 1 on the eight pixels at each side of every even pixel row
// from y = 6 to y = 172, written straight into the even-row half of screen memory.
void drawSideStrips(Machine& m) {
    for (size_t k = 3; k <= 86; ++k) {
        m.pokeScreen(80 * k, 0xB2);
        m.pokeScreen(80 * k + 1, 0x41);
        m.pokeScreen(80 * k + 78, 0xB2);
        m.pokeScreen(80 * k + 79, 0x41);
    }
}

void drawScene(Game& game, HarbourEntry& entry) {
    Machine& m = game.m;
    const int16_t rank = game.s.rankLevel;
    const int16_t ships = add16(mul16(5, rank), 1);
    for (int16_t i = 0; i < ships; ++i) {
        const int a = static_cast<int>(floorOf(m.rnd() * 29.0f)) + 1;
        const int b = static_cast<int>(floorOf(m.rnd() * 14.0f)) + 1;
        m.putImage(10 * a, 10 * b, game.s.figure3, PutMode::Xor);
    }
    m.fillBox(7, 166, 313, 170, 3);
    drawSideStrips(m);
    // The entrance: printed spaces blank their cells, cutting the wall at rows 21 and 22.
    const auto spread = static_cast<float>(add16(mul16(2, rank), 6));
    const int16_t offset = toInteger(floorOf(m.rnd() * spread));
    entry.gapColumn = add16(add16(sub16(12, rank), offset), 1);
    const std::string gap(static_cast<size_t>(entry.gapWidth), ' ');
    m.locate(22, entry.gapColumn);
    m.printText(gap);
    m.locate(21, entry.gapColumn);
    m.printText(gap);
    entry.harbourX = entry.targetX = kIconStart;
    m.putImage(kIconStart, kIconTop, game.s.figure8, PutMode::Xor);
    waitKey(game);  // this key steers the first step
}

void toggleIcon(Game& game, const HarbourEntry& entry) {
    game.m.putImage(entry.harbourX, kIconTop, game.s.figure8, PutMode::Xor);
}

void probe(Game& game, const HarbourEntry& entry) {
    const int hitColour = game.m.pixelAt(entry.harbourX + 5, kProbeY);
    if (hitColour != 0) harbourBump(game, entry, hitColour);
}

void whistle(Machine& m) {
    for (int32_t f = 2000; f <= 2500; f += 10) m.tone(f, 0.05f);
}

void crashNoise(Machine& m) {
    m.speakerRaw(0x4F);
    for (int round = 0; round < 300; ++round)
        for (int v = 1; v <= 15; ++v) m.speakerTimerHigh(v);
}

void gust(Game& game, HarbourEntry& entry) {
    Machine& m = game.m;
    m.locate(2, entry.targetX / 8);
    const std::string arrow = gustArrow(entry);
    m.printText(arrow + arrow + arrow);
    if (game.s.soundOn != 0) whistle(m);
    entry.targetX = gustTarget(entry.harbourX, entry.gustSide);
    toggleIcon(game, entry);
    entry.harbourX = entry.targetX;
    probe(game, entry);
    toggleIcon(game, entry);
}

void harbourStep(Game& game, HarbourEntry& entry) {
    Machine& m = game.m;
    m.pause(entry.stepPause);
    entry.targetX = steeringTarget(game.s.keyInput, entry.harbourX);
    if (m.rnd() <= static_cast<float>(game.s.rankLevel) / 18.0f) gust(game, entry);
    toggleIcon(game, entry);
    entry.harbourX = entry.targetX;
    // The line end on row 24 scrolls rows 1..24 up by 8 pixels: the ships, the wall, the strips and
    // the gust arrows move towards the ship, which is off the screen and keeps its place.
    m.locate(24, 1, false);
    m.printLine(" ");
    probe(game, entry);
    toggleIcon(game, entry);
    // Only the first key typed during the step counts; it steers the next step.
    game.s.keyInput = m.pollKey();
    flushKeys(game);
}

}  // namespace

int16_t steeringTarget(std::string_view key, int16_t harbourX) {
    for (const SteeringKey& steer : kSteeringKeys) {
        if (key != steer.key) continue;
        const int16_t x = add16(harbourX, steer.change);
        // Each way only its own limit holds: after a gust past a limit, the other key still moves 10.
        return steer.change < 0 ? std::max(x, kSteerLeftmost) : std::min(x, kSteerRightmost);
    }
    return harbourX;
}

int16_t gustTarget(int16_t harbourX, int16_t gustSide) {
    // deviation: gusts-held-on-screen
    // A gust carries the icon no further than 10 and 300, so that the icon, the probe and the gust
    // arrows stay on the screen.
    return std::clamp<int16_t>(sub16(add16(harbourX, mul16(10, gustSide)), 20), kGustLeftmost,
                               kGustRightmost);
}

void harbourBump(Game& game, const HarbourEntry& entry, int hitColour) {
    if (hitColour == 3 && entry.step >= kHarbourSteps) throw Handover{Phase::LostInHarbour};
    game.s.repairPoints = sub16(game.s.repairPoints, mul16(15, game.s.rankLevel));
    checkShipLost(game);
    if (game.s.soundOn != 0) crashNoise(game.m);
}

Phase runHarbour(Game& game) {
    HarbourEntry entry;
    const int16_t rank = game.s.rankLevel;
    entry.gapWidth = sub16(7, rank / 2);
    entry.stepPause = add16(sub16(mul16(4500, game.s.speedFactor), mul16(60, rank)), 120);
    instructionPage(game, entry);
    drawScene(game, entry);
    for (entry.step = 1; entry.step <= kHarbourSteps; ++entry.step) harbourStep(game, entry);
    return Phase::PortServices;
}

}  // namespace bm
