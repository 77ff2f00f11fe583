// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runShipEncounter(Game&) { return Phase::EncounterReturn; }
Phase runSightShip(Game&) { return Phase::EncounterReturn; }
Phase runAttackOrFlee(Game&) { return Phase::EncounterReturn; }

}  // namespace bm
