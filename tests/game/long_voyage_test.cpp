// A long voyage: thousands of moves all over the chart, played by a captain who reads the screen
// at every key the game waits for. He heads for one port after another (and enters any he lands
// in), steers through the harbour mouth, trades and leaves; flees most ships, withdraws from a
// cannon battle now and then, boards schooners and sends them to Copenhagen as prizes, where he
// collects the prize money; declines the fog; and is promoted three times on the way. The game is
// one loop over phases, so the stack at the chart's wait for a key is the same at the first move
// and at the four-thousandth.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "game/chart_data.h"
#include "play/play_loop.h"
#include "ports/harbour.h"
#include "scripted_game.h"

namespace bm::test {
namespace {

// The screens at which the captain samples the depth of the stack.
enum class Wait { Chart, PortMenu, AttackOrFlee };

// The host of the voyage: when the game polls with an empty buffer and the script is used up, the
// captain looks at the screen and types his answer.
class Captain : public HeadlessHost {
  public:
    explicit Captain(FileStore& files) : HeadlessHost(Options{".", "00:00:07", 0xFF}, files) {}

    Game* game = nullptr;
    int movesToSail = 0;  // direction keys left to give on the chart; then the run stops

    // What happened on the way.
    int chartMoves = 0;
    int harbourEntries = 0;
    int portMenus = 0;
    int purchases = 0;
    int prizePayouts = 0;
    int sightings = 0;
    int flights = 0;
    int cannonWithdrawals = 0;
    int surrenders = 0;
    int prizesSent = 0;
    int prizesSunk = 0;
    int fogs = 0;
    int promotionsGiven = 0;
    int lostInHarbour = 0;
    std::string strangeScreen;  // a screen the captain did not know what to answer
    std::string otherEnding;    // the ship lost, overloaded or out of time
    std::map<Wait, std::set<size_t>> depths;
    std::vector<int> promoteAtMove;  // chart moves at which the points goal is handed to him

    void attachKeys(KeySink* sink) override {
        sink_ = sink;
        HeadlessHost::attachKeys(sink);
    }

    void onPoll() override {
        if (sink_ != nullptr && sink_->bufferEmpty() && scriptExhausted()) appendScript(answer());
        HeadlessHost::onPoll();
    }

  private:
    KeySink* sink_ = nullptr;
    uint32_t seed_ = 12345;
    size_t round_ = 0;
    size_t targetPort_ = 0;  // Copenhagen first
    int movesTowardsTarget_ = 0;
    bool harbourSceneNext_ = false;
    std::string harbourKeys_;
    int16_t gustSide_ = 1;
    bool aimNext_ = false;
    bool withdrawn_ = false;
    bool boarding_ = false;
    bool firstMenuOfVisit_ = false;
    bool boughtThisVisit_ = false;

    uint32_t draw(uint32_t n) {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % n;
    }

    std::string row(int r) const { return screenRowText(game->m.display(), r); }
    std::string screen() const {
        std::string text;
        for (int r = 1; r <= Display::kRows; ++r) text += row(r) + "\n";
        return text;
    }
    void sampleDepth(Wait where) { depths[where].insert(game->stackDepth()); }

    std::string answer() {
        if (harbourSceneNext_) harbourKeys_ = steerThroughTheHarbour();
        if (!harbourKeys_.empty()) {  // one key for each step, unless the wall was struck
            if (row(1).rfind("Your ship is done for", 0) != 0) {
                std::string key = harbourKeys_.substr(0, 1);
                harbourKeys_.erase(0, 1);
                return key;
            }
            harbourKeys_.clear();
        }
        if (aimNext_) {  // the aiming cross of the cannon battle: withdraw at once
            aimNext_ = false;
            withdrawn_ = true;
            ++cannonWithdrawals;
            return "0";
        }
        const std::string first = row(1);
        if (first.rfind("You are entering the port of ", 0) == 0) {
            const std::string page = screen();
            gustSide_ = page.find("left!!!") != std::string::npos ? 3 : 1;
            harbourSceneNext_ = true;
            firstMenuOfVisit_ = true;
            boughtThisVisit_ = false;
            ++harbourEntries;
            return "x";
        }
        // The port menu shows the status panel too, row 1 included.
        if (row(3).rfind("Welcome to ", 0) == 0) return trade();
        if (first.substr(2, 6) == "Point:") return sail();
        const std::string page = screen();
        const auto shows = [&](const char* text) { return page.find(text) != std::string::npos; };
        if (shows("Will you investigate (y/n)?")) {
            ++fogs;
            return "n";
        }
        if (shows("Will you attack (a) or flee (f)?")) return attackOrFlee();
        if (shows("Will you shoot (s) it out?")) {
            if (boarding_) return "b";
            aimNext_ = true;
            return "s";
        }
        if (shows("Do you sink it, (s)") && !shows("en route for Copenhagen")) {
            if (++surrenders % 4 == 0) {
                ++prizesSunk;
                return "s";
            }
            ++prizesSent;
            return "p";
        }
        if (first.rfind("Your ship is done for", 0) == 0) ++lostInHarbour;
        if (shows("Sorry!") || shows("We are sad to announce")) otherEnding = page;
        if (shows("Great!")) ++prizePayouts;
        if (shows("Press any key")) return "x";
        strangeScreen = page;
        return "";  // the run stops here and the test shows the screen
    }

