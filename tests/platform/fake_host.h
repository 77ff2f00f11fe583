// A host for the platform's own tests: a clock that waits move on, a log of sound events, files
// in memory and the lines reported for the player.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/memory_files.h"

namespace bm::test {

class FakeHost : public Host {
  public:
    void attachKeys(KeySink*) override {}
    Nanos now() override { return clock; }
    void waitUntil(Nanos deadline) override { clock = std::max(clock, deadline); }
    void onPoll() override {}
    void idle() override {}
    void present(const FrameView&) override {}
    void sound(const SoundEvent& event) override { events.push_back(event); }
    FileStore& files() override { return store; }
    void report(const std::string& line) override { reports.push_back(line); }
    std::string timeOfDay() override { return "00:00:00"; }
    uint8_t machineModel() const override { return 0xFF; }

    Nanos clock = 0;
    std::vector<SoundEvent> events;
    MemoryFileStore store;
    std::vector<std::string> reports;
};

}  // namespace bm::test
