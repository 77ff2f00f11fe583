// The game state's fields described once: each with its name and its member of GameState, in the
// order the headless runner's --state prints them, and for the captain's values the bounds that no
// play may push them out of. The runner's JSON, the tests' comparison of two states and the bounds
// of wild play all read this one table, so a field added here shows in all three.
//
// The tables filled once at start, the chart and the pictures are not in it.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/game_state.h"

namespace bm {

// The value a field holds.
using FieldMember =
    std::variant<int16_t GameState::*, int32_t GameState::*, uint8_t GameState::*, float GameState::*,
                 std::string GameState::*, std::array<int16_t, 6> GameState::*>;

// Inclusive bounds of a number.
struct FieldBounds {
    double low;
    double high;
};

struct StateField {
    std::string_view name;
    FieldMember member;
    std::optional<FieldBounds> bounds;
};

// A field's value: a whole number, a single-precision one, a text (the game's bytes), or the
// numbers of a table.
using FieldValue = std::variant<int64_t, float, std::string, std::vector<int64_t>>;

inline constexpr FieldBounds kCount{0, 32767};  // never below 0
inline constexpr FieldBounds kMoney{0, std::numeric_limits<int32_t>::max()};

inline constexpr auto stateFields = std::to_array<StateField>({
    {"men", &GameState::men, kCount},
    {"repairPoints", &GameState::repairPoints, {}},
    {"taels", &GameState::taels, kMoney},
    {"cannon", &GameState::cannon, kCount},
    {"grain", &GameState::grain, FieldBounds{0, std::numeric_limits<float>::max()}},
    {"points", &GameState::points, {}},
    {"moveCount", &GameState::moveCount, kCount},
    {"jewels", &GameState::jewels, kCount},
    {"prizeCrew", &GameState::prizeCrew, kCount},
    {"prizeMoney", &GameState::prizeMoney, kMoney},
    {"rankLevel", &GameState::rankLevel, FieldBounds{0, 10}},
    {"goalPoints", &GameState::goalPoints, {}},
    {"moveLimit", &GameState::moveLimit, {}},
    {"fleeCount", &GameState::fleeCount, FieldBounds{1, 32767}},
    {"encounterCount", &GameState::encounterCount, FieldBounds{2, 32767}},
    {"targetImageSaved", &GameState::targetImageSaved, FieldBounds{0, 1}},
    {"soundOn", &GameState::soundOn, FieldBounds{-1, 0}},
    {"palette", &GameState::palette, FieldBounds{0, 1}},
    {"keyInput", &GameState::keyInput, {}},
    {"playerName", &GameState::playerName, {}},
    // The move that brings a promotion may leave the ship one step outside the sailing area.
    {"shipX", &GameState::shipX, FieldBounds{0, 300}},
    {"shipY", &GameState::shipY, FieldBounds{0, 150}},
    {"cellCode", &GameState::cellCode, FieldBounds{0, kBattleSiteMarker}},
    {"speedFactor", &GameState::speedFactor, FieldBounds{0, 2}},
    {"savedKeyboardFlags", &GameState::savedKeyboardFlags, {}},
    {"recordScore", &GameState::recordScore, {}},
    {"recordHolder", &GameState::recordHolder, {}},
    {"enemyType", &GameState::enemyType, FieldBounds{0, kShipTypeCount}},
    {"enemyName", &GameState::enemyName, {}},
    {"enemyCannon", &GameState::enemyCannon, {}},
    {"enemyMen", &GameState::enemyMen, {}},
    {"enemyRepair", &GameState::enemyRepair, {}},
    {"enemyTaels", &GameState::enemyTaels, {}},
    {"enemyGrain", &GameState::enemyGrain, {}},
    {"enemyDistance", &GameState::enemyDistance, {}},
    {"aimX", &GameState::aimX, {}},
    {"aimY", &GameState::aimY, {}},
    {"cursorX", &GameState::cursorX, {}},
    {"cursorY", &GameState::cursorY, {}},
    {"windX", &GameState::windX, {}},
    {"windY", &GameState::windY, {}},
    {"windStrength", &GameState::windStrength, {}},
    {"splashShown", &GameState::splashShown, FieldBounds{0, 1}},
    {"splashX", &GameState::splashX, {}},
    {"splashY", &GameState::splashY, {}},
    {"markerX", &GameState::markerX, {}},
    {"markerY", &GameState::markerY, {}},
    {"boardingSceneDrawn", &GameState::boardingSceneDrawn, FieldBounds{0, 1}},
    {"portPrice", &GameState::portPrice, {}},
});

// The value of one field of the state.
FieldValue fieldValue(const GameState& s, const StateField& field);

// A value as a person reads it: whole numbers in full, single precision so that it reads back as
// the same number, a text in double quotes with its bytes as they are, a table as [1,2,3].
std::string fieldText(const FieldValue& value);

// The fields of the table that hold different values in the two states, with both values
// ("men: 200 -> 205"), and the chart cells that differ ("mapGrid[3][7]: 0 -> 50").
std::vector<std::string> differingFields(const GameState& before, const GameState& after);

// The fields whose values lie outside their bounds, with the value ("men: -3").
std::vector<std::string> fieldsOutOfBounds(const GameState& s);

}  // namespace bm
