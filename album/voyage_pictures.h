// The pictures of a voyage for the list of voyages: its last screen, small, and the sea chart with
// the route it sailed, the harbours it entered and the battles it fought. Both are made by playing
// the voyage's log again on the headless host, without sound or frames, and watching the game's
// state as it goes; the game never knows. They are plain RGB images that any host can show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "voyage/voyage_log.h"

namespace bm {

// Eight bits each of red, green and blue, three bytes a pixel, row after row from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The colour at (x, y) as 0xRRGGBB.
    uint32_t colourAt(int x, int y) const;
};

// The small last screen: the 320x200 screen at half its width and height.
inline constexpr int kLastScreenWidth = 160;
inline constexpr int kLastScreenHeight = 100;

// A place on the sea chart in the chart's pixels, as the game keeps the ship's place: the top left
// corner of the ship's icon (shipX, shipY).
struct ChartPlace {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const ChartPlace&) const = default;
};

struct PortCall {
    ChartPlace place;
    int16_t port = 0;  // the port's number, 2..8, as portName (game/game_state.h) names it
};

// What the chart of a voyage shows.
struct VoyageRoute {
    // The ship's places on the chart in order, as each phase of the game began: one entry for a
    // place it stayed on (a turn spent in port or in battle, a move onto land it was put back from).
    std::vector<ChartPlace> course;
    std::vector<PortCall> ports;      // the harbours entered, in order
    std::vector<ChartPlace> battles;  // where the ship boarded or shot it out, in order
};

struct VoyagePictures {
    RgbImage lastScreen;  // kLastScreenWidth x kLastScreenHeight
    RgbImage chart;       // the sea chart as the game shows it (320x200), with the route drawn on it
    VoyageRoute route;
    // Empty when the log played to its end (a game stopped by an error of the old machine has
    // played to its end too: its last screen shows the message); else, for the player, why the
    // game could not play it (another edition, the chart's picture missing) or why its replay was
    // stopped (it would have the game wait for a key without end). The pictures then show what
    // was played before.
    std::string problem;
};

// Plays `voyage` again with the game's data files of `gameFiles`, which are only read (whatever
// the game writes stays in memory, and the record is the one the voyage began with). Nothing is
// kept from one call to the next; a whole game takes a millisecond or two (docs/benchmarks.md).
VoyagePictures pictureVoyage(const Voyage& voyage, FileStore& gameFiles);

}  // namespace bm
