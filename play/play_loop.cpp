/*
 * Drives the game as a chain of phases: each phase function runs its screen and returns the phase
 * that follows, and the loop feeds that back into the dispatch until it gets Exit. Code deep
 * inside a phase can also change course by throwing a Handover, which the loop turns into the next
 * phase. Both routes meet in one local variable, so phases follow one another without nesting
 * calls.
 */
#include "play/play_loop.h"

#include "combat/boarding.h"
#include "combat/cannon_battle.h"
#include "combat/encounters.h"
#include "combat/surrender.h"
#include "events/fog.h"
#include "game/endings.h"
#include "game/sailing.h"
#include "game/startup.h"
#include "ports/end_of_game.h"
#include "ports/harbour.h"
#include "ports/help_library.h"
#include "ports/port_services.h"

namespace bm {

Phase runPhase(Phase phase, Game& game) {
    switch (phase) {
        case Phase::Startup:
            return runStartup(game);
        case Phase::ResumeSailing:
            return runResumeSailing(game);
        case Phase::SailingTurn:
            return runSailingTurn(game);
        case Phase::EncounterReturn:
            return runEncounterReturn(game);
        case Phase::Harbour:
            return runHarbour(game);
        case Phase::PortServices:
            return runPortServices(game);
        case Phase::PortMenu:
            return runPortMenu(game);
        case Phase::ShipEncounter:
            return runShipEncounter(game);
        case Phase::FogEvent:
            return runFogEvent(game);
        case Phase::SightShip:
            return runSightShip(game);
        case Phase::AttackOrFlee:
            return runAttackOrFlee(game);
        case Phase::CannonBattle:
            return runCannonBattle(game);
        case Phase::BoardingRound:
            return runBoardingRound(game);
        case Phase::Surrender:
            return runSurrender(game);
        case Phase::SinkEnemy:
            return runSinkEnemy(game);
        case Phase::SunkEnding:
            return runSunkEnding(game);
        case Phase::EndEncounter:
            return runEndEncounter(game);
        case Phase::ShipLost:
            return runShipLost(game);
        case Phase::Overload:
            return runOverload(game);
        case Phase::TimeUp:
            return runTimeUp(game);
        case Phase::Victory:
            return runVictory(game);
        case Phase::LostInHarbour:
            return runLostInHarbour(game);
        case Phase::SinkingTones:
            return runSinkingTones(game);
        case Phase::ClosingSequence:
            return runClosingSequence(game);
        // Exit has no screen, so it drops to the return below, as would a value that matches no
        // case.
        case Phase::Exit:
            break;
    }
    return Phase::Exit;
}

void runGame(Game& game, Phase first, const std::function<void(Phase, const Game&)>& beforePhase) {
    game.helpKey = [](Game& g) {
        // Noted for the hosts while it is shown, however the library is left.
        g.inHelp = true;
        // An exception may leave the library early; the flag is cleared first, then the same
        // exception travels on to whoever handles it.
        try {
            helpLibrary(g);
        } catch (...) {
            g.inHelp = false;
            throw;
        }
        g.inHelp = false;
    };
    game.stackBase = Game::frameAddress();
    Phase phase = first;
    while (phase != Phase::Exit) {
        // Set before the observer is called, so that game.phase already agrees with its argument.
        game.phase = phase;
        // An empty std::function throws when called, and the default argument is empty.
        if (beforePhase) beforePhase(phase, game);
        try {
            phase = runPhase(phase, game);
        } catch (const Handover& handover) {
            phase = handover.next;
        }
    }
    game.stackBase = 0;
}

}  // namespace bm
