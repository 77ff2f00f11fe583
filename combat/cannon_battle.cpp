// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runCannonBattle(Game&) { return Phase::EncounterReturn; }

}  // namespace bm
