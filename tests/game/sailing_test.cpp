// The sailing loop turn by turn: steering, the clamps at the edge of the chart, land, ports, the
// encounter draw, the ration, the promotion test before the move and the time limit.
#include "game/sailing.h"

#include <gtest/gtest.h>

#include "game/chart_screen.h"
#include "play/play_loop.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

// A generator state whose next draw is below 0.25 (an encounter at sea) or not.
uint32_t stateBeforeDraw(bool below) {
    // Tries states upward from 0 on a scratch generator and returns the state as it was before the
    // draw, so that the turn under test repeats that same draw.
    for (uint32_t s = 0;; ++s) {
        Random r;
        r.setState(s);
        if ((r.rnd() < 0.25f) == below) return s;
    }
}

// A prepared game on the chart with the ship at (x, y) and its icon drawn.
struct Chart {
    ScriptedGame g;
    Chart(int16_t x, int16_t y, const std::string& keys) : g(keys) {
        g.prepareWithoutStartup();
        // Set after the preparation, which leaves the ship at (100, 100), and before the chart is
        // resumed, so that the icon is drawn where the test wants it.
        g.game.s.shipX = x;
        g.game.s.shipY = y;
        (void)runResumeSailing(g.game);
    }
    GameState& s() { return g.game.s; }
    // One turn called directly: the phase it returns is not followed, and a Handover it throws
    // reaches the test.
    Phase turn() { return runSailingTurn(g.game); }
};

TEST(Steering, EveryKeyOfTheTable) {
    struct Case {
        const char* key;
        int16_t x, y;
    };
    // From (130, 50): every neighbouring cell is open sea.
    for (const Case& c :
         {Case{"4", 120, 50}, Case{"{Left}", 120, 50}, Case{"6", 140, 50}, Case{"{Right}", 140, 50},
          Case{"8", 130, 40}, Case{"{Up}", 130, 40}, Case{"2", 130, 60}, Case{"{Down}", 130, 60},
          Case{"1", 120, 60}, Case{"3", 140, 60}, Case{"7", 120, 40}, Case{"9", 140, 40}}) {
        Chart chart(130, 50, c.key);
        // A draw of 0.25 or more keeps the open sea from returning ShipEncounter instead.
        chart.g.m.random().setState(stateBeforeDraw(false));
        EXPECT_EQ(chart.turn(), Phase::ResumeSailing) << c.key;
        EXPECT_EQ(chart.s().shipX, c.x) << c.key;
        EXPECT_EQ(chart.s().shipY, c.y) << c.key;
        EXPECT_EQ(chart.s().moveCount, 1) << c.key;
        EXPECT_FLOAT_EQ(chart.s().grain, 29.5f) << c.key;
        EXPECT_EQ(chart.s().cellCode, 0) << c.key;
    }
}

TEST(Steering, OtherKeysCostNothing) {
    for (const char* key : {"5", "a", "{Enter}", "{F9}x", "0"}) {
        Chart chart(130, 50, key);
        const uint32_t rng = chart.g.m.random().state();
        const Phase next = chart.turn();
        if (std::string(key) == "{F9}x") {
            // F9 types Esc first: it quits as Esc does.
            EXPECT_EQ(next, Phase::ClosingSequence);
            continue;
        }
        EXPECT_EQ(next, Phase::SailingTurn) << key;
        EXPECT_EQ(chart.s().moveCount, 0) << key;
        EXPECT_EQ(chart.s().grain, 30.0f) << key;
        EXPECT_EQ(chart.g.m.random().state(), rng) << key;
        EXPECT_EQ(chart.s().shipX, 130) << key;
    }
}

TEST(Steering, TheEdgesOfTheChartClampButCountTheMove) {
    struct Case {
        int16_t x, y;
        const char* key;
        int16_t toX, toY;
    };
    // Each axis is held by itself: from (280, 10) the key 9 still takes x to 290, while y would
    // become 0 and stays 10. From (10, 140) the key 1 is stopped on both axes.
    for (const Case& c :
         {Case{10, 100, "4", 10, 100}, Case{280, 10, "9", 290, 10}, Case{100, 140, "2", 100, 140},
          Case{100, 10, "8", 100, 10}, Case{10, 140, "1", 10, 140}}) {
        Chart chart(c.x, c.y, c.key);
        chart.g.m.random().setState(stateBeforeDraw(false));
        (void)chart.turn();
        EXPECT_EQ(chart.s().shipX, c.toX) << c.x << "," << c.y << " " << c.key;
        EXPECT_EQ(chart.s().shipY, c.toY) << c.x << "," << c.y << " " << c.key;
        EXPECT_EQ(chart.s().moveCount, 1);
    }
}

