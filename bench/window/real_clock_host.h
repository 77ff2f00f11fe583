// The null host on the window's clock: a wait sleeps until its deadline, as the window's does, so
// that a tune takes its real time.
#pragma once

#include <chrono>
#include <thread>

#include "host/window/audio.h"
#include "platform/null_host.h"

namespace bm {

class RealClockHost : public NullHost {
  public:
    Nanos now() override { return hostClock(); }
    void waitUntil(Nanos deadline) override {
        const Nanos left = deadline - hostClock();
        if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    }
};

}  // namespace bm
