// The data files the game reads: the title picture, the battle picture, the chart, the sprites and
// the help library. Together with the rules' edition they decide which game a voyage log plays.
//
// This is the one list of their names. The build reads it into BRINEMARK_DATA_FILES (the
// generator's outputs, the install, the package, the page and its offline copy), and the tools
// read it from here: keep each name in double quotes, in this table alone.
#pragma once

#include <array>

namespace bm {

// clang-format off
inline constexpr std::array<const char*, 5> kDataFiles = {
    "engel.pic",
    "aim.pic",
    "map.pic",
    "figures.dat",
    "h.dat",
};
// clang-format on

}  // namespace bm
