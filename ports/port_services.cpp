// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runPortServices(Game&) { return Phase::PortMenu; }
Phase runPortMenu(Game&) { return Phase::EncounterReturn; }

}  // namespace bm
