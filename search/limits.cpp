/*
 * Holds the state that steers a running search and decides when it must end. TimeManager::init
 * turns the clock into an optimum and a maximum time before the search starts. While it runs,
 * checkLimits compares the elapsed measure with the maximum, the move time and the node limit and
 * raises stopRequested; requestStop raises the same flag from outside.
 */
#include "search/limits.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "search/thread.h"
#include "uci/debug.h"
#include "uci/options.h"

namespace brinewolf {

SearchLimits searchLimits;
SearchSignals searchSignals;
TimeManager timeManager;
Value drawValues[2];
EasyMoveTracker easyMoveTracker;

// Written out because the atomic ponder member rules out a generated assignment. The copy
// constructor goes through here too, so a new field has to be added to this list or it is silently
// left uncopied.
SearchLimits& SearchLimits::operator=(const SearchLimits& other) {
  searchMoves = other.searchMoves;
  for (Color c : {White, Black}) {
    time[c] = other.time[c];
    inc[c] = other.inc[c];
  }
  nodesPerMs = other.nodesPerMs;
  movesToGo = other.movesToGo;
  depth = other.depth;
  moveTime = other.moveTime;
  mate = other.mate;
  infinite = other.infinite;
  ponder.store(other.ponder.load(std::memory_order_relaxed), std::memory_order_relaxed);
  nodes = other.nodes;
  startTime = other.startTime;
  return *this;
}

int64_t nowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// How much of the remaining time a move at this game ply deserves.
double importance(int ply) {
  // Falls as the game goes on; at ply 58.4 the power is 2^-0.183, about 0.88. The tiny addend
  // keeps the result above zero even where the power underflows.
  return std::pow(1 + std::exp((ply - 58.4) * 0.13089005235602094), -0.183) +
         2.2250738585072014e-308;
}

int32_t optionValue(const char* name) { return optionAsInt(globalOptions.at(name)); }

}  // namespace

void TimeManager::init(SearchLimits& limits, Color us, int ply) {
  const int32_t minimumTime = optionValue("Minimum Thinking Time");
  const int32_t overhead = optionValue("Move Overhead");
  const int32_t slowMover = optionValue("Slow Mover");
  const int32_t perMs = optionValue("nodestime");

  // In "nodestime" mode every time of this search is a node count. The
  // products are taken in 64 bits and kept within 32 so that a huge clock
  // cannot wrap into a negative budget.
  if (perMs) {
    // The clock fills the budget only while it is zero; later calls carry on with the count
    // already held.
    if (!nodeBudget) nodeBudget = int64_t{limits.time[us]} * perMs;
    limits.time[us] = static_cast<int32_t>(std::clamp<int64_t>(nodeBudget, INT32_MIN, INT32_MAX));
    limits.inc[us] = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{limits.inc[us]} * perMs, INT32_MIN, INT32_MAX));
    limits.nodesPerMs = perMs;
  }

  startTime = limits.startTime;
  // Starts from the whole clock, or the minimum if that is larger; the loop below can only lower
  // both values.
  optimumTime = maximumTime = std::max(minimumTime, limits.time[us]);

  // A "movestogo" below 1 names no time control ahead: the clock is for the
  // rest of the game, as without it.
  const int horizon = limits.movesToGo > 0 ? std::min(limits.movesToGo, 50) : 50;
  if (horizon > 0) {
    const double m = slowMover * 0.01 * importance(ply);
    // Tries each number h of moves that the clock may have to cover and keeps the smallest
    // results. With 60000 left, an increment of 1000 and an overhead of 30, h = 10 makes 60000 +
    // 9000 - 360 = 68640 available.
    for (int h = 1; h <= horizon; ++h) {
      // 64-bit so that huge clocks and increments cannot overflow.
      int64_t available = int64_t{limits.time[us]} + int64_t{limits.inc[us]} * (h - 1) -
                          int64_t{overhead} * (2 + std::min(h, 40));
      available = std::clamp<int64_t>(available, 0, INT32_MAX);
      double o = 0;
      // Weighs the h - 1 later moves of the same side, hence every second ply. For h = 1 the sum
      // is zero and both ratios are 1.
      for (int k = 1; k < h; ++k) o += importance(ply + 2 * k);
      const double ratio1 = m / (o + m);
      // The maximum may borrow 35% of the later moves' share, but no more than if this move
      // weighed 7.09 times as much.
      const double ratio2 = std::min((0.35 * o + m) / (m + o), 7.09 * m / (o + 7.09 * m));
      const int32_t t1 = minimumTime + static_cast<int32_t>(ratio1 * double(available));
      const int32_t t2 = minimumTime + static_cast<int32_t>(ratio2 * double(available));
      optimumTime = std::min(optimumTime, t1);
      maximumTime = std::min(maximumTime, t2);
    }
  }

  if (optionValue("Ponder"))
    optimumTime =
        static_cast<int32_t>(std::min<int64_t>(int64_t{optimumTime} + optimumTime / 4, INT32_MAX));
}

int32_t TimeManager::elapsed() const {
  if (searchLimits.nodesPerMs) return static_cast<int32_t>(threadGroup.totalNodes());
  return elapsedMilliseconds();
}

int32_t TimeManager::elapsedMilliseconds() const {
  return static_cast<int32_t>(nowMilliseconds() - startTime);
}

void checkLimits() {
  static std::atomic<int64_t> lastDebugPrintTime{nowMilliseconds()};

  const int32_t elapsed = timeManager.elapsed();
  const int64_t now = searchLimits.startTime + elapsed;
  if (now - lastDebugPrintTime.load(std::memory_order_relaxed) >= 1000) {
    lastDebugPrintTime.store(now, std::memory_order_relaxed);
    debugPrintCounters();
  }

  // The clock does not bind a pondering search; the limits take effect at the first call after the
  // flag is cleared.
  if (searchLimits.isPondering()) return;

  // Stops 9 units early, so a maximum of 5000 ends the search at 4991. A zero moveTime or nodes
  // means no such limit.
  if ((searchLimits.timeManaged() && elapsed >= timeManager.maximumTime - 9) ||
      (searchLimits.moveTime && elapsed >= searchLimits.moveTime) ||
      (searchLimits.nodes && threadGroup.totalNodes() >= searchLimits.nodes))
    searchSignals.stopRequested = true;
}

void requestStop() {
  // Raised before the wake so that the main thread finds it set when it resumes.
  searchSignals.stopRequested = true;
  threadGroup.mainThread()->wake(true);
}

}  // namespace brinewolf