    // On the chart: towards the port of the moment three moves in four, else anywhere. The grain and
    // the crew are kept up and the time limit kept away, so that the voyage goes on as long as the
    // test wants it to.
    std::string sail() {
        GameState& s = game->s;
        sampleDepth(Wait::Chart);
        if (movesToSail == 0) return "";
        --movesToSail;
        ++chartMoves;
        if (s.grain < 100.0f) s.grain = 600.0f;
        if (s.men < 80) s.men = 100;
        if (s.moveLimit - s.moveCount < 10) s.moveLimit = checked16(s.moveCount + 300);
        if (!promoteAtMove.empty() && chartMoves == promoteAtMove.front()) {
            promoteAtMove.erase(promoteAtMove.begin());
            s.points = static_cast<float>(s.goalPoints);
            ++promotionsGiven;
        }
        const PortCell& target = portCells[targetPort_];
        if (++movesTowardsTarget_ > 200 || (target.x == s.shipX / 10 && target.y == s.shipY / 10))
            nextTarget();
        const char towards = firstStepTowards(portCells[targetPort_], s.shipX / 10, s.shipY / 10);
        if (towards != 0 && draw(4) != 0) return std::string(1, towards);
        return std::string(1, "12346789"[draw(8)]);
    }

    // The direction key of the first move of a shortest course over open water (battle sites
    // included) from cell (x, y) to the port; 0 when there is none.
    char firstStepTowards(const PortCell& port, int x, int y) const {
        static constexpr struct {
            int dx, dy;
            char key;
        } kMoves[] = {{-1, 0, '4'}, {1, 0, '6'}, {0, -1, '8'},  {0, 1, '2'},
                      {-1, 1, '1'}, {1, 1, '3'}, {-1, -1, '7'}, {1, -1, '9'}};
        const auto& grid = game->s.mapGrid;
        // Breadth first from the port back towards the ship; `next` is the key that leads on.
        std::array<std::array<char, kMapColumns>, kMapRows> next{};
        std::vector<std::pair<int, int>> queue{{port.x, port.y}};
        next[static_cast<size_t>(port.y)][static_cast<size_t>(port.x)] = '*';
        for (size_t i = 0; i < queue.size(); ++i) {
            const auto [cx, cy] = queue[i];
            for (const auto& mv : kMoves) {
                const int fx = cx - mv.dx;  // a cell from which this move reaches (cx, cy)
                const int fy = cy - mv.dy;
                if (fx < 1 || fx > 29 || fy < 1 || fy > 14) continue;
                char& key = next[static_cast<size_t>(fy)][static_cast<size_t>(fx)];
                const int16_t cell = grid[static_cast<size_t>(fy)][static_cast<size_t>(fx)];
                if (key != 0 || (cell != 0 && cell != kBattleSiteMarker && (fx != x || fy != y))) continue;
                key = mv.key;
                if (fx == x && fy == y) return key;
                queue.emplace_back(fx, fy);
            }
        }
        return 0;
    }

    // The next port of the round, or Copenhagen while prizes wait there.
    void nextTarget() {
        const GameState& s = game->s;
        round_ = (round_ + 3) % portCells.size();
        targetPort_ = s.prizeCrew != 0 || s.prizeMoney != 0 ? 0 : round_;
        movesTowardsTarget_ = 0;
    }

    // The scene is drawn: read the harbour mouth off the wall, foresee the gusts from the random
    // numbers to come (one draw per step) and plan the keys of all 18 steps.
    std::string steerThroughTheHarbour() {
        harbourSceneNext_ = false;
        int gapLeft = 320;
        int gapRight = -1;
        for (int x = 8; x <= 311; ++x)
            if (game->m.pixelAt(x, 168) == 0) {
                gapLeft = std::min(gapLeft, x);
                gapRight = std::max(gapRight, x);
            }
        const int centre = (gapLeft + gapRight) / 2;
        Random foresight;
        foresight.setState(game->m.random().state());
        bool gust[kHarbourSteps];
        for (bool& g : gust) g = foresight.rnd() <= static_cast<float>(game->s.rankLevel) / 18.0f;

        std::string keys;
        int16_t x = 150;
        for (int step = 0; step < kHarbourSteps; ++step) {
            if (gust[step]) {  // the gust replaces the steering of its step
                keys += 'x';
                x = gustTarget(x, gustSide_);
                continue;
            }
            int16_t drifted = x;
            for (int later = step + 1; later < kHarbourSteps; ++later)
                if (gust[later]) drifted = gustTarget(drifted, gustSide_);
            const int probe = drifted + 5;
            const char key = probe < centre - 4 ? '6' : probe > centre + 4 ? '4' : 'x';
            keys += key;
            x = steeringTarget(std::string(1, key), x);
        }
        return keys + "x";  // the key polled in the last step steers nothing
    }

