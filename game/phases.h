// The phase functions, one per phase, each in the file of its screen. runPhase dispatches to them.
#pragma once

#include "game/game.h"

namespace bm {

// game/startup.cpp: start-up, loading and the introduction.
[[nodiscard]] Phase runStartup(Game& game);
// game/sailing.cpp
[[nodiscard]] Phase runResumeSailing(Game& game);
[[nodiscard]] Phase runSailingTurn(Game& game);
[[nodiscard]] Phase runEncounterReturn(Game& game);
// game/endings.cpp
[[nodiscard]] Phase runShipLost(Game& game);
[[nodiscard]] Phase runOverload(Game& game);
[[nodiscard]] Phase runTimeUp(Game& game);
[[nodiscard]] Phase runVictory(Game& game);
// ports/end_of_game.cpp
[[nodiscard]] Phase runLostInHarbour(Game& game);
[[nodiscard]] Phase runSinkingTones(Game& game);
[[nodiscard]] Phase runClosingSequence(Game& game);
// ports/harbour.cpp
[[nodiscard]] Phase runHarbour(Game& game);
// ports/port_services.cpp
[[nodiscard]] Phase runPortServices(Game& game);
[[nodiscard]] Phase runPortMenu(Game& game);
// combat/encounters.cpp
[[nodiscard]] Phase runShipEncounter(Game& game);
[[nodiscard]] Phase runSightShip(Game& game);
[[nodiscard]] Phase runAttackOrFlee(Game& game);
// events/fog.cpp: entered with the text window cleared. Ends on the chart (EncounterReturn) when
// the captain declines, after an island, nothing, or the plague when the ship survives it; a strange
// ship out of the mist is sighted next (SightShip, with Game::sightType set). The plague may end
// the game inside checkShipLost.
[[nodiscard]] Phase runFogEvent(Game& game);
// combat/cannon_battle.cpp
[[nodiscard]] Phase runCannonBattle(Game& game);
// combat/boarding.cpp
[[nodiscard]] Phase runBoardingRound(Game& game);
// combat/surrender.cpp
[[nodiscard]] Phase runSurrender(Game& game);
[[nodiscard]] Phase runSinkEnemy(Game& game);
[[nodiscard]] Phase runSunkEnding(Game& game);
[[nodiscard]] Phase runEndEncounter(Game& game);

// ports/help_library.cpp: the F1 trap's handler.
void helpLibrary(Game& game);

}  // namespace bm
