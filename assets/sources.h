// The generator's view of the sources in this folder: the sprite sheet, the lettering, the help
// texts, and the three pictures drawn in code. brinemark_make_data turns them into the data files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace bm::assets {

// A fault in a source file: the generator stops with this message and builds nothing.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One sprite of "figures.dat": its name, the number of words the game reads for it, and its
// image array, already padded with zero words to exactly that many.
struct Sprite {
    std::string name;
    ImageArray image;
};

// Reads sprites.txt: each sprite as text pixel art, packed into an image array of its size.
std::vector<Sprite> readSprites(const std::filesystem::path& file);
const Sprite& spriteNamed(const std::vector<Sprite>& sprites, std::string_view name);
// The sprites as the sequential number file the game reads: their words as decimal integers.
std::string figuresFileText(const std::vector<Sprite>& sprites);

// Hand-drawn lettering from lettering.txt: the small capitals that name the ports on the chart and
// the big letters of the title. Each glyph is a little grid of ink and colour.
class Lettering {
  public:
    explicit Lettering(const std::filesystem::path& file);
    // Draws text with its top-left corner at (x, y): '#' pixels in ink, digits in their colour.
    // Returns the x just after the last glyph.
    int draw(Display& display, int x, int y, std::string_view fontName, std::string_view text, int ink) const;
    int width(std::string_view fontName, std::string_view text) const;
    int height(std::string_view fontName) const;

  private:
    struct Font {
        int height = 0;
        int spacing = 1;
        std::map<char, std::vector<std::string>> glyphs;
    };
    const Font& font(std::string_view name) const;
    std::map<std::string, Font, std::less<>> fonts_;
};

// The pictures, each drawn onto a cleared display.
void drawTitlePicture(Display& display, const Lettering& lettering);
void drawBattlePicture(Display& display, const Lettering& lettering);
void drawChartPicture(Display& display, const Lettering& lettering);

// The help library: help.txt laid out as 128-byte records, each subject at its first record.
inline constexpr int kHelpRecordSize = 128;
inline constexpr int kHelpLineWidth = 40;
inline constexpr int kHelpSubjectStart[10] = {1, 45, 57, 78, 141, 164, 184, 205, 235, 245};
std::vector<uint8_t> helpFileBytes(const std::filesystem::path& file);

// Reads a text file whole (SourceError when it cannot).
std::string readSourceText(const std::filesystem::path& file);
// Splits text into lines without their line ends.
std::vector<std::string> sourceLines(const std::string& text);

}  // namespace bm::assets
