// brinemark_preview DATA_DIR OUTPUT_DIR: the game's screens as PNGs, to look at the art in place.
//
// Loads the generated data files and draws on them what the game draws, with the platform's own
// display: the title with its ships, the chart with its panel and the ship icon, the encounter
// window, the harbour entry, the battle screen with its values, flag, cross, splash and marker,
// the boarding scene and a help page. The PNGs are 640 x 480, so the pixels have their old shape.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/adapter_colours.h"
#include "platform/display.h"

namespace {

using bm::Display;
using bm::ImageArray;
using bm::PutMode;
namespace fs = std::filesystem;

// Redraws the game's screens from the generated data files and saves each one as a PNG. main reads
// the sprites once into Data and passes them, with one shared Display and the output folder, to a
// function for each group of screens. As the display is shared, every group begins by loading a
// picture or clearing the screen, and within a group later pictures often build on earlier ones. A
// file that cannot be opened is read as empty.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writePng(const Display& d, int palette, const fs::path& path) {
    constexpr int kW = 640, kH = 480;
    std::vector<unsigned char> rgb(static_cast<size_t>(kW * kH * 3));
    const auto colours = bm::screenColours(1, palette);  // the game's blue background
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int c = d.pixelAt(x / 2, y * 200 / kH);
            const uint32_t v = colours[static_cast<size_t>(c)];
            unsigned char* p = &rgb[static_cast<size_t>((y * kW + x) * 3)];
            // The colour is packed with red in bits 16 to 23, then green, then blue; each cast
            // keeps the low eight bits.
            p[0] = static_cast<unsigned char>(v >> 16);
            p[1] = static_cast<unsigned char>(v >> 8);
            p[2] = static_cast<unsigned char>(v);
        }
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (!out) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kH; ++y) png_write_row(png, &rgb[static_cast<size_t>(y * kW * 3)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// The sprites, numbered from 1 so that figure[0] stays unused, and the folder that the pictures
// and help are loaded from later.
struct Data {
    fs::path dir;
    std::vector<ImageArray> figure;  // figure[1] .. figure[8]

    explicit Data(fs::path d) : dir(std::move(d)) {
        const auto bytes = readFile(dir / "figures.dat");
        std::string text(bytes.begin(), bytes.end());
        // With the separators turned to blanks, the file reads as one run of numbers whatever its
        // line breaks.
        for (char& c : text)
            if (c == ',' || c == '\r' || c == '\n') c = ' ';
        std::istringstream in(text);
        figure.resize(9);
        // The word count of each sprite in file order, 473 in all. The file has no marks between
        // sprites, so one wrong count would shift every sprite after it.
        const size_t words[] = {21, 66, 51, 51, 21, 121, 121, 21};
        for (size_t i = 0; i < 8; ++i) {
            figure[i + 1] = ImageArray(words[i]);
            for (auto& w : figure[i + 1].words) {
                // Stays 0 when the numbers run out, so a short file gives zero words.
                long n = 0;
                in >> n;
                w = static_cast<int16_t>(n);
            }
        }
    }
    void load(Display& d, const std::string& name) const {
        const auto bytes = readFile(dir / name);
        // Clearing first means a missing or short file does not leave the previous picture
        // showing. The first 7 bytes are the header and are skipped.
        d.clearScreen();
        if (bytes.size() > 7) d.loadMemory(bytes.data() + 7, bytes.size() - 7);
    }
};

void at(Display& d, int row, int column, const std::string& text) {
    d.locate(row, column, false);
    d.printText(text);
}
void number(Display& d, int row, int column, int value) {
    d.locate(row, column, false);
    d.printNumber(value);
}

void title(const Data& data, Display& d, const fs::path& out) {
    data.load(d, "engel.pic");
    for (int x : {5, 15, 25}) d.putImage(x, 35, data.figure[8], PutMode::Pset);
    d.putImage(99, 35, data.figure[3], PutMode::Pset);
    at(d, 25, 1, "Press any key to continue!       ");
    writePng(d, 1, out / "title.png");
}

// Draws the labels and sample values around the chart. It has to follow each load of the map,
// which wipes the screen.
void chartPanel(Display& d) {
    at(d, 24, 2, "Men:");
    at(d, 24, 28, "Rep:");
    at(d, 1, 3, "Point:");
    // Printed without a new position, so it runs on from the label.
    d.printNumber(1234.5f);
    at(d, 1, 16, " Goal:");
    d.printNumber(2735);
    d.printText("in");
    d.printNumber(395);
    d.printText("moves");
    at(d, 22, 2, "Move:");
    at(d, 22, 14, "Taels:");
    at(d, 22, 28, "Grain:");
    at(d, 24, 14, "Cannon:");
    at(d, 20, 3, "F1:Help");
    at(d, 20, 17, "F2:Sound");
    at(d, 20, 30, "Esc:Quit");
    // The values follow the labels because "Cannon:" ends in column 20, the cell where its number
    // starts.
    number(d, 24, 7, 200);
    number(d, 24, 32, 188);
    number(d, 22, 8, 121);
    number(d, 22, 20, 2750);
    number(d, 22, 34, 29);
    number(d, 24, 20, 20);
}

void chart(const Data& data, Display& d, const fs::path& out) {
    data.load(d, "map.pic");
    chartPanel(d);
    d.putImage(100, 100, data.figure[8], PutMode::Xor);
    writePng(d, 0, out / "chart.png");
    // The icon on every cell of one row and one column, to see how it stands on land and sea.
    for (int x = 1; x <= 29; ++x) d.putImage(10 * x, 120, data.figure[8], PutMode::Xor);
    // This column crosses the row above at (240, 120), where the second Xor takes the icon away
    // again.
    for (int y = 1; y <= 14; ++y) d.putImage(240, 10 * y, data.figure[8], PutMode::Xor);
    writePng(d, 0, out / "chart_icons.png");
    // An encounter window over the chart.
    data.load(d, "map.pic");
    chartPanel(d);
    // Blanks pixel rows 0 to 159, which are text rows 1 to 20 at 8 pixels each. The key labels in
    // row 20 go under the window, while rows 22 and 24 stay visible.
    d.fillBox(0, 0, 309, 159, 0);
    d.locate(1, 1, false);
    for (const char* line :
         {"The lookout shouts:", "Ship ahoy!", "English frigate in sight", "", "Well seaman Olsen,",
          "time to choose:", "", "Will you attack (a) or flee (f)?"}) {
        d.printText(line, true);
    }
    writePng(d, 0, out / "encounter.png");
}

void harbour(const Data& data, Display& d, const fs::path& out) {
    d.clearScreen();
    const int ships[][2] = {{3, 2},  {12, 4},  {20, 3}, {7, 8},  {25, 9}, {15, 11},
                            {5, 13}, {22, 13}, {28, 5}, {10, 6}, {18, 7}};
    // The ships are listed in cells of 10 pixels, so {3, 2} is drawn at (30, 20).
    for (const auto& s : ships) d.putImage(10 * s[0], 10 * s[1], data.figure[3], PutMode::Xor);
    d.fillBox(7, 166, 313, 170, 3);
    // Writes two bytes at each end of a row, pixels 0 to 7 and 312 to 319. Offsets below 8192 hold
    // the even rows, so k from 3 to 86 touches every second row from 6 to 172. It comes after the
    // bar and so overwrites the bar's ends on those rows.
    for (int k = 3; k <= 86; ++k)
        for (size_t off : {0u, 78u}) {
            d.pokeMemory(static_cast<size_t>(80 * k) + off, 0xB2);
            d.pokeMemory(static_cast<size_t>(80 * k) + off + 1, 0x41);
        }
    // Six blanks from column 14 cover pixels 104 to 151. Text rows 21 and 22 span pixel rows 160
    // to 175, so together they cut a gap through the bar at 166 to 170.
    at(d, 22, 14, "      ");
    at(d, 21, 14, "      ");
    d.putImage(150, 20, data.figure[8], PutMode::Xor);
    writePng(d, 0, out / "harbour.png");
}

// Sample readings for the battle screen, written again after a reload because loading clears them.
void battleValues(Display& d) {
    number(d, 20, 28, 12);
    number(d, 22, 28, 140);
    number(d, 24, 28, 127);
    number(d, 18, 7, 740);
    at(d, 16, 17, "F=fire. 0=withdraw");
    number(d, 20, 16, 20);
    number(d, 22, 16, 196);
    number(d, 24, 16, 183);
    d.locate(21, 3, false);
    d.printNumber(7, true);
}

void drawEnemyFlag(const Data& data, Display& d, int figure) {
    // Wipes the previous flag first, since the new one is drawn with Xor and would mix with it.
    // This lets battle change flags without reloading the picture.
    d.fillBox(11, 11, 149, 59, 0);
    d.fillBox(50, 12, 52, 60, 3);
    d.drawCircle(51, 14, 3, 3);
    d.paintRegion(51, 14, 3, 3);
    // The pole has already put colour 3 at the centre, where a fill bounded by 3 stops at once, so
    // these two smaller circles fill the ball.
    d.drawCircle(51, 14, 2, 3);
    d.drawCircle(51, 14, 1, 3);
    d.putImage(53, 18, data.figure[static_cast<size_t>(figure)], PutMode::Xor);
}

void battle(const Data& data, Display& d, const fs::path& out) {
    data.load(d, "aim.pic");
    d.drawCircle(35, 170, 1, 2);
    d.setPixel(35, 170, 2);
    battleValues(d);
    d.putImage(220, 40, data.figure[2], PutMode::Xor);  // the aiming cross where each battle starts it
    writePng(d, 1, out / "battle.png");
    // After a shot: the marker in the plot box, a splash beside the ship, blasts on the deck.
    d.putImage(130, 49, data.figure[1], PutMode::Xor);
    d.putImage(33, 20, data.figure[1], PutMode::Xor);
    d.putImage(80, 35, data.figure[1], PutMode::Xor);
    d.putImage(175, 60, data.figure[5], PutMode::Xor);
    d.putImage(265, 60, data.figure[4], PutMode::Xor);
    d.putImage(225, 50, data.figure[4], PutMode::Xor);
    // Spreads five marks at x = 20, 45, 70, 95 and 120, with y = 70, 77, 84, 71 and 78.
    for (int b = 0; b < 5; ++b) d.putImage(20 + 25 * b, 70 + (b * 7) % 20, data.figure[1], PutMode::Xor);
    // The trailing blanks wipe the end of the longer prompt written by battleValues.
    at(d, 16, 17, "Press any key.        ");
    writePng(d, 1, out / "battle_shot.png");
    // Starts from a fresh picture, so the marks of the shot do not show behind the flag.
    data.load(d, "aim.pic");
    drawEnemyFlag(data, d, 6);
    battleValues(d);
    writePng(d, 1, out / "battle_english.png");
    // Only the flag is replaced; the values from the picture before stay on the screen.
    drawEnemyFlag(data, d, 7);
    writePng(d, 1, out / "battle_pirate.png");
    // The boarding scene: the captured enemy ship at the top right, the same picture beside it.
    data.load(d, "aim.pic");
    // The area is 51 x 51 pixels: 13 bytes a row and 4 bytes ahead of the pixels make 667 bytes,
    // or 334 words, so 551 words are enough.
    ImageArray target(551), work(551);
    // The ship must be copied before the screen is cleared.
    d.getImage(200, 20, 250, 70, target);
    d.clearScreen();
    d.putImage(185, 10, target, PutMode::Pset);
    d.putImage(175, 145, target, PutMode::Pset);
    d.fillBox(204, 151, 207, 153, 2);
    d.drawLine(204, 152, 207, 152, 3);
    d.drawLine(205, 151, 205, 153, 3);
    // Copies the lower ship again, now with the small mark drawn on it. Xor of that copy onto
    // itself blanks the spot, and the next Xor shows it 125 rows higher, where it mixes with the
    // first ship wherever the two overlap.
    d.getImage(175, 145, 225, 195, work);
    d.putImage(175, 145, work, PutMode::Xor);
    d.putImage(175, 20, work, PutMode::Xor);
    at(d, 9, 1, "Battle rages aboard");
    writePng(d, 1, out / "boarding.png");
}

void sprites(const Data& data, Display& d, const fs::path& out) {
    d.clearScreen();
    int x = 4;
    for (int f = 1; f <= 8; ++f) {
        d.putImage(x, 4, data.figure[static_cast<size_t>(f)], PutMode::Pset);
        // The step is the sprite's own width plus a gap of 6 pixels.
        x += data.figure[static_cast<size_t>(f)].widthPixels() + 6;
    }
    writePng(d, 1, out / "sprites1.png");
    writePng(d, 0, out / "sprites0.png");
}

void help(const Data& data, Display& d, const fs::path& out) {
    const auto file = readFile(data.dir / "h.dat");
    // The first record of each subject; these must match kHelpSubjectStart, by which the file is
    // laid out.
    const int starts[] = {1, 45, 57, 78, 141, 164, 184, 205, 235, 245};
    for (int s = 0; s < 10; ++s) {
        int page = 1;
        d.clearScreen();
        for (int r = starts[s];; ++r) {
            // Records count from 1 and their text begins two bytes in, so record 45 is read from
            // 44 * 128 + 2 = 5634.
            const size_t at0 = static_cast<size_t>(r - 1) * 128 + 2;
            // Ends the subject when the file is missing or too short, as the loop has no limit of
            // its own.
            if (at0 + 40 > file.size()) break;
            const std::string line(file.begin() + static_cast<long>(at0),
                                   file.begin() + static_cast<long>(at0) + 40);
            // All three marks end a page and are not shown themselves; '@' also ends the subject,
            // while the other two go on with a new page.
            if (line[0] == '@' || line[0] == '%' || line[0] == '#') {
                d.printText("", true);
                d.printText("Press any key to continue!       ");
                writePng(d, 1,
                         out / ("help" + std::to_string(s + 1) + "_" + std::to_string(page++) + ".png"));
                d.clearScreen();
                if (line[0] == '@') break;
                continue;
            }
            d.printText(line);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brinemark_preview DATA_DIR OUTPUT_DIR\n");
        return 2;
    }
    const Data data(argv[1]);
    const fs::path out(argv[2]);
    // The folder must exist before the first picture is written.
    fs::create_directories(out);
    Display d;
    title(data, d, out);
    chart(data, d, out);
    harbour(data, d, out);
    battle(data, d, out);
    help(data, d, out);
    sprites(data, d, out);
    return 0;
}
