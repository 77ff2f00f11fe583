// The fog event's report, its question and its outcomes, each printed in the cleared window over
// the chart.
#include "events/fog.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "game/endings.h"
#include "game/question.h"
#include "game/text_window.h"
#include "game/waiting.h"

namespace bm {

namespace {

void printLines(Game& game, std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) game.m.printLine(line);
}

void reportMist(Game& game) {
    printLines(game, {"Lookout reports:", "Ahoy!", "There's a strange mist about 2 miles", "to starboard,",
                      "There seems to be", "something inside it.", ""});
    timeToChoose(game);
}

// Investigating the mist: true for "y", false for "n".
constexpr std::array<AnswerKey<bool>, 2> kInvestigateKeys = {{{'n', false}, {'y', true}}};
constexpr Question<bool> kInvestigate{
    .discardTypedAhead = true, .prompt = "\nWill you investigate (y/n)?\n", .answers = kInvestigateKeys};

// 2..7 jewels or sacks, drawn before the find is printed.
float drawFindAmount(Game& game) {
    // The floor turns a draw into 0..5 before 2 is added, so a draw of 0.5 gives 3 + 2 = 5.
    return floorOf(game.m.rnd() * 6.0f) + 2.0f;
}

// "You find an island " and "with", the amount, then the rest of the line and an empty line.
void printFind(Game& game, float amount, std::string_view what) {
    game.m.printLine("You find an island ");
    game.m.printText("with");
    game.m.printNumber(amount);
    game.m.printLine(what);
    game.m.printLine();
}

// The one outcome that does not lead back to the chart: the type drawn here stays in sightType for
// the SightShip phase to use.
Phase strangeShip(Game& game) {
    printLines(game, {"Out of the prineval mist", "a terryfying ship appears!"});
    newLinePressAnyKey(game);
    // The floor gives 0 up to kShipTypeCount - 1; adding 1 makes the types count from 1, so 0 is
    // never drawn.
    game.sightType = toInteger(floorOf(game.m.rnd() * static_cast<float>(kShipTypeCount)) + 1.0f);
    return Phase::SightShip;
}

// The fog roll itself sets the size of the treasure, with no second draw. The switch comes here
// only on a 2, so the chest holds 300 x 2 = 600 taels.
void treasureChest(Game& game, float fogRoll) {
    const float chest = floorOf(300.0f * fogRoll);
    printLines(game, {"You find an island ", "with a treasurechest,"});
    game.m.printText("containing ");
    game.m.printNumber(chest);
    game.m.printLine("taels!");
    game.m.printLine();
    newLinePressAnyKey(game);
    // deviation: wide-money
    // The money may pass 32767 here; the next redraw of the chart's panel ends the game.
    game.s.taels += toInteger(chest);
}

void jewels(Game& game) {
    const float amount = drawFindAmount(game);
    printFind(game, amount, "jewels!");
    newLinePressAnyKey(game);
    // The sum is made in single precision because the amount is a float, then turned back into the
    // integer the state holds.
    game.s.jewels = toInteger(static_cast<float>(game.s.jewels) + amount);
}

void abandonedCannon(Game& game) {
    printLines(game, {"You find an island", "with an abandoned cannon,", "which you take aboard your ship!"});
    // Nothing is checked here: with 150 cannon aboard, this one makes 151, and the next redraw of
    // the chart's panel sinks the ship.
    game.s.cannon = add16(game.s.cannon, 1);
    game.m.printLine();
    newLinePressAnyKey(game);
}

void shipwreckedCrew(Game& game) {
    printLines(game, {"You find an island", "with a shipwrecked crew. ", "They agree to join your crew!"});
    // Between 9 and 48 men join: a fixed 9 and a draw of 0..39. The limit of 500 men is tested
    // only at the panel's redraw, so 480 men joined by 21 or more are lost there.
    game.s.men = toInteger(static_cast<float>(add16(game.s.men, 9)) + floorOf(game.m.rnd() * 40.0f));
    game.m.printLine();
    newLinePressAnyKey(game);
}

void nothing(Game& game) {
    printLines(game, {"Well blow me down!", "It was nought after all.", ""});
    newLinePressAnyKey(game);
}

void grain(Game& game) {
    const float amount = drawFindAmount(game);
    printFind(game, amount, "sacks of grain!");
    newLinePressAnyKey(game);
    // Grain is kept as a float, so the amount is added without toInteger; above 700 sacks the next
    // panel redraw sinks the ship.
    game.s.grain = game.s.grain + amount;
}

void plague(Game& game) {
    printLines(game,
               {"You find an island ", "with a shipwrecked plague victim!", "Your crew get the plague and",
                "one third of them perish!", "The rest are not impressed with", "your leadership!"});
    const float men = static_cast<float>(game.s.men);
    // The loss is rounded down, in the crew's favour: of 100 men 33 die and 67 remain, while a
    // crew of 2 loses nobody.
    game.s.men = toInteger(men - floorOf(men / 3.0f));
    // Tested as soon as the men are gone; when the ship is lost, control does not come back and
    // the wait for a key is skipped.
    checkShipLost(game);
    newLinePressAnyKey(game);
}

}  // namespace

Phase runFogEvent(Game& game) {
    reportMist(game);
    // Declining leaves before the fog roll, so no random number is used up and nothing in the
    // ship's state changes.
    if (!ask(game, kInvestigate)) return Phase::EncounterReturn;
    if (game.s.soundOn != 0) game.m.playMusic("MBT200O2L8GGGE-2.P8FFFD2.");
    // A whole number 0..9, each equally likely: two in ten for a ship, two in ten for nothing, one
    // in ten for each other find. It stays a float because treasureChest multiplies it.
    const float fogRoll = floorOf(game.m.rnd() * 10.0f);
    clearTextWindow(game);
    switch (toInteger(fogRoll)) {
        case 0:
        case 1:
            return strangeShip(game);
        case 2:
            treasureChest(game, fogRoll);
            break;
        case 3:
            jewels(game);
            break;
        case 4:
            abandonedCannon(game);
            break;
        case 5:
            shipwreckedCrew(game);
            break;
        case 8:
            grain(game);
            break;
        case 9:
            plague(game);
            break;
        default:
            nothing(game);
            break;  // 6 and 7
    }
    return Phase::EncounterReturn;
}

}  // namespace bm
