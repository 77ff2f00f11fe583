// A host for the platform's own tests: a clock that waits move on, a log of sound events and
// files in one directory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace bm::test {

class DirectoryMap : public FileMap {
  public:
    // Reads look in `writeDir` first, then in `readDir` (when given); writes go to `writeDir`.
    explicit DirectoryMap(std::filesystem::path writeDir, std::filesystem::path readDir = {})
        : writeDir_(std::move(writeDir)), readDir_(std::move(readDir)) {}
    std::optional<std::filesystem::path> findForRead(const std::string& name) const override {
        for (const auto& dir : {writeDir_, readDir_})
            if (!dir.empty() && std::filesystem::is_regular_file(dir / name)) return dir / name;
        return std::nullopt;
    }
    std::filesystem::path pathForWrite(const std::string& name) const override { return writeDir_ / name; }

  private:
    std::filesystem::path writeDir_, readDir_;
};

class FakeHost : public Host {
  public:
    void attachKeys(KeySink*) override {}
    Nanos now() override { return clock; }
    void waitUntil(Nanos deadline) override { clock = std::max(clock, deadline); }
    void onPoll() override {}
    void idle() override {}
    void present(const FrameView&) override {}
    void sound(const SoundEvent& event) override { events.push_back(event); }
    const FileMap& files() const override { return map; }
    std::string timeOfDay() override { return "00:00:00"; }
    uint8_t machineModel() const override { return 0xFF; }

    Nanos clock = 0;
    std::vector<SoundEvent> events;
    DirectoryMap map{"."};
};

// A fresh empty directory under the system's temporary directory, removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

std::vector<uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace bm::test
