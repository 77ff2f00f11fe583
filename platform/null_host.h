// A host with nothing behind it: it reads no keys, shows no frame, plays no sound and reports to
// nobody; its files are kept in memory and its clock moves only when the platform waits, so a
// tune or a pause passes at once. The tests and benchmarks that run the platform start from it
// and override only what they watch or need real.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/memory_files.h"

namespace bm {

class NullHost : public Host {
  public:
    void attachKeys(KeySink* /*sink*/) override {}
    Nanos now() override { return clock; }
    void waitUntil(Nanos deadline) override { clock = std::max(clock, deadline); }
    void onPoll() override {}
    void idle() override {}
    void present(const FrameView& /*frame*/) override {}
    void sound(const SoundEvent& /*event*/) override {}
    FileStore& files() override { return store; }
    void report(const std::string& /*line*/) override {}
    std::string timeOfDay() override { return "00:00:00"; }
    uint8_t machineModel() const override { return model; }

    Nanos clock = 0;  // set freely between calls
    MemoryFileStore store;
    uint8_t model = 0xFF;  // the PC model byte; 0xFC for an AT-class machine
};

}  // namespace bm
