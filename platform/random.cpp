#include "platform/random.h"

namespace bm {

void Random::randomize(int16_t n) {
    state_ = ((static_cast<uint32_t>(static_cast<uint16_t>(n)) << 8) | (state_ & 0xFFu)) & 0xFFFFFFu;
}

float Random::rnd() {
    state_ = (state_ * 214013u + 1744579u) & 0xFFFFFFu;
    // A 24-bit state divided by 2^24 is exact in single precision.
    return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace bm
