// Promotions and the endings of a voyage. Every ending closes with the tally of men and repair
// points and passes into the end of game; none comes back to the screen that led to it.
#include "game/endings.h"

#include <array>

#include "game/startup.h"
#include "game/waiting.h"

namespace bm {

namespace {

// Indexed by OverloadKind, so the order must stay money, men, cannon, grain; runOverload prints
// the end of the sentence on the next row.
constexpr std::array<const char*, 4> kOverloadLine = {
    "The veight of all your money", "The veight of all your men", "The veight of all your cannon",
    "The veight of all your grain"};

// nextGoal raises rankLevel by 2, so half of it is the index into titleName: level 4 gives 2,
// BARON. From level 12 on, at() would throw.
const char* titleOf(int16_t rankLevel) {
    return titleName.at(static_cast<size_t>(rankLevel / 2));
}

}  // namespace

void checkShipLost(Game& game) {
    GameState& s = game.s;
    // Both limits must be passed: exactly 20 repair points, or exactly 10 men, already loses the
    // ship whatever the other value is.
    if (s.repairPoints > 20 && s.men > 10) return;
    // Clamped before the throw, so that finalTally shows no negative count after a heavy loss.
    if (s.repairPoints < 0) s.repairPoints = 0;
    if (s.men < 0) s.men = 0;
    throw Handover{Phase::ShipLost};
}

void overloadEnding(Game& game, OverloadKind kind) {
    // Handover carries only the phase, so the kind is stored before the throw; runOverload reads
    // it to choose its line.
    game.overloadKind = kind;
    throw Handover{Phase::Overload};
}

void timeUpEnding(Game&) {
    throw Handover{Phase::TimeUp};
}

void shipLostSummary(Game& game) {
    Machine& m = game.m;
    m.clearScreen();
    m.locate(5, 1, false);
    flushKeys(game);
    m.printLine("Sorry!");
    m.printLine("Your ship went down with all hands!");
    m.printText("You got");
    m.printNumber(game.s.points);
    m.printText("point and had");
    m.printNumber(game.s.taels);
    m.printLine("taels!");
}

// Prints below what the calling ending left on the screen; nothing is cleared here.
Phase finalTally(Game& game) {
    Machine& m = game.m;
    m.printLine();
    m.printText("You ended with");
    m.printNumber(int32_t{game.s.men});
    m.printLine("men ");
    m.printText("and");
    m.printNumber(int32_t{game.s.repairPoints});
    m.printLine("repair points");
    return Phase::SinkingTones;
}

void promote(Game& game) {
    Machine& m = game.m;
    GameState& s = game.s;
    m.clearScreen();
    flushKeys(game);
    if (s.soundOn != 0) m.playMusic("O3CEGO4CO3GEC2");
    m.printLine("Congratulations!!!!");
    m.printLine();
    m.printLine("You have just received");
    m.printLine("your promotiom by bottlemail.");
    m.printLine();
    m.printLine("Comtessa Grevious is waiting with ardour!");
    // Must come before the test and titleOf, which both read the raised rankLevel. The first
    // promotion goes from 2 to 4 and announces BARON; the fourth reaches 10, and the Victory
    // handover then skips the next objective and the pause.
    nextGoal(game);
    if (s.rankLevel >= 9) throw Handover{Phase::Victory};
    m.printLine("Let us see you meet the next");
    m.printText("objective ");
    m.printText(titleOf(s.rankLevel));
    m.printText(" ");
    m.printText(s.playerName);
    m.printLine("!");
    m.pause(5000);
}

Phase runShipLost(Game& game) {
    shipLostSummary(game);
    game.m.printLine();
    return finalTally(game);
}

Phase runOverload(Game& game) {
    shipLostSummary(game);
    game.m.printLine();
    game.m.printLine(kOverloadLine.at(static_cast<size_t>(game.overloadKind)));
    game.m.printLine("sinks the ship!");
    return finalTally(game);
}

Phase runTimeUp(Game& game) {
    Machine& m = game.m;
    m.clearScreen();
    m.printLine("We are sad to announce, that the comtessa");
    m.printLine();
    m.printLine("Grevious Faulty of Manure Manor");
    m.printLine();
    m.printLine("today is married to");
    m.printLine("the ornerous Sir Dallybound of Wicketfence!");
    m.printLine();
    m.printLine("In despair you take the long swim!");
    newLinePressAnyKey(game);
    return finalTally(game);
}

// Promoted to admiral: the promotion screen is still showing; half of the kingdom follows.
Phase runVictory(Game& game) {
    Machine& m = game.m;
    m.printLine("You done it all!!.");
    m.printLine("You get half of the kindom as well.");
    // promote hands over with rankLevel at 10, so the index is 5, ROYAL HEIR.
    m.printText(titleOf(game.s.rankLevel));
    m.printText(game.s.playerName);
    m.printLine("!");
    m.pause(5000);
    return finalTally(game);
}

}  // namespace bm
