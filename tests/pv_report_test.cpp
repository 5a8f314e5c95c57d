// The lines of a search report, built from a thread's root moves as a stop
// can leave them: each line claims only a score that a search found.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "search/limits.h"
#include "search/search.h"
#include "tests/search_fixture.h"
#include "uci/notation.h"
#include "uci/options.h"

namespace brinewolf::test {
namespace {

class PvReport : public SearchNodeTest {
 protected:
  void SetUp() override {
    globalOptions.at("MultiPV").currentText = "2";
    timeManager.startTime = nowMilliseconds();  // a report of a search just begun
    ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false,
                               &states.back(), thread.get()));
  }
  void TearDown() override {
    globalOptions.at("MultiPV").currentText = globalOptions.at("MultiPV").defaultText;
  }
};

// Each printed line as "depth D multipv M score S" and its bound word.
std::vector<std::string> summary(const std::string& report) {
  static const std::regex line(
      "info depth ([0-9]+) seldepth [0-9]+ (multipv [0-9]+ score [a-z]+ -?[0-9]+( [a-z]+bound)?)"
      " nodes .*");
  std::vector<std::string> lines;
  std::smatch m;
  std::istringstream text(report);
  for (std::string l; std::getline(text, l);) {
    EXPECT_TRUE(std::regex_match(l, m, line)) << l;
    lines.push_back("depth " + m[1].str() + " " + m[2].str());
  }
  return lines;
}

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
  const std::vector<Case> cases = {
      {"stop before the first move of depth 1 has a score", 1, 0, {None, None, 0},
       {None, None, 0}, None, InfiniteValue, {}},
      {"stop during the second line of depth 1", 1, 1, {20, None, 1}, {None, None, 0}, None,
       InfiniteValue, {"depth 1 multipv 1 score " + cp20}},
      {"second line failed low behind the first, then cut short", 10, 1, {50, 20, 10},
       {None, -35, 9}, 0, 100, {"depth 10 multipv 1 score " + cp50, "depth 9 multipv 2 score " + cp35}},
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
    EXPECT_EQ(summary(formatPvInfo(pos, c.depth, c.alpha, c.beta)), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace brinewolf::test
