// The voyage is played on the headless host with the log's keys at their steps, as the runner plays
// it, and its phases are watched between one and the next: where the ship stands when a phase
// begins, which harbour it enters, which ship it fights. The phases run in the play loop itself
// (runGame), so the game plays exactly as the runner plays it.
#include "album/voyage_pictures.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "game/game.h"
#include "host/headless/headless_host.h"
#include "platform/adapter_colours.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "play/play_loop.h"
#include "voyage/voyage_host.h"

namespace bm {

namespace {

// The marks' colours, none of the chart's own: the course yellow, the harbours entered white,
// the battles light red.
constexpr uint32_t kCourseColour = 0xFFFF55;
constexpr uint32_t kPortColour = 0xFFFFFF;
constexpr uint32_t kBattleColour = 0xFF5555;
// The ship's icon fills one chart cell from its place (its top left corner).
constexpr int kCell = 10;

// How often the game may find the keyboard empty while it waits for the log's next key. A game
// waiting for a key looks at the keyboard each time its host wakes it: at the window once for each
// event (a key, the mouse, a redraw), so that this many looks are days of play. A log that has it
// wait longer has nothing more to show and is stopped there (about a second's work), so that one
// bad log cannot hold up a list of voyages.
constexpr uint64_t kEmptyLooksAtMost = uint64_t{1} << 24;

RgbImage blankImage(int width, int height, uint32_t colour = 0) {
    RgbImage image{width, height, {}};
    image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        image.rgb[i] = static_cast<uint8_t>(colour >> 16);
        image.rgb[i + 1] = static_cast<uint8_t>(colour >> 8);
        image.rgb[i + 2] = static_cast<uint8_t>(colour);
    }
    return image;
}

void plot(RgbImage& image, int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3;
    image.rgb[at] = static_cast<uint8_t>(colour >> 16);
    image.rgb[at + 1] = static_cast<uint8_t>(colour >> 8);
    image.rgb[at + 2] = static_cast<uint8_t>(colour);
}

// The screen in the colours it shows now.
RgbImage screenImage(const Display& display) {
    RgbImage image = blankImage(Display::kWidth, Display::kHeight);
    const auto colours = screenColours(display.background(), display.palette());
    for (int y = 0; y < Display::kHeight; ++y)
        for (int x = 0; x < Display::kWidth; ++x)
            plot(image, x, y, colours[static_cast<size_t>(std::max(display.pixelAt(x, y), 0))]);
    return image;
}

// Half the width and height, each pixel the mean of the four it stands for, so that a line of
// text or the ship's icon still shows as a blur of its colours.
RgbImage halved(const RgbImage& image) {
    RgbImage small = blankImage(image.width / 2, image.height / 2);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (size_t c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += image.rgb[(static_cast<size_t>(2 * y + dy) * static_cast<size_t>(image.width) +
                                          static_cast<size_t>(2 * x + dx)) *
                                             3 +
                                         c];
                small.rgb[(static_cast<size_t>(y) * static_cast<size_t>(small.width) +
                           static_cast<size_t>(x)) *
                              3 +
                          c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    return small;
}

HeadlessHost::Options quietHost() {
    HeadlessHost::Options options;
    options.keysFromScript = false;
    options.keepSoundEvents = false;
    return options;
}

// The sea chart from "map.pic" in the colours of the chart screen: the blue background and
// palette 0, as the panel's redraw sets them.
RgbImage seaChart(FileStore& gameFiles, std::string& problem) {
    HeadlessHost host(quietHost(), gameFiles);
    Machine machine(host);
    try {
        machine.setColor(1, 0);
        machine.loadPicture("map.pic");
    } catch (const PlatformError& error) {
        problem = "the sea chart \"map.pic\" cannot be read: " + error.message;
        return blankImage(Display::kWidth, Display::kHeight);
    }
    return screenImage(machine.display());
}

// What the phases show of the voyage, seen as each one begins.
class RouteWatch {
  public:
    explicit RouteWatch(VoyageRoute& route) : route_(route) {}

    void see(Phase phase, const GameState& s) {
        if (phase == Phase::Startup) return;  // the ship is put on the chart only at its end
        const ChartPlace place{s.shipX, s.shipY};
        if (route_.course.empty() || !(route_.course.back() == place)) route_.course.push_back(place);
        if (phase == Phase::Harbour) route_.ports.push_back({place, s.cellCode});
        // One battle for each ship met, however many rounds of boarding or broadsides it takes.
        const bool fighting = phase == Phase::CannonBattle || phase == Phase::BoardingRound;
        if (fighting && s.encounterCount != lastFought_) {
            route_.battles.push_back(place);
            lastFought_ = s.encounterCount;
        }
    }

  private:
    VoyageRoute& route_;
    int16_t lastFought_ = 0;
};

// The play loop's own loop, with a look at each phase before it runs.
void playWatched(Game& game, RouteWatch& watch) {
    runGame(game, Phase::Startup, [&watch](Phase phase, const Game& g) { watch.see(phase, g.s); });
}

// Between the log's keys and the keyboard: counts the keyboard found empty while the game waits
// since the last key came, and stops a game that waits too long.
class WaitLimit : public KeyFeed, KeySink {
  public:
    WaitLimit(KeyFeed& feed, uint64_t emptyLooksAtMost) : feed_(feed), atMost_(emptyLooksAtMost) {}
    void beforeStep(uint64_t step, KeySink& keys) override {
        keys_ = &keys;
        feed_.beforeStep(step, *this);
    }
    void press(KeyEvent key) override {
        emptyLooks_ = 0;
        keys_->press(key);
    }
    bool bufferEmpty() const override { return keys_->bufferEmpty(); }
    // The game found the keyboard empty again.
    void waited() {
        if (++emptyLooks_ > atMost_) {
            stopped = true;
            throw HostStop{1};
        }
    }
    bool stopped = false;

  private:
    KeyFeed& feed_;
    KeySink* keys_ = nullptr;
    uint64_t atMost_;
    uint64_t emptyLooks_ = 0;
};

// Plays the voyage to where its log ends; the screen is left as the game left it.
void playVoyage(const Voyage& voyage, FileStore& gameFiles, VoyagePictures& pictures,
                uint64_t emptyLooksAtMost) {
    HeadlessHost::Options options = quietHost();
    if (!voyage.clock.empty()) options.clock = voyage.clock;
    options.model = voyage.model;
    // Whatever the game writes stays in memory, over the game's files, and it finds the record
    // the voyage began with.
    KeptApartFiles files(gameFiles);
    files.apart = true;
    files.kept["rec.dat"] = voyage.record;
    HeadlessHost host(options, files);
    Machine machine(host);
    VoyagePlayer player(voyage, [] { throw HostStop{0}; });
    WaitLimit limit(player, emptyLooksAtMost);
    machine.keyboard().setFeed(&limit);
    host.setIdle([&] {
        player.gameWaits();
        limit.waited();
    });
    Game game(machine);
    RouteWatch watch(pictures.route);
    try {
        playWatched(game, watch);
    } catch (const HostStop&) {
        // the log's end
    } catch (const PlatformError& error) {
        // The old machine printed the message at the cursor and stopped: the last screen shows it.
        machine.display().printText(error.message, true);
    }
    machine.keyboard().setFeed(nullptr);
    if (limit.stopped)
        pictures.problem = "the game waited for a key for longer than any voyage does; stopped at step " +
                           std::to_string(machine.keyboard().steps());
    pictures.lastScreen = screenImage(machine.display());
}

// A line from (x0, y0) to (x1, y1) drawn with a square brush of `brush` pixels whose bottom right
// pixel follows the line.
void drawLine(RgbImage& image, int x0, int y0, int x1, int y1, uint32_t colour, int brush = 1) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        for (int by = 0; by < brush; ++by)
            for (int bx = 0; bx < brush; ++bx) plot(image, x0 - bx, y0 - by, colour);
        if (x0 == x1 && y0 == y1) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void fillBox(RgbImage& image, int x, int y, int width, int height, uint32_t colour) {
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) plot(image, column, row, colour);
}

// The course through the middles of the cells the ship stood on, two pixels wide, with a dot on
// each cell and a larger one where the voyage ends; a frame round each harbour entered; a cross on
// the cell of each battle.
void drawRoute(RgbImage& chart, const VoyageRoute& route) {
    constexpr int kMiddle = kCell / 2;
    for (size_t i = 1; i < route.course.size(); ++i) {
        const ChartPlace a = route.course[i - 1];
        const ChartPlace b = route.course[i];
        drawLine(chart, a.x + kMiddle, a.y + kMiddle, b.x + kMiddle, b.y + kMiddle, kCourseColour, 2);
    }
    for (const ChartPlace place : route.course) fillBox(chart, place.x + 4, place.y + 4, 2, 2, kCourseColour);
    if (!route.course.empty())
        fillBox(chart, route.course.back().x + 3, route.course.back().y + 3, 4, 4, kCourseColour);
    for (const PortCall& call : route.ports) {
        const int x = call.place.x;
        const int y = call.place.y;
        for (int edge = 0; edge < kCell; ++edge) {
            plot(chart, x + edge, y, kPortColour);
            plot(chart, x + edge, y + kCell - 1, kPortColour);
            plot(chart, x, y + edge, kPortColour);
            plot(chart, x + kCell - 1, y + edge, kPortColour);
        }
    }
    for (const ChartPlace place : route.battles) {
        drawLine(chart, place.x + 1, place.y, place.x + kCell - 1, place.y + kCell - 1, kBattleColour, 2);
        drawLine(chart, place.x + kCell - 1, place.y, place.x + 1, place.y + kCell - 1, kBattleColour, 2);
    }
}

}  // namespace

uint32_t RgbImage::colourAt(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | uint32_t{rgb[at + 2]};
}

VoyagePictures pictureVoyage(const Voyage& voyage, FileStore& gameFiles) {
    VoyagePictures pictures;
    pictures.lastScreen = blankImage(Display::kWidth, Display::kHeight);
    RgbImage chart = seaChart(gameFiles, pictures.problem);
    if (pictures.problem.empty()) {
        const std::string edition =
            gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, gameFiles);
        // The log's own edition is not quoted: it is the log's text, which may be anything.
        if (edition != voyage.edition)
            pictures.problem =
                "the voyage was played on another edition of the game (these data files make " + edition +
                ")";
    }
    if (pictures.problem.empty()) playVoyage(voyage, gameFiles, pictures, kEmptyLooksAtMost);
    pictures.lastScreen = halved(pictures.lastScreen);
    drawRoute(chart, pictures.route);
    pictures.chart = std::move(chart);
    return pictures;
}

}  // namespace bm
