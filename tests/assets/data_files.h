// Reading the generated data files the way the game sees them: the picture files as screen
// memory, "figures.dat" as its eight image arrays, "h.dat" as 128-byte records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bm::testing {

inline std::filesystem::path dataFile(const std::string& name) {
    return std::filesystem::path(BRINEMARK_BUILD_DIR) / name;
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture file's screen: the pixel colours of the adapter's interleaved memory.
struct Picture {
    std::vector<uint8_t> memory;

    explicit Picture(const std::string& name) {
        const auto bytes = readBytes(dataFile(name));
        if (bytes.size() > 7) memory.assign(bytes.begin() + 7, bytes.end());
        memory.resize(16384, 0);
    }
    int at(int x, int y) const {
        const size_t offset = (y % 2 ? 8192u : 0u) + static_cast<size_t>(80 * (y / 2) + x / 4);
        return (memory[offset] >> (6 - 2 * (x % 4))) & 3;
    }
    // Every pixel of the rectangle has the colour.
    bool allOf(int x1, int y1, int x2, int y2, int colour) const {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (at(x, y) != colour) return false;
        return true;
    }
    int countOf(int x1, int y1, int x2, int y2, int colour) const {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += at(x, y) == colour;
        return n;
    }
    // The text cell (row, column), 1-based, is plain colour 0.
    bool cellBlank(int row, int column) const {
        return allOf(8 * (column - 1), 8 * (row - 1), 8 * (column - 1) + 7, 8 * (row - 1) + 7, 0);
    }
};

// One sprite of "figures.dat": its words as the game reads them into its array.
struct Sprite {
    std::vector<int16_t> words;

    int width() const { return static_cast<uint16_t>(words[0]) / 2; }
    int height() const { return static_cast<uint16_t>(words[1]); }
    size_t packedBytes() const { return 4 + static_cast<size_t>(height()) * ((width() * 2 + 7) / 8); }
    int at(int x, int y) const {
        const size_t rowBytes = static_cast<size_t>((width() * 2 + 7) / 8);
        const size_t index = 4 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 4);
        const auto word = static_cast<uint16_t>(words[index / 2]);
        const int byte = index % 2 == 0 ? word & 0xFF : word >> 8;
        return (byte >> (6 - 2 * (x % 4))) & 3;
    }
};

// The numbers of "figures.dat", read as the game's sequential number file reads them: separated
// by commas, spaces or line ends.
inline std::vector<long> figureNumbers() {
    const auto bytes = readBytes(dataFile("figures.dat"));
    std::string text(bytes.begin(), bytes.end());
    for (char& c : text)
        if (c == ',' || c == '\r' || c == '\n') c = ' ';
    std::istringstream in(text);
    std::vector<long> numbers;
    long n = 0;
    while (in >> n) numbers.push_back(n);
    EXPECT_TRUE(in.eof()) << "figures.dat holds something that is not a number";
    return numbers;
}

// The eight sprites in the order and sizes the game reads them (figure1 .. figure8).
inline constexpr size_t kFigureWords[8] = {21, 66, 51, 51, 21, 121, 121, 21};

inline std::vector<Sprite> figures() {
    const auto numbers = figureNumbers();
    std::vector<Sprite> sprites;
    size_t at = 0;
    for (size_t words : kFigureWords) {
        Sprite s;
        for (size_t i = 0; i < words && at < numbers.size(); ++i, ++at)
            s.words.push_back(static_cast<int16_t>(numbers[at]));
        s.words.resize(words, 0);
        sprites.push_back(s);
    }
    return sprites;
}

// Record n (from 1) of "h.dat": its 40 characters of text.
inline std::string helpLine(const std::vector<uint8_t>& file, int record) {
    const size_t at = static_cast<size_t>(record - 1) * 128 + 2;
    if (file.size() < at + 40) return std::string(40, '\0');
    return std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 40);
}

}  // namespace bm::testing
