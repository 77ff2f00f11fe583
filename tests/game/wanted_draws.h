// Reaching a wanted course of play: finds a state of the random generator whose next draws meet a
// condition, so that a test sets the state (m.random().setState) instead of hunting for a long
// key script. The draws come from the platform's generator itself.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "platform/random.h"

namespace bm::test {

// The draws that follow a generator state, computed when first asked for.
class Draws {
  public:
    explicit Draws(uint32_t state) { random_.setState(state); }
    // The (i + 1)-th draw after the state.
    float operator[](size_t i) const {
        if (i >= cache_.size()) throw std::out_of_range("Draws: too far ahead");
        while (count_ <= i) cache_[count_++] = random_.rnd();
        return cache_[i];
    }
    // floor(draw i x n), as the game computes it in single precision.
    int floorTimes(size_t i, int n) const {
        return static_cast<int>(std::floor((*this)[i] * static_cast<float>(n)));
    }

  private:
    mutable Random random_;
    mutable std::array<float, 160> cache_;  // filled up to count_
    mutable size_t count_ = 0;
};

// The first generator state (counting from 0) whose draws meet the condition.
inline uint32_t findState(const std::function<bool(const Draws&)>& wanted) {
    for (uint32_t state = 0; state < (1u << 24); ++state)
        if (wanted(Draws(state))) return state;
    throw std::runtime_error("findState: no generator state gives these draws");
}

// The generator state after `count` draws from `state`.
inline uint32_t stateAfter(uint32_t state, int count) {
    Random random;
    random.setState(state);
    for (int i = 0; i < count; ++i) random.rnd();
    return random.state();
}

}  // namespace bm::test
