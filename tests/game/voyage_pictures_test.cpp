// The pictures of a voyage for the list of voyages: the chart shows the route where the game's
// state had the ship, the harbour it entered and the ship it fought; the small last screen is the
// screen the game ended on; a log that cannot be played, or one that would have the game wait
// without end, still gives pictures and says why.
#include "album/voyage_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/adapter_colours.h"
#include "scripted_game.h"
#include "voyage/voyage_log.h"

namespace bm::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCourse = 0xFFFF55;
constexpr uint32_t kPort = 0xFFFFFF;
constexpr uint32_t kBattle = 0xFF5555;

std::string editionOf(FileStore& files) {
    return gameEdition(kRulesEdition, {kDataFiles.begin(), kDataFiles.end()}, files);
}

// A game played from a key script with its log kept, as the window keeps one.
struct LoggedGame {
    LoggedGame(const std::string& keys, const std::string& clock) : game(keys, clock) {
        const fs::path dir = makeGameDirectory(false);
        const fs::path path = dir / "game.voyage";
        VoyageWriter writer = VoyageWriter::atPath(path);
        Voyage head;
        head.edition = editionOf(game.files);
        head.clock = clock;
        head.model = 0xFF;
        writer.write(voyageHeader(head));
        VoyageRecorder recorder(game.m.keyboard(), writer);
        game.host.attachKeys(&recorder);
        game.run();
        writer.write(voyageEndLine(VoyageEnd::Closed, game.m.keyboard().steps()));
        auto read = readVoyageFile(path);
        fs::remove_all(dir);
        voyage = std::get<Voyage>(read);
    }

    ScriptedGame game;
    Voyage voyage;
};

Voyage voyageOf(const std::string& edition, const std::string& clock, const std::vector<VoyageKey>& keys,
                VoyageEnd end = VoyageEnd::Open, uint64_t endStep = 0) {
    Voyage voyage;
    voyage.edition = edition;
    voyage.clock = clock;
    voyage.keys = keys;
    voyage.end = end;
    voyage.endStep = endStep;
    return voyage;
}

// The chart as the game's files draw it, with nothing sailed on it.
RgbImage plainChart() {
    MemoryFileStore files = dataFiles();
    Voyage none;
    none.edition = "none";
    return pictureVoyage(none, files).chart;
}

// From the first chart: east, north-east, north, east onto land (the ship is put back), north-east,
// east into a schooner, which is boarded and sent to Copenhagen as a prize; east into a man o'war,
// which the ship flees; east twice, and south-east into Hundested, whose harbour page it stops on.
const std::string kRouteKeys = toFirstChart() + "698696abp{Enter}6f663";

TEST(VoyagePictures, TheChartMarksWhereTheStateHadTheShip) {
    LoggedGame played(kRouteKeys, "10:20:14");
    const GameState& s = played.game.game.s;
    // Where the game stands at the end: on Hundested's harbour page, one battle fought.
    ASSERT_EQ(s.shipX, 180);
    ASSERT_EQ(s.shipY, 80);
    ASSERT_EQ(s.cellCode, 4);
    ASSERT_EQ(s.encounterCount, 4);  // two ships met
    ASSERT_EQ(s.fleeCount, 2);       // one of them fled

    MemoryFileStore files = dataFiles();
    const VoyagePictures pictures = pictureVoyage(played.voyage, files);
    EXPECT_EQ(pictures.problem, "");
    const std::vector<ChartPlace> course = {{100, 100}, {110, 100}, {120, 90}, {120, 80}, {130, 70},
                                            {140, 70},  {150, 70},  {160, 70}, {170, 70}, {180, 80}};
    EXPECT_EQ(pictures.route.course, course);
    ASSERT_EQ(pictures.route.ports.size(), 1u);
    EXPECT_EQ(pictures.route.ports[0].place, (ChartPlace{180, 80}));
    EXPECT_EQ(pictures.route.ports[0].port, 4);
    EXPECT_EQ(pictures.route.battles, (std::vector<ChartPlace>{{140, 70}}));

    const RgbImage plain = plainChart();
    const RgbImage& chart = pictures.chart;
    ASSERT_EQ(chart.width, 320);
    ASSERT_EQ(chart.height, 200);
    const struct {
        int x;
        int y;
        uint32_t colour;  // 0: the chart's own
        const char* what;
    } points[] = {
        {104, 104, kCourse, "the start"},
        {124, 94, kCourse, "the third place"},
        {124, 84, kCourse, "the place the ship was put back to from the land"},
        {134, 84, 0, "the land the ship ran onto"},
        {154, 74, kCourse, "where the man o'war was fled"},
        {150, 70, 0, "no battle where the ship fled"},
        {140, 70, kBattle, "the cross of the battle with the schooner"},
        {149, 70, kBattle, "the other arm of the cross"},
        {180, 80, kPort, "the frame round Hundested"},
        {189, 89, kPort, "its other corner"},
        {185, 85, kCourse, "the end of the voyage"},
        {124, 94 + 10, 0, "the sea south of the course"},
        {264, 84, 0, "Elsinore, not entered"},
    };
    for (const auto& p : points) {
        const uint32_t expected = p.colour != 0 ? p.colour : plain.colourAt(p.x, p.y);
        EXPECT_EQ(chart.colourAt(p.x, p.y), expected) << p.what << " at " << p.x << "," << p.y;
    }
    // Nothing else of the chart changed: every pixel differs from the plain chart only near the
    // course, the harbour or the battle.
    for (int y = 0; y < chart.height; ++y)
        for (int x = 0; x < chart.width; ++x) {
            if (chart.colourAt(x, y) == plain.colourAt(x, y)) continue;
            const bool nearCourse = std::any_of(course.begin(), course.end(), [&](ChartPlace c) {
                return x >= c.x - 10 && x < c.x + 20 && y >= c.y - 10 && y < c.y + 20;
            });
            EXPECT_TRUE(nearCourse) << "a mark at " << x << "," << y;
        }
}

