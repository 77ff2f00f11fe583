// The random-number generator of the old machine: a 24-bit linear congruential state.
#pragma once

#include <cstdint>

namespace bm {

class Random {
  public:
    static constexpr uint32_t kInitialState = 5;

    // n replaces the upper 16 bits of the 24-bit state; the low 8 bits stay.
    void randomize(int16_t n);
    // state = (state x 214013 + 1744579) mod 2^24; returns state / 2^24, in [0, 1).
    float rnd();

    uint32_t state() const { return state_; }
    void setState(uint32_t state) { state_ = state & 0xFFFFFFu; }

  private:
    uint32_t state_ = kInitialState;
};

}  // namespace bm
