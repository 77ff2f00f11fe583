// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runSurrender(Game&) { return Phase::EndEncounter; }
Phase runSinkEnemy(Game&) { return Phase::EndEncounter; }
Phase runSunkEnding(Game&) { return Phase::EndEncounter; }
Phase runEndEncounter(Game&) { return Phase::EncounterReturn; }

}  // namespace bm
