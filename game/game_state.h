// GameState: the one record of every value that more than one screen of the game reads or
// changes, with the tables filled once at start. One instance for the whole run, never reset.
//
// Integers are the old machine's 16-bit signed integers: change them through toInteger or the
// checked helpers of platform/numbers.h, never by a silent narrowing. `grain` and `points` are
// single precision.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/display.h"

namespace bm {

inline constexpr int kMapColumns = 31;
inline constexpr int kMapRows = 16;
inline constexpr int16_t kBattleSiteMarker = 50;

struct GameState {
    // Player and voyage.
    int16_t men = 200;
    int16_t repairPoints = 200;
    // deviation: wide-money
    // Money. Kept wider than 16 bits: a sale, a prize payment, a surrender's taels or a treasure may
    // carry it past 32767 before the next panel redraw sees it, and the money overload ending must
    // follow then.
    int32_t taels = 600;
    int16_t cannon = 20;
    float grain = 30;
    float points = 0;
    int16_t moveCount = 0;
    int16_t jewels = 0;
    int16_t prizeCrew = 0;
    // deviation: wide-money
    // Prize money waiting in Copenhagen. Kept wider than 16 bits like `taels`: a captain who sends
    // many prizes before his next visit must not have the game stop with "Overflow"; the money
    // overload ending follows at the port menu instead.
    int32_t prizeMoney = 0;
    int16_t rankLevel = 0;
    int16_t goalPoints = 0;
    int16_t moveLimit = 0;
    int16_t fleeCount = 1;
    int16_t encounterCount = 2;
    int16_t targetImageSaved = 0;
    int16_t soundOn = 0;  // -1 when sound effects and music are wanted
    int16_t palette = 1;
    std::string keyInput;
    std::string playerName;
    int16_t shipX = 0;
    int16_t shipY = 0;
    int16_t cellCode = 0;
    int16_t speedFactor = 0;  // set by the machine check before the first move
    uint8_t savedKeyboardFlags = 0;
    int16_t recordScore = 0;
    std::string recordHolder;

    // The engaged enemy ship, set up at each sighting.
    int16_t enemyType = 0;
    std::string enemyName;
    int16_t enemyCannon = 0;
    int16_t enemyMen = 0;
    int16_t enemyRepair = 0;
    int16_t enemyTaels = 0;
    int16_t enemyGrain = 0;
    int16_t enemyDistance = 0;

    // The cannon battle's aim, wind and the last shot.
    int16_t aimX = 0;
    int16_t aimY = 0;
    int16_t cursorX = 0;
    int16_t cursorY = 0;
    int16_t windX = 0;
    int16_t windY = 0;
    int16_t windStrength = 0;
    int16_t splashShown = 0;
    int16_t splashX = 0;
    int16_t splashY = 0;
    int16_t markerX = 0;
    int16_t markerY = 0;
    int16_t boardingSceneDrawn = 0;

    // The prices of the current port visit, index 1..5.
    std::array<int16_t, 6> portPrice{};

    // The sea chart: 0 sea, 1 land, 2..8 a port, 50 a battle site. Index [y][x].
    std::array<std::array<int16_t, kMapColumns>, kMapRows> mapGrid{};

    // Sprites and captured pictures.
    ImageArray figure1{21}, figure2{66}, figure3{51}, figure4{51}, figure5{21}, figure6{121}, figure7{121},
        figure8{21};
    ImageArray mapScreen{8011}, aimScreen{8011};
    ImageArray targetImage{551}, workImage{551};
};

// The fixed tables.
inline constexpr std::array<const char*, 6> rankName = {
    "", "seaman", "captain", "leftenantcommander", "commander", "admiral"};
inline constexpr std::array<const char*, 6> titleName = {"",          "Citisen ", "BARON ",
                                                         "VISCOUNT ", "COUNT ",   "ROYAL HEIR "};
inline constexpr std::array<const char*, 4> windName = {"", "right", "", "left"};
inline constexpr std::array<const char*, 9> portName = {
    "", "", "Copenhagen", "Elsinore", "Hundested", "Grenaa", "Ebeltoft", "Kalundborg", "Moelle"};
inline constexpr std::array<int16_t, 6> priceTable = {0, 10, 8, 100, 5, 50};

// The ship types by number, 1..8: the English ships, then the only pirate.
inline constexpr int16_t kMerchantShip = 1;
inline constexpr int16_t kTroopCarrier = 2;
inline constexpr int16_t kGunboat = 3;
inline constexpr int16_t kFrigate = 4;
inline constexpr int16_t kBrig = 5;
inline constexpr int16_t kSchooner = 6;
inline constexpr int16_t kManOWar = 7;
inline constexpr int16_t kPirateShip = 8;
inline constexpr int16_t kShipTypeCount = 8;

struct ShipType {
    const char* name;
    int16_t cannon;
    int16_t men;
    int16_t taels;
    float grain;
};
inline constexpr std::array<ShipType, 9> shipTypes = {{{"", 0, 0, 0, 0},
                                                       {"merchant ship", 5, 80, 150, 30},
                                                       {"troopcarrier", 10, 480, 600, 15},
                                                       {"gunboat", 2, 40, 150, 4},
                                                       {"frigate", 15, 140, 450, 5},
                                                       {"brig", 6, 50, 200, 4},
                                                       {"schooner", 1, 10, 30, 1},
                                                       {"man o'war", 50, 140, 900, 20},
                                                       {"pirate ship", 70, 200, 1500, 12}}};
static_assert(shipTypes.size() == kShipTypeCount + 1);

}  // namespace bm
