// The boarding battle on the headless runner: the losses of a round, its texts and panel, the
// surrender below 20 men, the loss of the ship in mid-round, the answers, and the scene of the
// ships coming alongside after a cannon battle.
#include "combat/boarding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "combat/battle_scenes.h"
#include "play/play_loop.h"
#include "scripted_game.h"
#include "wanted_draws.h"

namespace bm::test {
namespace {

// Sets the generator so that the next round costs the player `lost` men: the draw lies well
// inside its interval of the rule floor(men x (fleeCount + encounterCount) x draw x rankLevel /
// (encounterCount x 30)).
void drawLoss(ScriptedGame& g, int lost) {
    const GameState& s = g.game.s;
    const double most = static_cast<double>(s.men) * (s.fleeCount + s.encounterCount) * s.rankLevel /
                        (s.encounterCount * 30.0);
    ASSERT_LT(lost, most);
    const auto lo = static_cast<float>((lost + 0.25) / most);
    const auto hi = static_cast<float>((lost + 0.75) / most);
    g.m.random().setState(findState([lo, hi](const Draws& d) { return d[0] >= lo && d[0] < hi; }));
}

// The worked example: 200 men, one flight in three encounters, a seaman (rank level 2).
void engage(ScriptedGame& g, int16_t type, int16_t enemyMen) {
    GameState& s = g.game.s;
    s.men = 200;
    s.fleeCount = 1;
    s.encounterCount = 3;
    s.enemyType = type;
    s.enemyName = shipTypes[static_cast<size_t>(type)].name;
    s.enemyMen = enemyMen;
    s.enemyCannon = shipTypes[static_cast<size_t>(type)].cannon;
    s.enemyRepair = 120;
}

// One round run on its own: the phase it hands to, or nothing when the keys ran out at its
// question.
std::optional<Phase> playRound(ScriptedGame& g) {
    try {
        return runBoardingRound(g.game);
    } catch (const HostStop&) {
        return std::nullopt;
    } catch (const Handover& handover) {
        return handover.next;
    }
}

std::string cells(const ScriptedGame& g, int row, int column, size_t length) {
    return g.row(row).substr(static_cast<size_t>(column - 1), length);
}

bool textOnRow(const ScriptedGame& g, int row, const std::string& text) {
    return cells(g, row, 1, text.size()) == text;
}

TEST(BoardingRules, RatioIsSinglePrecisionAndClamped) {
    GameState s;
    s.fleeCount = 1;
    s.encounterCount = 3;
    struct Case {
        int16_t men, enemyMen, rankLevel;
        float ratio;
    };
    const Case cases[] = {
        {200, 80, 2, 0.6f},  // 0.107, raised to the floor of the clamp
        {200, 480, 2, 3840.0f / 6000.0f},
        {100, 480, 8, 1.2f},  // 5.12, cut to the ceiling
        {200, 900, 2, 1.2f},
    };
    for (const Case& c : cases) {
        s.men = c.men;
        s.enemyMen = c.enemyMen;
        s.rankLevel = c.rankLevel;
        EXPECT_EQ(boardingRatio(s), c.ratio) << c.men << " against " << c.enemyMen;
    }
}

TEST(BoardingRules, EnemyLossesWeighedByTheRatioWithATenthAtLeast) {
    struct Case {
        int16_t crewLost;
        float ratio;
        int16_t enemyMen, dead;
    };
    const Case cases[] = {
        {9, 0.6f, 80, 15},                                        // 9 / 0.6 rounded
        {3, 0.6f, 80, 8},                                         // 5 is below a tenth of 80
        {0, 0.6f, 80, 8},    {2, 0.6f, 25, 3}, {0, 0.6f, 25, 2},  // a tenth of 25 is 2.5: floor 2
        {9, 1.2f, 10, 7},  // 9 / 1.2 lies just below 7.5 in single precision
        {17, 1.2f, 480, 48},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boardingEnemyDead(c.crewLost, c.ratio, c.enemyMen), c.dead)
            << c.crewLost << " / " << c.ratio;
}

struct RoundCase {
    const char* name;
    int16_t type;
    int16_t enemyMen;
    int lost;
    int16_t remaining;
    int shownDead;
    const char* shipLine;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.name;
}

class BoardingRoundTexts : public testing::TestWithParam<RoundCase> {};

TEST_P(BoardingRoundTexts, LossesAndTextsFromRowNine) {
    const RoundCase& c = GetParam();
    ScriptedGame g("");
    g.prepareWithoutStartup();
    engage(g, c.type, c.enemyMen);
    drawLoss(g, c.lost);

    EXPECT_EQ(playRound(g), std::nullopt);  // waiting at the question

    const GameState& s = g.game.s;
    EXPECT_EQ(s.men, 200 - c.lost);
    EXPECT_EQ(s.enemyMen, c.remaining);
    EXPECT_EQ(s.palette, 1);
    EXPECT_EQ(g.m.display().palette(), 1);
    EXPECT_TRUE(textOnRow(g, 9, "Battle rages aboard"));
    EXPECT_TRUE(textOnRow(g, 10, c.shipLine)) << g.row(10);
    EXPECT_TRUE(textOnRow(g, 11, "The enemy has  " + std::to_string(c.shownDead) + "  dead,")) << g.row(11);
    EXPECT_TRUE(textOnRow(g, 12, "but he has  " + std::to_string(c.remaining) + "  remaining.")) << g.row(12);
    EXPECT_TRUE(textOnRow(g, 13, "You have lost  " + std::to_string(c.lost) + "  of your brave crew."))
        << g.row(13);
    EXPECT_TRUE(textOnRow(g, 15, "Will you fight on (f)"));
    EXPECT_TRUE(textOnRow(g, 16, "or withdraw to your ship (w)?"));
    EXPECT_EQ(cells(g, 24, 7, 5), " " + std::to_string(s.men) + " ");
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, BoardingRoundTexts,
    testing::Values(RoundCase{"merchantLoses15", 1, 80, 9, 65, 15, "the English  merchant ship !"},
                    RoundCase{"aTenthAtLeast", 1, 80, 3, 72, 8, "the English  merchant ship !"},
                    RoundCase{"noMenLost", 1, 80, 0, 72, 8, "the English  merchant ship !"},
                    RoundCase{"sevenShownOfThree", 3, 25, 2, 22, 7, "the English  gunboat !"},
                    RoundCase{"noMenLostSevenShown", 3, 25, 0, 23, 7, "the English  gunboat !"},
                    RoundCase{"pirateLosesATenth", 8, 200, 9, 180, 20, "the pirate ship !"}),
    [](const testing::TestParamInfo<RoundCase>& p) { return std::string(p.param.name); });

TEST(BoardingRound, EnemyBelowTwentySurrendersBeforeTheTexts) {
    struct Case {
        int16_t type, enemyMen;
        int lost;
        int16_t remaining;
    };
    const Case cases[] = {
        {6, 10, 0, 9},   // a schooner always strikes after the first round
        {6, 10, 9, 0},   // 15 dead of 10: the crew stops at 0
        {1, 21, 1, 19},  // 2 dead: 19 left
    };
    for (const Case& c : cases) {
        ScriptedGame g("");
        g.prepareWithoutStartup();
        engage(g, c.type, c.enemyMen);
        drawLoss(g, c.lost);
        EXPECT_EQ(playRound(g), Phase::Surrender) << c.enemyMen << " men, " << c.lost << " lost";
        EXPECT_EQ(g.game.s.enemyMen, c.remaining);
        EXPECT_EQ(g.game.s.men, 200 - c.lost);
        EXPECT_FALSE(textOnRow(g, 9, "Battle rages aboard"));
    }
}

TEST(BoardingRound, CrewOfTenOrFewerLosesTheShipBeforeTheEnemyCounts) {
    struct Case {
        int16_t men;
        int lost;
        std::optional<Phase> next;
    };
    const Case cases[] = {{12, 2, Phase::ShipLost}, {13, 2, std::nullopt}};
    for (const Case& c : cases) {
        ScriptedGame g("");
        g.prepareWithoutStartup();
        engage(g, 1, 80);
        g.game.s.men = c.men;
        g.game.s.rankLevel = 8;
        drawLoss(g, c.lost);
        EXPECT_EQ(playRound(g), c.next) << c.men << " men";
        EXPECT_EQ(g.game.s.men, c.men - c.lost);
        EXPECT_EQ(g.game.s.enemyMen, c.next ? 80 : 72);
        EXPECT_EQ(textOnRow(g, 9, "Battle rages aboard"), !c.next);
    }
}

size_t beeps(const ScriptedGame& g) {
    size_t count = 0;
    for (const SoundEvent& e : g.host.soundEvents())
        if (e.kind == SoundKind::Note && e.frequency == 800 && e.units == 128) ++count;
    return count;
}

TEST(BoardingRound, AnswersFightOnWithdrawOrBeep) {
    struct Case {
        const char* keys;
        Phase next;
        size_t beeps;
    };
    const Case cases[] = {{"f", Phase::BoardingRound, 0},          {"F", Phase::BoardingRound, 0},
                          {"w", Phase::AttackOrFlee, 0},           {"W", Phase::AttackOrFlee, 0},
                          {"x{Enter}0F", Phase::BoardingRound, 3}, {"{Esc}w", Phase::AttackOrFlee, 1}};
    for (const Case& c : cases) {
        ScriptedGame g(c.keys);
        g.prepareWithoutStartup();
        engage(g, 1, 80);
        drawLoss(g, 9);
        EXPECT_EQ(playRound(g), c.next) << c.keys;
        EXPECT_EQ(beeps(g), c.beeps) << c.keys;
        EXPECT_EQ(g.game.s.enemyMen, 65);
        if (c.next == Phase::AttackOrFlee) {
            // The window above the panel is cleared and the cursor waits at its top, hidden.
            bool cleared = true;
            for (int y = 0; y <= 159; ++y)
                for (int x = 0; x <= 309; ++x) cleared = cleared && g.m.display().pixelAt(x, y) == 0;
            EXPECT_TRUE(cleared) << c.keys;
            EXPECT_EQ(g.m.display().cursorRow(), 1);
            EXPECT_EQ(g.m.display().cursorColumn(), 1);
            EXPECT_FALSE(g.m.display().cursorVisible());
        }
    }
}

TEST(BattleStatusPanel, SixValuesInTheirCellsAndThreeLines) {
    ScriptedGame g("");
    GameState& s = g.game.s;
    s.men = 191;
    s.repairPoints = 150;
    s.moveCount = 12;
    s.taels = 1234;
    s.cannon = 20;
    s.points = 15.5f;
    g.m.clearScreen();
    battleStatusPanel(g.game);

    // The lines divide text columns 1..12, 14..26 and 28..40, so cells 13 and 27 are not text.
    EXPECT_EQ(g.row(22), " Move: 12   ?Taels: 1234  ?Guns:  20    ");
    EXPECT_EQ(g.row(24), " Men:  191  ?Point: 15.5  ?Rep: 150     ");
    const Display& d = g.m.display();
    EXPECT_EQ(d.pixelAt(100, 162), 0);
    EXPECT_EQ(d.pixelAt(100, 163), 3);
    EXPECT_EQ(d.pixelAt(210, 195), 3);
    EXPECT_EQ(d.pixelAt(210, 196), 0);
    EXPECT_EQ(d.pixelAt(0, 179), 0);
    EXPECT_EQ(d.pixelAt(1, 179), 3);
    EXPECT_EQ(d.pixelAt(310, 179), 3);
    EXPECT_EQ(d.pixelAt(311, 179), 0);
    for (int row : {21, 25}) EXPECT_EQ(g.row(row).substr(0, 12), std::string(12, ' '));
}

// The picture the scene leaves: the enemy at (185, 10), the player's ship (the same picture with
// his flag) over it at (175, 20) by XOR.
Display sceneAsDrawn(const ImageArray& target) {
    Display ship;
    ship.putImage(175, 145, target, PutMode::Pset);
    ship.fillBox(204, 151, 207, 153, 2);
    ship.drawLine(204, 152, 207, 152, 3);
    ship.drawLine(205, 151, 205, 153, 3);
    ImageArray playerShip(551);
    ship.getImage(175, 145, 225, 195, playerShip);
    Display scene;
    scene.putImage(185, 10, target, PutMode::Pset);
    scene.putImage(175, 20, playerShip, PutMode::Xor);
    return scene;
}

// True when the top right of the screen, where the ships lie (above text row 10, right of the
// round's texts on row 9), shows the scene as drawn.
bool showsScene(const ScriptedGame& g) {
    const Display expected = sceneAsDrawn(g.game.s.targetImage);
    for (int y = 0; y < 72; ++y)
        for (int x = 152; x < 320; ++x)
            if (g.m.display().pixelAt(x, y) != expected.pixelAt(x, y)) return false;
    return true;
}

// The enemy ship of the battle backdrop, as a cannon battle captures it.
void captureTarget(ScriptedGame& g) {
    g.m.putImage(0, 0, g.game.s.aimScreen, PutMode::Pset);
    g.m.getImage(200, 20, 250, 70, g.game.s.targetImage);
    g.game.s.targetImageSaved = 1;
}

TEST(BoardingScene, ShipsAlongsideWithSeventeenTonesOnlyWithSound) {
    for (int16_t soundOn : {int16_t{0}, int16_t{-1}}) {
        ScriptedGame g("");
        g.prepareWithoutStartup();
        captureTarget(g);
        engage(g, 1, 80);
        g.game.s.soundOn = soundOn;
        drawLoss(g, 9);
        const Nanos start = g.host.now();
        const size_t soundsBefore = g.host.soundEvents().size();

        EXPECT_EQ(playRound(g), std::nullopt);

        EXPECT_EQ(g.game.s.boardingSceneDrawn, 1);
        EXPECT_TRUE(showsScene(g));
        EXPECT_TRUE(textOnRow(g, 9, "Battle rages aboard"));
        // 17 steps of 1600 and the last pause of 6800.
        EXPECT_GE(g.host.now() - start, pauseNanos(17 * 1600 + 6800) - 1000);
        std::vector<int32_t> tones;
        for (size_t i = soundsBefore; i < g.host.soundEvents().size(); ++i) {
            const SoundEvent& e = g.host.soundEvents()[i];
            if (e.kind == SoundKind::Note && e.units == 3) tones.push_back(e.frequency);
        }
        std::vector<int32_t> rising;
        if (soundOn != 0)
            for (int32_t f = 340; f <= 500; f += 10) rising.push_back(f);
        EXPECT_EQ(tones, rising) << "sound " << soundOn;
        if (soundOn == 0) {
            EXPECT_EQ(g.host.soundEvents().size(), soundsBefore);
        }
    }
}

TEST(BoardingScene, FightingOnShowsNoSecondScene) {
    ScriptedGame g("f");
    g.prepareWithoutStartup();
    captureTarget(g);
    engage(g, 1, 80);
    drawLoss(g, 3);
    ASSERT_EQ(playRound(g), Phase::BoardingRound);
    const Nanos secondRound = g.host.now();

    EXPECT_EQ(playRound(g), std::nullopt);
    EXPECT_LT(g.host.now() - secondRound, pauseNanos(1600));
    EXPECT_TRUE(showsScene(g));
}

TEST(BoardingScene, WithoutACannonBattleTheRoundIsPrintedOverTheQuestion) {
    ScriptedGame g("ab");
    g.prepareWithoutStartup();
    engage(g, 1, 80);
    g.run(Phase::AttackOrFlee);

    EXPECT_EQ(g.game.s.boardingSceneDrawn, 0);
    EXPECT_TRUE(textOnRow(g, 1, "Will you board her (b) or"));
    EXPECT_TRUE(textOnRow(g, 9, "Battle rages aboard"));
}

TEST(BoardingScene, AfterACannonBattleAndAgainAfterAWithdrawal) {
    // Attack, shoot, withdraw at once; attack, board: the scene. Withdraw, attack, board: again.
    for (const char* keys : {"as0ab", "as0abwab"}) {
        ScriptedGame g(keys);
        g.prepareWithoutStartup();
        engage(g, 1, 80);
        g.run(Phase::AttackOrFlee);

        EXPECT_EQ(g.game.s.targetImageSaved, 1);
        EXPECT_EQ(g.game.s.boardingSceneDrawn, 1);
        EXPECT_TRUE(showsScene(g)) << keys;
        EXPECT_FALSE(textOnRow(g, 1, "Will you board her (b) or")) << keys;
        EXPECT_TRUE(textOnRow(g, 9, "Battle rages aboard"));
    }
}

}  // namespace
}  // namespace bm::test
