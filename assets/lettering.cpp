// Hand-drawn lettering for the pictures, read from lettering.txt.
#include <sstream>

#include "assets/sources.h"

namespace bm::assets {

// Reads named fonts of text-drawn glyphs, then measures and draws text with them. The constructor
// does all the reading and checks that each glyph has its font's full height in rows of equal
// length, so width and draw can take a glyph's width from its first row. The other methods change
// nothing and find their font through font(), which throws for an unknown name.
Lettering::Lettering(const std::filesystem::path& file) {
    const auto lines = sourceLines(readSourceText(file));
    Font* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("font ", 0) == 0) {
            std::istringstream head(line.substr(5));
            std::string name;
            Font f;
            // A missing height stays 0 and is refused below; a missing spacing keeps its default
            // of 1.
            head >> name >> f.height >> f.spacing;
            if (name.empty() || f.height <= 0) throw SourceError("lettering: bad font line: " + line);
            // A repeated font name replaces the earlier font, glyphs included. The pointer stays
            // good as fonts are added, since a map does not move its entries.
            current = &fonts_[name];
            *current = f;
            continue;
        }
        // A one-character line names a glyph, even "#"; a longer line starting with '#' is a note.
        if (line.size() != 1) {
            if (line.empty() || line[0] == '#') continue;
            throw SourceError("lettering: expected a glyph, found: " + line);
        }
        if (!current) throw SourceError("lettering: a glyph before any font");
        // With the name at index 10 and a height of 7, the rows are 11 to 17, so at least 18 lines
        // are needed.
        if (i + static_cast<size_t>(current->height) >= lines.size())
            throw SourceError(std::string("lettering: glyph '") + line + "' is cut short");
        std::vector<std::string> rows(lines.begin() + static_cast<long>(i) + 1,
                                      lines.begin() + static_cast<long>(i) + 1 + current->height);
        for (const auto& r : rows)
            if (r.size() != rows[0].size())
                throw SourceError(std::string("lettering: glyph '") + line + "' has rows of unequal length");
        current->glyphs[line[0]] = rows;
        // Lands on the glyph's last row, and the loop's own step moves past it. Otherwise a row
        // one pixel wide would be taken for a glyph name.
        i += static_cast<size_t>(current->height);
    }
}

const Lettering::Font& Lettering::font(std::string_view name) const {
    auto it = fonts_.find(name);
    if (it == fonts_.end()) throw SourceError("lettering: no font " + std::string(name));
    return it->second;
}

int Lettering::height(std::string_view fontName) const {
    return font(fontName).height;
}

int Lettering::width(std::string_view fontName, std::string_view text) const {
    const Font& f = font(fontName);
    int w = 0;
    for (char c : text) {
        auto it = f.glyphs.find(c);
        if (it == f.glyphs.end()) throw SourceError(std::string("lettering: no glyph '") + c + "'");
        w += static_cast<int>(it->second[0].size()) + f.spacing;
    }
    // The spacing after the last glyph does not count: glyphs 5 and 3 wide with spacing 1 make 10
    // - 1 = 9. Empty text is 0 and not a negative width.
    return text.empty() ? 0 : w - f.spacing;
}

int Lettering::draw(Display& display, int x, int y, std::string_view fontName, std::string_view text,
                    int ink) const {
    const Font& f = font(fontName);
    for (char c : text) {
        auto it = f.glyphs.find(c);
        if (it == f.glyphs.end()) throw SourceError(std::string("lettering: no glyph '") + c + "'");
        const auto& rows = it->second;
        for (int r = 0; r < f.height; ++r)
            for (size_t k = 0; k < rows[static_cast<size_t>(r)].size(); ++k) {
                const char p = rows[static_cast<size_t>(r)][k];
                // Characters other than '#' and '0' to '3' leave the picture as it is.
                if (p == '#')
                    display.setPixel(x + static_cast<int>(k), y + r, ink);
                else if (p >= '0' && p <= '3')
                    display.setPixel(x + static_cast<int>(k), y + r, p - '0');
            }
        x += static_cast<int>(rows[0].size()) + f.spacing;
    }
    return x - f.spacing;
}

}  // namespace bm::assets
