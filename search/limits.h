// What steers a running search: the limits of one "go", the two stop flags,
// the time budget, the draw values and the easy-move tracker.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/types.h"

namespace brinewolf {

struct SearchLimits {
  std::vector<Move> searchMoves;
  int32_t time[2] = {0, 0};
  int32_t inc[2] = {0, 0};
  int32_t nodesPerMs = 0;
  int32_t movesToGo = 0;
  int32_t depth = 0;
  int32_t moveTime = 0;
  int32_t mate = 0;
  int32_t infinite = 0;
  // Cleared by "ponderhit" while the threads read it.
  std::atomic<int32_t> ponder{0};
  uint64_t nodes = 0;
  int64_t startTime = 0;

  SearchLimits() = default;
  SearchLimits(const SearchLimits& other) { *this = other; }
  SearchLimits& operator=(const SearchLimits& other);

  // No move time, depth, mate, infinite or node limit: the clock decides.
  bool timeManaged() const { return !(moveTime | depth | mate | infinite) && !nodes; }
  bool isPondering() const { return ponder.load(std::memory_order_relaxed) != 0; }
};

struct SearchSignals {
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> stopAfterPonderHit{false};
};

struct TimeManager {
  int64_t nodeBudget = 0;
  int64_t startTime = 0;
  int32_t optimumTime = 0;
  int32_t maximumTime = 0;

  void init(SearchLimits& limits, Color us, int ply);
  // Milliseconds since the start of the search, or the nodes of all threads
  // in "nodestime" mode: the measure that the limits and time decisions use.
  int32_t elapsed() const;
  // Milliseconds since the start of the search in every mode: what the
  // reports show as "time" and divide the nodes by for "nps".
  int32_t elapsedMilliseconds() const;
};

struct EasyMoveTracker {
  int32_t stableCount = 0;
  Key expectedKey = 0;
  Move pv[3] = {0, 0, 0};

  void clear() { *this = EasyMoveTracker(); }
};

extern SearchLimits searchLimits;
extern SearchSignals searchSignals;
extern TimeManager timeManager;
extern Value drawValues[2];
extern EasyMoveTracker easyMoveTracker;

// The monotonic clock in milliseconds.
int64_t nowMilliseconds();

// Stops the search when its time, move time or node limit is reached; run by
// any thread every 4096 of its nodes.
void checkLimits();

// Raises the stop signal and wakes a main search thread that waits for it.
void requestStop();

}  // namespace brinewolf