// The small last screen is the screen the game ended on, each pixel the mean of the four it
// stands for.
TEST(VoyagePictures, TheLastScreenIsTheScreenTheGameEndedOn) {
    LoggedGame played(kRouteKeys, "10:20:14");
    ASSERT_EQ(trimmed(played.game.row(1)), "You are entering the port of Hundested.");
    MemoryFileStore files = dataFiles();
    const RgbImage shot = pictureVoyage(played.voyage, files).lastScreen;
    ASSERT_EQ(shot.width, kLastScreenWidth);
    ASSERT_EQ(shot.height, kLastScreenHeight);
    const Display& display = played.game.m.display();
    const auto colours = screenColours(display.background(), display.palette());
    int differing = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            uint32_t mean = 0;
            for (int shift = 16; shift >= 0; shift -= 8) {
                unsigned sum = 0;
                for (int d = 0; d < 4; ++d)
                    sum +=
                        colours[static_cast<size_t>(display.pixelAt(2 * x + d % 2, 2 * y + d / 2))] >> shift &
                        0xFF;
                mean |= ((sum + 2) / 4) << shift;
            }
            if (shot.colourAt(x, y) != mean) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// Logs that give nothing to play, or ask what no game does: pictures all the same, and the reason.
TEST(VoyagePictures, ALogThatCannotBePlayedGivesThePlainChartAndSaysWhy) {
    MemoryFileStore files = dataFiles();
    const std::string edition = editionOf(files);
    const RgbImage plain = plainChart();
    LoggedGame played(toFirstChart() + "66", "10:20:14");
    const std::vector<VoyageKey> firstKeys = played.voyage.keys;

    struct Case {
        const char* what;
        Voyage voyage;
        const char* problem;  // a part of it; empty: none
        bool sailed;          // the course has places
    };
    std::vector<Case> cases;
    cases.push_back({"a log with nothing after its head", voyageOf(edition, "", {}), "", false});
    cases.push_back(
        {"another edition", voyageOf("1-0000000000000000", "10:20:14", firstKeys), "another edition", false});
    // The game would wait for ever on the last key's screen: the end is a trillion steps on.
    cases.push_back({"an end far beyond the last key",
                     voyageOf(edition, "10:20:14", firstKeys, VoyageEnd::Closed, 1'000'000'000'000),
                     "waited for a key", true});
    Voyage late = played.voyage;
    late.keys.push_back({late.keys.back().step + 1'000'000'000'000, KeyEvent{'6', 0}});
    cases.push_back({"a key a trillion steps after the one before", late, "waited for a key", true});

    for (const Case& c : cases) {
        const VoyagePictures pictures = pictureVoyage(c.voyage, files);
        if (c.problem[0] == '\0')
            EXPECT_EQ(pictures.problem, "") << c.what;
        else
            EXPECT_NE(pictures.problem.find(c.problem), std::string::npos)
                << c.what << ": " << pictures.problem;
        EXPECT_EQ(!pictures.route.course.empty(), c.sailed) << c.what;
        EXPECT_EQ(pictures.chart.width, 320) << c.what;
        EXPECT_EQ(pictures.lastScreen.width, kLastScreenWidth) << c.what;
        if (!c.sailed) {
            EXPECT_EQ(pictures.chart.rgb, plain.rgb) << c.what;
        }
    }

    // Without the chart's picture among the game's files the chart is black, and says so.
    MemoryFileStore noChart = dataFiles();
    noChart.remove("map.pic");
    const VoyagePictures pictures = pictureVoyage(played.voyage, noChart);
    EXPECT_NE(pictures.problem.find("map.pic"), std::string::npos) << pictures.problem;
    EXPECT_EQ(pictures.chart.colourAt(160, 100), 0u);
}

}  // namespace
}  // namespace bm::test
