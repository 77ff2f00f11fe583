// brinemark_make_data SOURCE_DIR OUTPUT_DIR: builds the game's data files from the sources.
//
// Writes "figures.dat" (the sprites), "engel.pic", "aim.pic" and "map.pic" (the pictures, drawn
// with the platform's own display and saved as its picture files) and "h.dat" (the help library).
// A fault in a source stops it with a message and a failing status, so the build stops too.
#include <cstdio>
#include <fstream>

#include "assets/sources.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw bm::assets::SourceError("cannot write " + path.string());
}

void writePicture(const std::filesystem::path& path, const bm::Display& display) {
    const std::vector<uint8_t> bytes = bm::pictureFileBytes(display.memory().data(), display.memory().size());
    writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

void build(const std::filesystem::path& source, const std::filesystem::path& output) {
    using namespace bm::assets;
    std::filesystem::create_directories(output);
    const auto sprites = readSprites(source / "sprites.txt");
    writeBytes(output / "figures.dat", figuresFileText(sprites));

    const Lettering lettering(source / "lettering.txt");
    bm::Display display;
    drawTitlePicture(display, lettering);
    writePicture(output / "engel.pic", display);
    drawBattlePicture(display, lettering);
    writePicture(output / "aim.pic", display);
    drawChartPicture(display, lettering);
    writePicture(output / "map.pic", display);

    const auto help = helpFileBytes(source / "help.txt");
    writeBytes(output / "h.dat", std::string(help.begin(), help.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brinemark_make_data SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    try {
        build(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brinemark_make_data: %s\n", e.what());
        return 1;
    } catch (const bm::PlatformError& e) {
        std::fprintf(stderr, "brinemark_make_data: %s\n", e.message.c_str());
        return 1;
    }
    return 0;
}
