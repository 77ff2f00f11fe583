// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runStartup(Game&) { return Phase::Exit; }

}  // namespace bm
