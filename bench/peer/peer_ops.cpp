// The display operations of the side-by-side benchmark (bench/peer_bench.py), timed in this
// program as the game calls them, through the machine: each is repeated for about a fifth of a
// second and its time per call printed, one "name seconds" line each.
//
// usage: brinemark_peer_ops DIR   (DIR: a directory for the picture files)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "host/disk/disk_files.h"
#include "host/headless/headless_host.h"
#include "platform/files.h"
#include "platform/machine.h"

namespace {

using namespace bm;

double secondsPerCall(const std::function<void()>& call) {
    using Clock = std::chrono::steady_clock;
    call();  // once to warm up
    long calls = 0;
    const auto begin = Clock::now();
    double elapsed = 0;
    while (elapsed < 0.2) {
        for (int i = 0; i < 16; ++i) call();
        calls += 16;
        elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    }
    return elapsed / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    HeadlessHost host(HeadlessHost::Options{.dir = dir, .keepSoundEvents = false});
    Machine m(host);
    for (int y = 0; y < Display::kHeight; y += 3) m.drawLine(0, y, 319, 199 - y, y % 4);
    // The picture loaded is a file as the game's data files are, made by another program; the one
    // saved is the help's "temp.pic".
    DiskFiles(dir).replace("peer.pic", pictureFileBytes(m.display().memory().data(), Display::kMemorySize),
                           true);
    ImageArray screen(8011);
    m.getImage(0, 0, 319, 199, screen);
    ImageArray sprite(70);
    m.getImage(0, 0, 15, 15, sprite);
    const std::string line = "Captain, an English man o'war ahead! 123";
    int colour = 1;
    const struct {
        const char* name;
        std::function<void()> call;
    } ops[] = {
        {"clear_and_put_screen",
         [&] {
             m.clearScreen();
             m.putImage(0, 0, screen, PutMode::Pset);
         }},
        {"xor_sprite_16x16", [&] { m.putImage(100, 100, sprite, PutMode::Xor); }},
        {"print_40",
         [&] {
             m.locate(5, 1);
             m.printText(line);
         }},
        {"print_40_scrolling",
         [&] {
             m.locate(24, 1);
             m.printText(line, true);
         }},
        {"paint_screen",
         [&] {
             m.clearScreen();
             m.paintRegion(160, 100, colour, 3);
             colour = 3 - colour;
         }},
        {"save_picture", [&] { m.savePicture("temp.pic"); }},
        {"load_picture", [&] { m.loadPicture("peer.pic"); }},
    };
    for (const auto& op : ops) std::printf("%s %.9f\n", op.name, secondsPerCall(op.call));
    return 0;
}
