// The lines perftRoot prints: one per legal root move, in Legal order, with
// castling written in the form of the game's mode.
#include <gtest/gtest.h>


#include "board/perft.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

// Checks the text and the total of perftRoot together. runPerftRoot captures what is printed while
// the count runs and returns both, and lines builds the expected text from a move list. The cases
// cover move order and depth, castling in both modes, and positions without a legal move.
struct PerftRun {
  uint64_t total;
  std::string output;
};

PerftRun runPerftRoot(Position& pos, int depth) {
  CaptureOutput captured;
  const uint64_t total = perftRoot(pos, depth);
  return {total, captured.str()};
}

// Gives every move the same count, so it fits only depths where all root moves have equal
// subtrees.
std::string lines(const char* const moves[], int n, const char* count) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::string(moves[i]) + ": " + count + "\n";
  return text;
}

TEST(PerftRoot, PrintsEveryRootMoveInLegalOrder) {
  const char* const order[] = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                               "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                               "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
  Game game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const std::string fen = game.pos.toFen();
  // Depths below 1 act like depth 1: each root move counts once.
  for (int depth : {1, 0, -3}) {
    PerftRun run = runPerftRoot(game.pos, depth);
    EXPECT_EQ(run.total, 20u) << depth;
    EXPECT_EQ(run.output, lines(order, 20, "1")) << depth;
  }
  PerftRun two = runPerftRoot(game.pos, 2);
  EXPECT_EQ(two.total, 400u);
  EXPECT_EQ(two.output, lines(order, 20, "20"));
  PerftRun three = runPerftRoot(game.pos, 3);
  EXPECT_EQ(three.total, 8902u);
  // At depth 3 the counts differ between moves, so only the first line is compared; with its
  // newline it is 10 characters long.
  EXPECT_EQ(three.output.substr(0, 10), "a2a3: 380\n");
  // The position must be unchanged after all the runs.
  EXPECT_EQ(game.pos.toFen(), fen);
}

TEST(PerftRoot, CastlingInTheFormOfEachMode) {
  const char* const fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  Game standard(fen), chess960(fen, true);
  const std::string a = runPerftRoot(standard.pos, 1).output;
  const std::string b = runPerftRoot(chess960.pos, 1).output;
  EXPECT_NE(a.find("e1g1: 1\n"), std::string::npos);
  EXPECT_NE(a.find("e1c1: 1\n"), std::string::npos);
  // Each mode must also leave out the other's form, so that castling is not listed twice.
  EXPECT_EQ(a.find("e1h1"), std::string::npos);
  EXPECT_NE(b.find("e1h1: 1\n"), std::string::npos);
  EXPECT_NE(b.find("e1a1: 1\n"), std::string::npos);
  EXPECT_EQ(b.find("e1g1"), std::string::npos);
  // Moves other than castling read the same in both modes.
  EXPECT_EQ(a.substr(0, a.find("e1g1")), b.substr(0, b.find("e1h1")));
}

// The first position is checkmate and the second stalemate; both give a total of 0 at any tested
// depth.
TEST(PerftRoot, NoLegalMovePrintsNothing) {
  for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"})
    for (int depth : {1, 3}) {
      Game game(fen);
      PerftRun run = runPerftRoot(game.pos, depth);
      EXPECT_EQ(run.total, 0u) << fen;
      EXPECT_EQ(run.output, "") << fen;
    }
}

}  // namespace
}  // namespace brinewolf::test
