// The harbour entry: the instruction page, then 18 steps of steering the ship icon through the
// anchored ships that scroll up towards it, with gusts of wind, to the gap in the harbour wall.
// runHarbour is the phase; the pieces below are what it is built of.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/game.h"

namespace bm {

// The working values of one harbour entry, discarded afterwards.
struct HarbourEntry {
    int16_t gustSide = 1;    // 1: gusts from the right (they push left); 3: from the left
    int16_t gapWidth = 0;    // the entrance's width in text columns
    int16_t gapColumn = 0;   // the entrance's leftmost text column
    int16_t harbourX = 150;  // the icon's left edge; its top is always at y = 20
    int16_t targetX = 150;   // where the icon goes at the end of the step
    int16_t stepPause = 0;   // the pause that opens every step
    int16_t step = 0;        // 1..18
};

inline constexpr int16_t kHarbourSteps = 18;
inline constexpr int16_t kIconTop = 20;
inline constexpr int16_t kProbeY = 26;

// The x the steering key of a step sends the icon to: 10 pixels left for "4" (or character 29),
// at least 30; 10 right for "6" (or character 28), at most 280; any other key, or none, keeps x.
int16_t steeringTarget(std::string_view key, int16_t harbourX);
// The x a gust carries the icon to: 10 pixels with the wind. Gusts are not held to the steering
// range; they stop at 10 and 300 so that the icon, the probe and the gust arrows stay on screen.
int16_t gustTarget(int16_t harbourX, int16_t gustSide);

// One collision found by the probe. At the last step a colour-3 pixel is the wall beside the
// entrance: the ship is lost (Handover to LostInHarbour). Anything else costs 15 x rankLevel repair
// points, then the loss check, then (with sound on) the crash noise.
void harbourBump(Game& game, const HarbourEntry& entry, int hitColour);

// The phase: the instruction page and the whole entry.
[[nodiscard]] Phase runHarbour(Game& game);

}  // namespace bm