TEST(Steering, AgainstTheEdgeAnEncounterCanStillCome) {
    Chart chart(10, 100, "4");
    chart.g.m.random().setState(stateBeforeDraw(true));
    EXPECT_EQ(chart.turn(), Phase::ShipEncounter);
    EXPECT_EQ(chart.s().shipX, 10);
}

TEST(Land, CostsThreeRepairPointsAndPutsTheShipBack) {
    Chart chart(70, 10, "6");  // cell (8, 1) is land
    chart.s().soundOn = -1;
    const uint32_t rng = chart.g.m.random().state();
    EXPECT_EQ(chart.turn(), Phase::ResumeSailing);
    EXPECT_EQ(chart.s().repairPoints, 197);
    EXPECT_EQ(chart.s().cellCode, 1);
    EXPECT_EQ(chart.s().shipX, 70);
    EXPECT_EQ(chart.s().shipY, 10);
    EXPECT_EQ(chart.s().moveCount, 1);
    EXPECT_FLOAT_EQ(chart.s().grain, 29.5f);
    EXPECT_EQ(chart.g.m.random().state(), rng);  // no encounter draw on land
    EXPECT_EQ(chart.g.text(24, 32, 5), " 197 ");
    // The falling sweep: 41 tones from 500 Hz down to 100 Hz, 0.1 tick (3 units) each.
    std::vector<int32_t> sweep;
    for (const SoundEvent& e : chart.g.host.soundEvents())
        if (e.kind == SoundKind::Note) {
            sweep.push_back(e.frequency);
            EXPECT_EQ(e.units, 3u);
        }
    // Stops here on a wrong count, since front() and back() of an empty vector are undefined. In
    // steps of 10 Hz, (500 - 100) / 10 + 1 gives the 41.
    ASSERT_EQ(sweep.size(), 41u);
    EXPECT_EQ(sweep.front(), 500);
    EXPECT_EQ(sweep.back(), 100);
}

TEST(Land, SilentWithoutSound) {
    Chart chart(70, 10, "6");
    (void)chart.turn();
    EXPECT_TRUE(chart.g.host.soundEvents().empty());
}

TEST(Land, TheLastRepairPointsSinkTheShip) {
    Chart chart(70, 10, "6");
    // 22 - 3 leaves 19, which already loses the ship: the points need not come down to zero.
    chart.s().repairPoints = 22;
    try {
        (void)chart.turn();
        FAIL() << "the ship should be lost";
    } catch (const Handover& h) {
        EXPECT_EQ(h.next, Phase::ShipLost);
    }
    EXPECT_EQ(chart.s().repairPoints, 19);
}

TEST(Ports, APortCellStartsTheHarbourEntry) {
    Chart chart(60, 40, "6");  // cell (7, 4): Ebeltoft, also in the land list
    const uint32_t rng = chart.g.m.random().state();
    EXPECT_EQ(chart.turn(), Phase::Harbour);
    // The code is the port's number in the grid, 6, and not the 1 of land: the port wins where
    // both lists hold the cell.
    EXPECT_EQ(chart.s().cellCode, 6);
    EXPECT_EQ(chart.g.m.random().state(), rng);
}

TEST(Encounters, DrawnOnEverySeaMoveButOnlyOpenSeaMeetsAShip) {
    struct Case {
        bool drawBelow;
        int16_t cell;
        Phase next;
    };
    for (const Case& c : {Case{true, 0, Phase::ShipEncounter}, Case{false, 0, Phase::ResumeSailing},
                          Case{true, kBattleSiteMarker, Phase::ResumeSailing}}) {
        Chart chart(130, 50, "6");
        // The key 6 leads from (130, 50) to (140, 50). The grid is indexed row first, each
        // coordinate divided by ten, hence [5][14].
        chart.s().mapGrid[5][14] = c.cell;
        const uint32_t before = stateBeforeDraw(c.drawBelow);
        chart.g.m.random().setState(before);
        EXPECT_EQ(chart.turn(), c.next);
        // A second generator takes exactly one draw from the same state. Equal states afterwards
        // show that the turn neither skipped its draw nor took another.
        Random expected;
        expected.setState(before);
        (void)expected.rnd();
        EXPECT_EQ(chart.g.m.random().state(), expected.state());  // one draw, whatever the cell
    }
}

