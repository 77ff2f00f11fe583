// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runShipLost(Game&) { return Phase::SinkingTones; }
Phase runOverload(Game&) { return Phase::SinkingTones; }
Phase runTimeUp(Game&) { return Phase::SinkingTones; }
Phase runVictory(Game&) { return Phase::SinkingTones; }

}  // namespace bm
