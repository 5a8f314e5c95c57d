// Debug counters for developers, and the cache prefetch hint.
#pragma once

#include <cstdint>

namespace brinewolf {

void debugCountHit(bool flag);
void debugCountHitIf(bool condition, bool flag);
void debugAddSample(int32_t value);
void debugPrintCounters();

inline void prefetchHint(const void* address) { __builtin_prefetch(address, 0, 3); }

}  // namespace brinewolf
