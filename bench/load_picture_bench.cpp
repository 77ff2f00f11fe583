// Loading a whole-screen picture file into the screen memory, as the chart and battle redraws do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "host/disk_files.h"
#include "host/headless_host.h"
#include "platform/files.h"
#include "platform/machine.h"

namespace {

void BM_LoadPicture(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("brinemark-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> screen(bm::Display::kMemorySize);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 37);
    bm::DiskFiles files(dir);
    files.replace("map.pic", bm::pictureFileBytes(screen.data(), screen.size()), true);

    bm::HeadlessHost host({dir});
    bm::Machine m(host);
    for (auto _ : state) {
        m.loadPicture("map.pic");
        benchmark::DoNotOptimize(m.display().memory().data());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
