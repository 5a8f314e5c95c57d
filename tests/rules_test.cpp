// Static exchange and draw tests on small tables of positions.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/engine_setup.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

TEST(StaticExchange, ThresholdsOnSmallPositions) {
  struct Case {
    const char* fen;
    const char* move;
    Value threshold;
    bool expected;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0, true},  // castling
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 1, false},
      // A knight onto a square that a pawn attacks.
      {"4k3/8/8/3p4/8/8/3N4/4K3 w - - 0 1", "d2c4", 0, false},
      {"4k3/8/8/3p4/8/8/3N4/4K3 w - - 0 1", "d2c4", -753, true},
      {"4k3/8/8/3p4/8/8/3N4/4K3 w - - 0 1", "d2c4", -752, false},
      {"4k3/8/8/3p4/8/8/3N4/4K3 w - - 0 1", "d2b3", 0, true},
      // A pawn onto a square attacked by one pawn and defended by one.
      {"4k3/8/8/3p4/8/1P6/2P5/4K3 w - - 0 1", "c2c4", 0, true},
      {"4k3/8/8/3p4/8/8/2P5/4K3 w - - 0 1", "c2c4", 0, false},
      // A pawn takes a queen: never below zero.
      {"3rk3/8/8/3q4/2P5/8/8/4K3 w - - 0 1", "c4d5", 0, true},
      {"3rk3/8/8/3q4/2P5/8/8/4K3 w - - 0 1", "c4d5", 2325, true},
      {"3rk3/8/8/3q4/2P5/8/8/4K3 w - - 0 1", "c4d5", 2326, false},
      // The king recaptures only when nothing else attacks.
      {"8/8/8/4k3/4p3/8/2B5/4R1K1 w - - 0 1", "e1e4", 0, true},
      {"8/8/8/4k3/4p3/8/8/4R1K1 w - - 0 1", "e1e4", 0, false},
      // A pinned defender takes no part while its pinner stands.
      {"7k/8/5n2/8/4p3/8/1B6/4R1K1 w - - 0 1", "e1e4", 0, true},
      {"7k/8/5n2/8/4p3/8/8/4R1K1 w - - 0 1", "e1e4", 0, false},
      // A rook behind the capturer joins the exchange.
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 188, true},
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 189, false},
      {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0, false},
      // En passant wins a pawn.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 188, true},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 189, false},
      {"8/2k5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, true},
      {"8/2k5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, false},
      // A promotion counts as the pawn's move.
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 0, true},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 1, false},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 0, false},
  };
  for (const Case& c : cases) {
    Game game(c.fen);
    Move m = parseMove(game.pos, c.move);
    ASSERT_NE(m, NoMove) << c.fen << " " << c.move;
    EXPECT_EQ(game.pos.seeAtLeast(m, c.threshold), c.expected)
        << c.fen << " " << c.move << " " << c.threshold;
  }
  // The colours come from the moving piece, not from the side to move.
  Game reverse("4k3/8/8/3p4/8/8/3N4/4K3 b - - 0 1");
  EXPECT_FALSE(reverse.pos.seeAtLeast(makeMove(sq("d2"), sq("c4")), 0));
  EXPECT_TRUE(reverse.pos.seeAtLeast(makeMove(sq("d2"), sq("b3")), 0));
}

TEST(DrawTest, FiftyMovesAndRepetitions) {
  struct Case {
    const char* fen;
    const char* moves;  // "0000" passes the turn
    bool drawn;
  };
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w - - 100 80", "", true},
      {"4k3/8/8/8/8/8/8/4K2R w - - 99 80", "", false},
      {"4k3/8/8/8/8/8/8/4K2R w - - 99 80", "h1h2", true},
      {"4k3/8/8/8/8/8/P7/4K3 w - - 99 80", "a2a3", false},
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", "", false},  // mated, not drawn
      {"7k/8/5K2/8/8/8/8/6Q1 w - - 99 80", "g1g7", false},
      {"7k/8/8/8/8/8/8/K6R b - - 100 80", "", true},  // in check, but can move
      {start, "g1f3 g8f6 f3g1", false},
      {start, "g1f3 g8f6 f3g1 f6g8", true},
      {start, "g1f3 g8f6 f3g1 f6g8 g1f3", true},
      // Positions before a null move are not compared...
      {start, "g1f3 0000 f3g1 0000", false},
      // ...those after it are.
      {start, "0000 g8f6 g1f3 f6g8 f3g1", true},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1f1 e8f8 f1e1 f8e8", true},
  };
  for (const Case& c : cases) {
    Game game(c.fen);
    std::istringstream moves(c.moves);
    for (std::string text; moves >> text;) {
      if (text == "0000") {
        game.pos.makeNullMove(game.states.emplace_back());
        continue;
      }
      Move m = parseMove(game.pos, text);
      ASSERT_NE(m, NoMove) << c.fen << " " << text;
      game.pos.makeMove(m, game.states.emplace_back(), game.pos.moveGivesCheck(m));
    }
    EXPECT_EQ(game.pos.isDrawn(), c.drawn) << c.fen << " after " << c.moves;
  }
}

}  // namespace
}  // namespace brinewolf::test
