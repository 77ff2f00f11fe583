// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runResumeSailing(Game&) { return Phase::SailingTurn; }
Phase runSailingTurn(Game&) { return Phase::Exit; }
Phase runEncounterReturn(Game&) { return Phase::ResumeSailing; }

}  // namespace bm
