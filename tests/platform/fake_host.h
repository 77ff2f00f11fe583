// A host for the platform's own tests: the null host keeping a log of sound events and the lines
// reported for the player.
#pragma once

#include <string>
#include <vector>

#include "platform/null_host.h"

namespace bm::test {

class FakeHost : public NullHost {
  public:
    void sound(const SoundEvent& event) override { events.push_back(event); }
    void report(const std::string& line) override { reports.push_back(line); }

    std::vector<SoundEvent> events;
    std::vector<std::string> reports;
};

}  // namespace bm::test
