// The display's hot paths: the whole-screen redraw between turns, the whole-screen capture,
// picture loads, a screenful of text and a full-screen paint.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/display.h"

namespace {

// A whole-screen image as the game captures it: 640 bits wide, 200 rows, in an array of 8011
// words (the size the game dimensions; 8002 words would hold it).
bm::ImageArray wholeScreenImage() {
    bm::Display d;
    for (int y = 0; y < bm::Display::kHeight; ++y)
        for (int x = 0; x < bm::Display::kWidth; x += 7) d.setPixel(x, y, (x + y) % 4);
    bm::ImageArray image(8011);
    d.getImage(0, 0, 319, 199, image);
    return image;
}

void BM_ClearAndPutWholeScreen(benchmark::State& state) {
    bm::Display d;
    const bm::ImageArray image = wholeScreenImage();
    for (auto _ : state) {
        d.clearScreen();
        d.putImage(0, 0, image, bm::PutMode::Xor);
        benchmark::DoNotOptimize(d.memory().data());
    }
}
BENCHMARK(BM_ClearAndPutWholeScreen);

void BM_GetWholeScreen(benchmark::State& state) {
    bm::Display d;
    d.putImage(0, 0, wholeScreenImage(), bm::PutMode::Pset);
    bm::ImageArray image(8011);
    for (auto _ : state) {
        d.getImage(0, 0, 319, 199, image);
        benchmark::DoNotOptimize(image.words.data());
    }
}
BENCHMARK(BM_GetWholeScreen);

void BM_LoadMemory(benchmark::State& state) {
    bm::Display d;
    const std::vector<uint8_t> picture(bm::Display::kMemorySize, 0x1B);
    for (auto _ : state) {
        d.loadMemory(picture.data(), picture.size());
        benchmark::DoNotOptimize(d.memory().data());
    }
}
BENCHMARK(BM_LoadMemory);

// 25 rows of 40 characters, the last ones scrolling the text area.
void BM_PrintScreenfulOfText(benchmark::State& state) {
    bm::Display d;
    const std::string line = "Captain, an English man o'war ahead! 123";
    for (auto _ : state) {
        d.locate(1, 1);
        for (int row = 0; row < bm::Display::kRows; ++row) d.printText(line);
        benchmark::DoNotOptimize(d.memory().data());
    }
}
BENCHMARK(BM_PrintScreenfulOfText);

// A paint with no border on the screen spreads over all 64,000 pixels; the colours alternate so
// that each round repaints everything.
void BM_PaintWholeScreen(benchmark::State& state) {
    bm::Display d;
    int colour = 1;
    for (auto _ : state) {
        d.paintRegion(160, 100, colour, 3);
        colour = 3 - colour;
        benchmark::DoNotOptimize(d.memory().data());
    }
}
BENCHMARK(BM_PaintWholeScreen);

}  // namespace
