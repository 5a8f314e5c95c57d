// The lines of a search report, built from a thread's root moves as a stop
// can leave them: each line claims only a score that a search found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/limits.h"
#include "search/search.h"
#include "tests/search_fixture.h"
#include "tests/uci_replies.h"
#include "uci/notation.h"
#include "uci/options.h"
#include "uci/uci.h"

namespace brinewolf::test {
namespace {

class PvReport : public SearchNodeTest {
 protected:
  void SetUp() override {
    assignOptionText(globalOptions.at("MultiPV"), "2");
    timeManager.startTime = nowMilliseconds();  // a report of a search just begun
    ASSERT_TRUE(pos.setFromFen(StartFen, false, &states.back(), thread.get()));
  }
  void TearDown() override {
    UciOption& multiPv = globalOptions.at("MultiPV");
    assignOptionText(multiPv, multiPv.defaultText);
  }
};

TEST_F(PvReport, LineShowsTheScoreOfTheDepthThatFoundIt) {
  constexpr Value None = -InfiniteValue;
  struct Candidate {
    Value score, previousScore;
    Depth scoreDepth;
  };
  struct Case {
    const char* what;
    Depth depth;
    uint64_t multiPvIndex;
    Candidate first, second;
    Value alpha, beta;
    std::vector<std::string> expected;
  };
  const std::string cp20 = formatScore(20), cp35 = formatScore(-35), cp50 = formatScore(50);
  // Each case: what it shows; depth, index of the line being searched; the two
  // lines (score, previous score, depth of the score); window; lines printed.
  const std::vector<Case> cases = {
      {"stop before the first move of depth 1 has a score", 1, 0, {None, None, 0},
       {None, None, 0}, None, InfiniteValue, {}},
      {"stop during the second line of depth 1", 1, 1, {20, None, 1}, {None, None, 0}, None,
       InfiniteValue, {"depth 1 multipv 1 score " + cp20}},
      {"second line failed low behind the first, then cut short", 10, 1, {50, 20, 10},
       {None, -35, 9}, 0, 100,
       {"depth 10 multipv 1 score " + cp50, "depth 9 multipv 2 score " + cp35}},
      {"first line not searched yet at this depth", 10, 0, {20, 20, 9}, {None, -35, 9}, 30, 40,
       {"depth 9 multipv 1 score " + cp20, "depth 9 multipv 2 score " + cp35}},
      {"first line fails high; second has no score at either depth", 10, 0, {50, 20, 10},
       {None, None, 0}, 30, 40, {"depth 10 multipv 1 score " + cp50 + " lowerbound"}},
      {"both lines of this depth found", 10, 2, {50, 20, 10}, {-35, None, 10}, None,
       InfiniteValue, {"depth 10 multipv 1 score " + cp50, "depth 10 multipv 2 score " + cp35}},
  };
  for (const Case& c : cases) {
    thread->rootMoves.clear();
    for (const auto& [move, candidate] :
         {std::pair{parseMove(pos, "e2e4"), c.first}, {parseMove(pos, "d2d4"), c.second}}) {
      RootCandidate& rc = thread->rootMoves.emplace_back(move);
      rc.score = candidate.score;
      rc.previousScore = candidate.previousScore;
      rc.scoreDepth = candidate.scoreDepth;
    }
    thread->multiPvIndex = c.multiPvIndex;
    const std::string report = formatPvInfo(pos, c.depth, c.alpha, c.beta);
    EXPECT_EQ(reportedScores(report), c.expected) << c.what << "\n" << report;
  }
}

}  // namespace
}  // namespace brinewolf::test
