// The developers' debug counters print on the error stream only once used.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/engine_setup.h"
#include "uci/debug.h"

namespace brinewolf::test {
namespace {

std::string printedCounters() {
  CaptureOutput captured(std::cerr);
  debugPrintCounters();
  return captured.str();
}

// The counters are process-wide and never reset, so one test walks through them.
TEST(DebugCounters, SilentUntilUsedThenRateAndMean) {
  EXPECT_EQ(printedCounters(), "");

  debugCountHit(true);
  debugCountHit(false);
  debugCountHitIf(true, false);
  debugCountHitIf(false, true);  // not counted
  EXPECT_EQ(printedCounters(), "Total 3 Hits 1 hit rate (%) 33\n");

  debugAddSample(1);
  debugAddSample(2);
  EXPECT_EQ(printedCounters(), "Total 3 Hits 1 hit rate (%) 33\nTotal 2 Mean 1.5\n");
}

}  // namespace
}  // namespace brinewolf::test
