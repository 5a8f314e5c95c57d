/*
 * Keeps process-wide tallies of hits and sampled values that several threads may add to at once.
 * Nothing here resets them, so repeated benchmark runs add up. Relaxed order loses no count, but a
 * print made during counting may see an event without its hit.
 */
#include "uci/debug.h"

#include <atomic>
#include <iostream>

namespace brinewolf {

namespace {
std::atomic<int64_t> events{0}, hits{0}, samples{0}, sampleSum{0};
}

void debugCountHit(bool flag) {
  events.fetch_add(1, std::memory_order_relaxed);
  if (flag) hits.fetch_add(1, std::memory_order_relaxed);
}

void debugCountHitIf(bool condition, bool flag) {
  if (condition) debugCountHit(flag);
}

void debugAddSample(int32_t value) {
  samples.fetch_add(1, std::memory_order_relaxed);
  sampleSum.fetch_add(value, std::memory_order_relaxed);
}

void debugPrintCounters() {
  int64_t e = events.load(std::memory_order_relaxed), h = hits.load(std::memory_order_relaxed);
  int64_t n = samples.load(std::memory_order_relaxed);
  int64_t sum = sampleSum.load(std::memory_order_relaxed);
  // A zero total prints nothing, which also avoids dividing by it. The rate is cut to a whole
  // number: 2 hits of 3 give 66.
  if (e) std::cerr << "Total " << e << " Hits " << h << " hit rate (%) " << 100 * h / e << std::endl;
  if (n) std::cerr << "Total " << n << " Mean " << static_cast<double>(sum) / n << std::endl;
}

}  // namespace brinewolf
