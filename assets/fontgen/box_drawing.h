// The double-line box drawing characters (U+2550..U+256C), drawn to join the console font's
// single lines: a single vertical line is columns 3-4, a single horizontal line row 4; a double
// vertical line is columns 1-2 and 5-6, a double horizontal line rows 3 and 5.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace bm::fontgen {

// The glyph of a double-line box character, or nothing for any other character.
std::optional<std::array<uint8_t, 8>> doubleBoxGlyph(char32_t cp);

}  // namespace bm::fontgen