TEST(Ration, GrainRunsOutAndTheCrewStarves) {
    Chart chart(130, 50, "6");
    // Less than this move's ration, so the grain stops at zero instead of going negative, and the
    // crew shrinks in the same turn.
    chart.s().grain = 0.3f;
    chart.s().men = 155;
    chart.g.m.random().setState(stateBeforeDraw(false));
    (void)chart.turn();
    EXPECT_EQ(chart.s().grain, 0.0f);
    // 155 to 139 matches nine tenths cut to a whole number (139.5 to 139), as does 11 to 9 in
    // StarvingToTenMenLosesTheShip (9.9 to 9).
    EXPECT_EQ(chart.s().men, 139);
}

TEST(Ration, ThePanelShowsTheGrainBeforeTheMovesRation) {
    Chart chart(130, 50, "6");
    chart.s().grain = 29.9f;
    chart.g.m.random().setState(stateBeforeDraw(false));
    (void)chart.turn();
    EXPECT_EQ(chart.g.text(22, 34, 4), " 29 ");
    EXPECT_EQ(chart.g.text(22, 8, 3), " 1 ");
    EXPECT_FLOAT_EQ(chart.s().grain, 29.4f);
}

TEST(Ration, StarvingToTenMenLosesTheShip) {
    Chart chart(130, 50, "6");
    chart.s().grain = 0.0f;
    chart.s().men = 11;
    EXPECT_THROW((void)chart.turn(), Handover);
    EXPECT_EQ(chart.s().men, 9);
}

TEST(TimeLimit, TheLastMoveEndsTheGame) {
    Chart chart(130, 50, "6");
    // The first goal allows 300 moves, so this move, the 300th, is the last.
    chart.s().moveCount = 299;
    try {
        (void)chart.turn();
        FAIL() << "time should be up";
    } catch (const Handover& h) {
        EXPECT_EQ(h.next, Phase::TimeUp);
    }
    EXPECT_EQ(chart.s().moveCount, 300);
}

TEST(Promotion, TestedBeforeTheMove) {
    struct Case {
        float points;
        int16_t moveCount;
        bool promoted;
    };
    // Against the goal of 1000, 999.5 is enough and 999.0 is not. With 299 moves made the
    // promotion also comes before the time limit, since the move that would reach 300 is not
    // counted.
    for (const Case& c : {Case{999.5f, 0, true}, Case{999.0f, 0, false}, Case{1000.0f, 299, true}}) {
        Chart chart(130, 50, "6");
        chart.s().points = c.points;
        chart.s().moveCount = c.moveCount;
        chart.g.m.random().setState(stateBeforeDraw(false));
        if (!c.promoted) {
            EXPECT_EQ(chart.turn(), Phase::ResumeSailing);
            EXPECT_EQ(chart.s().moveCount, c.moveCount + 1);
            continue;
        }
        // The promotion screen waits for a key and the script has none left. run() catches the
        // host's stop, which a bare turn() would let through to the test.
        chart.g.run(Phase::SailingTurn);  // stops at the prompt of the promotion screen
        EXPECT_EQ(chart.s().rankLevel, 4);
        EXPECT_EQ(chart.s().moveCount, c.moveCount);  // this move is not counted
        EXPECT_EQ(chart.s().grain, 30.0f);            // and eats nothing
    }
}

TEST(Promotion, ThePromotingMoveIsNeitherClampedNorLookedUp) {
    // The 4 takes x from 10 to 0 and brings the promotion, Enter leaves its screen, and the 6 adds
    // 10. Had the first move been clamped to 10, the ship would end at 20.
    Chart chart(10, 100, "4{Enter}6");
    chart.s().points = 1000.0f;
    chart.g.m.random().setState(stateBeforeDraw(false));
    chart.g.run(Phase::SailingTurn);
    EXPECT_EQ(chart.s().rankLevel, 4);
    EXPECT_EQ(chart.s().moveCount, 1);  // the next move counted
    EXPECT_EQ(chart.s().shipX, 10);     // from x 0 back onto the chart
}

}  // namespace
}  // namespace bm::test
