// Loading a whole-screen picture file into the screen memory, as the chart and battle redraws do;
// saving the screen as the help library does at every F1; writing the record into its file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "host/disk/disk_files.h"
#include "host/headless/headless_host.h"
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

// The help's "temp.pic": replaced safely but not flushed to the disk.
void BM_SavePicture(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("brinemark-bench-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    bm::HeadlessHost host({dir});
    bm::Machine m(host);
    for (auto _ : state) m.savePicture("temp.pic");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SavePicture)->Unit(benchmark::kMicrosecond);

// Record 2 written into a record file of the given size: the new file is made beside the old one,
// flushed and renamed over it; the old bytes are copied by the system, not through the program.
void BM_PutRecord(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("brinemark-bench-record-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    bm::DiskFiles files(dir);
    files.replace("rec.dat", std::vector<uint8_t>(static_cast<size_t>(state.range(0)), 1), true);
    bm::RandomFile file(files, "rec.dat");
    file.defineFields({2, 25});
    file.lset(1, "Tom");
    for (auto _ : state) file.putRecord(2);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PutRecord)->Arg(256)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