    std::string trade() {
        GameState& s = game->s;
        sampleDepth(Wait::PortMenu);
        ++portMenus;
        if (firstMenuOfVisit_) nextTarget();
        firstMenuOfVisit_ = false;
        if (!boughtThisVisit_ && s.grain < 500.0f && s.taels >= 200) {
            boughtThisVisit_ = true;
            ++purchases;
            return "420{Enter}";  // twenty sacks of grain, then the menu again
        }
        return "6";
    }

    std::string attackOrFlee() {
        sampleDepth(Wait::AttackOrFlee);
        if (withdrawn_) {  // back from the cannon battle: now flee
            withdrawn_ = false;
            ++flights;
            return "f";
        }
        ++sightings;
        boarding_ = game->s.enemyType == 6;  // a schooner always strikes at the first round
        if (boarding_ || sightings % 6 == 0) return "a";
        ++flights;
        return "f";
    }
};

struct Voyage {
    MemoryFileStore files = dataFiles();
    Captain captain{files};
    Machine m{captain};
    Game game{m};
    Voyage() { captain.game = &game; }
    // Runs from `first` until the captain stops; true when the game ended instead.
    bool run(Phase first) {
        try {
            runGame(game, first);
            return true;
        } catch (const HostStop&) {
            return false;
        }
    }
};

TEST(LongVoyage, TheCallDepthStaysTheSameThroughPortsFightsAndPromotions) {
    Voyage v;
    prepareWithoutStartup(v.game);
    GameState& s = v.game.s;
    s.playerName = "Tom";
    s.repairPoints = 30000;  // aground and bumped in harbours, but never sunk
    s.men = 100;
    s.taels = 5000;
    s.recordScore = 32767;  // a harbour lost ends without a new record to enter
    Captain& c = v.captain;
    c.movesToSail = 4000;
    c.promoteAtMove = {1000, 2000, 3300};

    // A harbour mouth missed in a strong wind ends the game: the voyage goes on from the port.
    Phase first = Phase::ResumeSailing;
    while (v.run(first) && c.strangeScreen.empty() && c.otherEnding.empty()) {
        ASSERT_LT(c.lostInHarbour, 200);
        s.repairPoints = 30000;
        first = Phase::EncounterReturn;
    }

    const std::string summary =
        "moves " + std::to_string(s.moveCount) + ", harbours " + std::to_string(c.harbourEntries) + " (" +
        std::to_string(c.lostInHarbour) + " lost), port menus " + std::to_string(c.portMenus) +
        ", purchases " + std::to_string(c.purchases) + ", prize payouts " + std::to_string(c.prizePayouts) +
        ", flights " + std::to_string(c.flights) + ", withdrawals " + std::to_string(c.cannonWithdrawals) +
        ", prizes " + std::to_string(c.prizesSent) + " sent and " + std::to_string(c.prizesSunk) +
        " sunk, fogs " + std::to_string(c.fogs);
    EXPECT_EQ(c.strangeScreen, "");
    EXPECT_EQ(c.otherEnding, "");
    EXPECT_EQ(c.movesToSail, 0);
    EXPECT_EQ(c.promotionsGiven, 3);
    EXPECT_EQ(s.rankLevel, 8);
    EXPECT_GE(s.moveCount, 3900) << summary;
    // The voyage met what it should, as it landed; most harbour mouths were made.
    EXPECT_GE(c.harbourEntries, 100) << summary;
    EXPECT_LT(c.lostInHarbour, c.harbourEntries / 4) << summary;
    EXPECT_GE(c.purchases, 20) << summary;
    EXPECT_GE(c.prizePayouts, 5) << summary;
    EXPECT_GE(c.flights, 200) << summary;
    EXPECT_GE(c.cannonWithdrawals, 30) << summary;
    EXPECT_GE(c.prizesSent, 10) << summary;
    EXPECT_GE(c.prizesSunk, 3) << summary;
    EXPECT_GE(c.fogs, 50) << summary;
    // The loop over phases: every wait of the same screen sits at the same depth of the stack.
    for (const Wait where : {Wait::Chart, Wait::PortMenu, Wait::AttackOrFlee}) {
        const std::set<size_t>& seen = c.depths[where];
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.size(), 1u) << "deepest " << *seen.rbegin() << ", shallowest " << *seen.begin();
    }
    // And no screen lies deep below the chart.
    EXPECT_LT(v.game.deepestStack, *c.depths[Wait::Chart].begin() + 8 * 1024);
}

}  // namespace
}  // namespace bm::test
