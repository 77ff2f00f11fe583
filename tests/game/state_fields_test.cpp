// The table of the state's fields: each field once, the differences between two states named with
// their values, and the bounds of the captain's values.
#include "game/state_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace bm {
namespace {

TEST(StateFields, EachNameAndEachMemberComesOnce) {
    std::set<std::string_view> names;
    for (size_t i = 0; i < stateFields.size(); ++i) {
        EXPECT_TRUE(names.insert(stateFields[i].name).second) << stateFields[i].name;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(stateFields[i].member == stateFields[j].member)
                << stateFields[i].name << " reads the member of " << stateFields[j].name;
    }
}

TEST(StateFields, TwoStatesDifferInTheNamedFieldsWithTheirValues) {
    const GameState before;
    EXPECT_EQ(differingFields(before, before), std::vector<std::string>{});
    GameState after = before;
    after.men = 205;
    after.grain = 29.5f;
    after.playerName = "Tom";
    after.portPrice[3] = 100;
    after.boardingSceneDrawn = 1;
    after.mapGrid[3][7] = kBattleSiteMarker;
    EXPECT_EQ(
        differingFields(before, after),
        (std::vector<std::string>{"men: 200 -> 205", "grain: 30 -> 29.5", "playerName: \"\" -> \"Tom\"",
                                  "boardingSceneDrawn: 0 -> 1", "portPrice: [0,0,0,0,0,0] -> [0,0,0,100,0,0]",
                                  "mapGrid[3][7]: 0 -> 50"}));
}

TEST(StateFields, ValuesOutsideTheirBoundsAreNamed) {
    GameState s;
    s.speedFactor = 1;
    EXPECT_EQ(fieldsOutOfBounds(s), std::vector<std::string>{});
    // The promotion's move may stand one step outside the sailing area, no further.
    s.shipX = 300;
    s.shipY = 0;
    EXPECT_EQ(fieldsOutOfBounds(s), std::vector<std::string>{});
    s.shipX = 310;
    s.men = -1;
    s.grain = std::nanf("");
    s.soundOn = 1;
    EXPECT_EQ(fieldsOutOfBounds(s),
              (std::vector<std::string>{"men: -1", "grain: nan", "soundOn: 1", "shipX: 310"}));
}

}  // namespace
}  // namespace bm
