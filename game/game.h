// The game as one loop over phases. A phase does one screen or one turn and names the phase that
// follows; runGame (play/play_loop.h) is the only loop, so the call depth never grows with play.
//
// A rule that hands over from deep inside a routine (the ship lost in mid-exchange, the enemy
// surrendering inside a broadside, an overload found by the panel redraw) throws Handover; only
// runGame catches it, abandoning the routines that led there.
#pragma once

#include <array>
#include <cstdint>

#include "game/data_files.h"
#include "game/game_state.h"
#include "platform/machine.h"

namespace bm {

enum class Phase : uint8_t {
    Startup,          // start-up, loading and introduction, once
    ResumeSailing,    // the ship icon is drawn on the chart, then the next turn
    SailingTurn,      // one turn of the sailing loop
    EncounterReturn,  // an encounter ended on the chart: redraw the chart, draw the icon
    Harbour,          // the harbour entry manoeuvre
    PortServices,     // prices, Copenhagen's prizes, then the trade menu
    PortMenu,         // the trade menu, shown again after every choice
    ShipEncounter,    // the encounter roll: fog or a ship
    FogEvent,         // the lookout reports a strange mist: the question and what is found
    SightShip,        // a ship of Game::sightType is sighted
    AttackOrFlee,     // the question for the engaged ship
    CannonBattle,     // the battle screen and its aiming loop
    BoardingRound,    // one round of boarding
    Surrender,        // the enemy strikes its flag
    SinkEnemy,        // the enemy is shot to pieces
    SunkEnding,       // a beaten enemy goes down (after a sinking, or when sunk after surrender)
    EndEncounter,     // back to the chart after a win
    ShipLost,         // the ship or crew is lost
    Overload,         // a load limit was passed (Game::overloadKind)
    TimeUp,           // the moves of the rank step ran out
    Victory,          // promoted to admiral
    LostInHarbour,    // the harbour mouth was missed
    SinkingTones,     // the end of every lost game
    ClosingSequence,  // closing sounds, the record, the end
    Exit,
};

// Thrown by a rule that ends the routines leading to it; caught only by runGame. Derives from
// nothing, so no general catch can swallow it.
struct Handover {
    Phase next;
};

enum class OverloadKind : uint8_t { Money, Men, Cannon, Grain };

struct Game {
    explicit Game(Machine& machine) : m(machine) {}

    Machine& m;
    GameState s;

    // The F1 trap's handler, the help library: handed in by the play loop, which alone knows every
    // folder of the game. Without one, F1 does nothing.
    void (*helpKey)(Game& game) = nullptr;

    // The phase being played, as the play loop runs it: for a host that says where the game is
    // (the page reads the ship's whereabouts aloud on the chart). The game never reads it.
    Phase phase = Phase::Startup;
    // The help library is shown (over whatever phase called it up with F1).
    bool inHelp = false;

    // Hand-over values between phases.
    int16_t sightType = 0;  // the ship type that SightShip announces
    OverloadKind overloadKind = OverloadKind::Money;

    // For the test that the call depth stays bounded: the stack's address at runGame (0 outside
    // it) and the deepest depth below it seen by the waiting routines, in bytes.
    std::uintptr_t stackBase = 0;
    size_t deepestStack = 0;
    // Bytes of stack between runGame's frame and the caller's, measured as the distance between
    // two addresses taken as numbers: locals of different frames are different objects, whose
    // pointers may not be subtracted.
    [[nodiscard]] size_t stackDepth() const;
    void noteStackDepth();
    // The address of the caller's frame, taken as a number (inlined into the caller).
    [[gnu::always_inline]] static inline std::uintptr_t frameAddress() {
        return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    }
};

// The edition of the rules: raised whenever the same clock and keys would play a different game, so
// that a voyage log of an older edition is refused instead of played wrongly.
inline constexpr int kRulesEdition = 1;

}  // namespace bm
