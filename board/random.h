// xorshift64star pseudo-random generator: deterministic for a given seed.
#pragma once

#include <cstdint>

namespace brinewolf {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed) : state(seed) {}
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }

 private:
  uint64_t state;
};

}  // namespace brinewolf
