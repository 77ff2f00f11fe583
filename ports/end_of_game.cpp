// Stand-in until this screen is built: hands straight back to the chart.
#include "game/phases.h"

namespace bm {

Phase runLostInHarbour(Game&) { return Phase::SinkingTones; }
Phase runSinkingTones(Game&) { return Phase::ClosingSequence; }
Phase runClosingSequence(Game&) { return Phase::Exit; }

}  // namespace bm
