// The time budget of a search from the clock, the increment, the moves to go
// and the options that steer it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "search/limits.h"
#include "tests/engine_setup.h"
#include "uci/options.h"

namespace brinewolf::test {
namespace {

// Each case fills a SearchLimits, sets the options it needs, calls init on the global timeManager
// and reads the resulting times back. The options and the manager are shared by the whole process,
// so TearDown resets both and no case sees another's settings. The expected values build on two
// defaults: 30 ms of overhead and a 20 ms minimum.
class TimeBudget : public testing::Test {
 protected:
  static void SetUpTestSuite() { initEngineTables(); }
  void TearDown() override {
    // Just the options named here are restored; a case that sets another one must add it to this
    // list.
    for (const char* name : {"Ponder", "Move Overhead", "Minimum Thinking Time", "nodestime"})
      globalOptions.at(name).currentText = globalOptions.at(name).defaultText;
    timeManager = TimeManager();
  }
  static void set(const char* name, const std::string& value) {
    assignOptionText(globalOptions.at(name), value);
  }
};

TEST_F(TimeBudget, OneMoveToGoGetsTheClockLessThreeOverheads) {
  SearchLimits limits;
  limits.time[White] = 10000;
  limits.movesToGo = 1;
  timeManager.init(limits, White, 20);
  // With the default options this is 20 + 10000 - 90 = 9930 for both times: the single move left
  // may use nearly the whole clock.
  EXPECT_EQ(timeManager.optimumTime, 20 + 10000 - 3 * 30);
  EXPECT_EQ(timeManager.maximumTime, 20 + 10000 - 3 * 30);
}

// "movestogo" below 1 names no time control: the budget is that of a clock
// for the rest of the game, not the whole clock for this move.
TEST_F(TimeBudget, MovesToGoBelowOneCountsAsAbsent) {
  for (int32_t clock : {1000, 60000}) {
    auto budget = [clock](int32_t movesToGo) {
      SearchLimits limits;
      limits.time[White] = limits.time[Black] = clock;
      limits.movesToGo = movesToGo;
      timeManager.init(limits, White, 0);
      return std::make_pair(timeManager.optimumTime, timeManager.maximumTime);
    };
    const auto absent = budget(0);
    // Without this bound the comparisons below would also pass if every budget were the whole
    // clock.
    EXPECT_LT(absent.second, clock / 4) << clock;
    for (int32_t movesToGo : {-1, -5, INT32_MIN})
      EXPECT_EQ(budget(movesToGo), absent) << clock << " " << movesToGo;
  }
}

TEST_F(TimeBudget, ClockAtTheMinimumGivesTheMinimum) {
  for (int32_t clock : {0, 20, -5000}) {
    SearchLimits limits;
    limits.time[Black] = clock;
    // White's large clock shows that the budget follows the side passed to init.
    limits.time[White] = 100000;
    timeManager.init(limits, Black, 41);
    EXPECT_EQ(timeManager.optimumTime, 20) << clock;
    EXPECT_EQ(timeManager.maximumTime, 20) << clock;
  }
}

TEST_F(TimeBudget, PonderAddsAQuarterToTheOptimumOnly) {
  SearchLimits limits;
  limits.time[White] = 60000;
  limits.inc[White] = 1000;
  timeManager.init(limits, White, 30);
  const int32_t optimum = timeManager.optimumTime, maximum = timeManager.maximumTime;
  EXPECT_LT(optimum, maximum);
  EXPECT_LT(maximum, 60000);
  set("Ponder", "true");
  timeManager.init(limits, White, 30);
  // The quarter is an integer division: an optimum of 1001 would become 1001 + 250 = 1251.
  EXPECT_EQ(timeManager.optimumTime, optimum + optimum / 4);
  EXPECT_EQ(timeManager.maximumTime, maximum);
}

TEST_F(TimeBudget, HugeClocksDoNotWrap) {
  SearchLimits limits;
  // With both at INT32_MAX, a sum of clock and increment no longer fits in 32 bits.
  limits.time[White] = INT32_MAX;
  limits.inc[White] = INT32_MAX;
  set("Move Overhead", "5000");
  timeManager.init(limits, White, 0);
  EXPECT_GT(timeManager.optimumTime, 0);
  EXPECT_GE(timeManager.maximumTime, timeManager.optimumTime);
}

TEST_F(TimeBudget, NodestimeTurnsTheClockIntoANodeBudget) {
  set("nodestime", "100");
  SearchLimits limits;
  limits.time[White] = 5000;
  limits.inc[White] = 50;
  limits.movesToGo = 1;
  timeManager.init(limits, White, 0);
  EXPECT_EQ(timeManager.nodeBudget, 500000);
  // init converts the caller's limits in place: 5000 ms at 100 nodes per ms become 500000 nodes,
  // and the 50 ms increment becomes 5000.
  EXPECT_EQ(limits.time[White], 500000);
  EXPECT_EQ(limits.inc[White], 5000);
  EXPECT_EQ(limits.nodesPerMs, 100);
  EXPECT_EQ(timeManager.optimumTime, 20 + 500000 - 3 * 30);

  // A budget left over is used in place of the clock.
  timeManager.nodeBudget = 1234;
  SearchLimits next;
  next.time[White] = 5000;
  timeManager.init(next, White, 2);
  EXPECT_EQ(next.time[White], 1234);
}

}  // namespace
}  // namespace brinewolf::test
