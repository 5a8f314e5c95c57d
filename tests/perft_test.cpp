// Perft counts against published figures and an independent generator.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "board/movegen.h"
#include "board/perft.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

struct PerftCase {
  // Stays with the case because it selects the second argument of Game and gives the test its
  // name.
  std::string file;
  std::string fen;
  std::vector<uint64_t> counts;  // by depth, from 1
};

std::vector<PerftCase> readCases(const std::string& file) {
  std::vector<PerftCase> cases;
  std::ifstream in(std::string(BRINEWOLF_DATA_DIR) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // A non-empty line must contain " ;": without it find returns npos and the substr for the rest
    // throws std::out_of_range.
    PerftCase c{file, line.substr(0, line.find(" ;")), {}};
    std::istringstream rest(line.substr(line.find(" ;")));
    // Labels and counts alternate, and the label is dropped: " ;D1 20 ;D2 400" gives {20, 400}.
    // Counts must therefore start at depth 1 and skip no depth.
    for (std::string field; rest >> field;) {
      uint64_t count;
      rest >> count;
      c.counts.push_back(count);
    }
    cases.push_back(c);
  }
  return cases;
}

std::vector<PerftCase> allCases() {
  std::vector<PerftCase> all;
  for (const char* f : {"perft-published.epd", "perft-edge.epd", "perft-chess960.epd"})
    for (const PerftCase& c : readCases(f)) all.push_back(c);
  return all;
}

// Leaves counted per case in the quick run; the Release run counts every depth.
constexpr uint64_t QuickLeafLimit = BRINEWOLF_DEEP_TESTS ? UINT64_MAX : 3'000'000;

void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.fen; }

class PerftFile : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftFile, CountsMatchEveryListedDepth) {
  const PerftCase& c = GetParam();
  Game game(c.fen, c.file == "perft-chess960.epd");
  for (size_t depth = 1; depth <= c.counts.size(); ++depth) {
    // The first count over the limit ends the case, whatever follows it; a count of exactly
    // 3,000,000 still runs.
    if (c.counts[depth - 1] > QuickLeafLimit) break;
    uint64_t count = depth == 1 ? MoveList(game.pos).size() : perftCount(game.pos, depth);
    EXPECT_EQ(count, c.counts[depth - 1]) << c.fen << " depth " << depth;
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftFile, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<PerftCase>& info) {
                           // Cuts the six characters of "perft-" and the four of ".epd", so
                           // "perft-edge.epd" gives "edge". GoogleTest names allow no hyphen or
                           // dot, and the index keeps them distinct.
                           return info.param.file.substr(6, info.param.file.size() - 10) + "_" +
                                  std::to_string(info.index);
                         });

}  // namespace
}  // namespace brinewolf::test
