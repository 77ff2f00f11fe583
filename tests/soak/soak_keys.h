// The keys of a soak game. Guided keys read the screen and answer what it asks (a letter of the
// question, a quantity or a name at a line input, steering on the chart, aim and fire in battle),
// with a wrong key now and then; once the game has had its share of keys they steer it to its end
// (Esc on the chart, leave the port, flee). Blind keys are game-shaped keys that read nothing.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/display.h"

namespace bm::soak {

class SoakKeys {
  public:
    SoakKeys(uint64_t seed, bool guided) : random_(seed), guided_(guided) {}

    // The next keys as a key script, for the screen as it stands (guided: one key, or a whole
    // line and Enter at a line input); `windDown`: bring the game to its end.
    std::string next(const Display& display, bool windDown);
    // The name last typed where the game asked for the record holder's name.
    const std::string& recordName() const { return recordName_; }

  private:
    std::mt19937_64 random_;
    bool guided_;
    std::string recordName_;
    char runKey_ = 0;  // a run of steering on the chart, and its keys still to come
    int runLeft_ = 0;

    uint32_t draw(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
    char pick(std::string_view from) { return from[draw(static_cast<uint32_t>(from.size()))]; }
    bool chance(uint32_t percent) { return draw(100) < percent; }

    std::string blind();
    std::string quantity();
    std::string name();
    std::string answer(const std::string& screen, bool windDown);
};

}  // namespace bm::soak
