// Text forms of squares, moves and scores.
#include "uci/notation.h"

#include <gtest/gtest.h>

#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

// Checks how squares, moves and scores turn into text and how move text is read back. Squares
// count from a1 along each rank, so e4 is 3 * 8 + 4 = 28. A castling move stores the king's square
// and the rook's square, and the chess960 flag decides whether that pair or the king's target is
// written. Formatting needs only the move and the flag, while parsing also needs a position, so
// each parse case sets up its own game.
TEST(Notation, SquaresAndMoves) {
  EXPECT_EQ(formatSquare(0), "a1");
  EXPECT_EQ(formatSquare(7), "h1");
  EXPECT_EQ(formatSquare(56), "a8");
  EXPECT_EQ(formatSquare(63), "h8");
  EXPECT_EQ(formatSquare(28), "e4");

  struct Case {
    Move move;
    bool chess960;
    const char* text;
  };
  // With the flag off, castling shows the king's target on file g or c, chosen by the side the
  // rook stands on: f1 with a rook on g1 gives "f1g1", b1 with a rook on a1 gives "b1c1". With the
  // flag on, the stored pair is written as it is.
  const Case cases[] = {
      {NoMove, false, "(none)"},
      {NullMove, false, "0000"},
      {NullMove, true, "0000"},
      {makeMove(sq("e2"), sq("e4")), false, "e2e4"},
      {makeSpecialMove(EnPassantMove, sq("e5"), sq("d6")), false, "e5d6"},
      {makeSpecialMove(PromotionMove, sq("e7"), sq("e8"), Queen), false, "e7e8q"},
      {makeSpecialMove(PromotionMove, sq("b2"), sq("a1"), Knight), false, "b2a1n"},
      {makeSpecialMove(PromotionMove, sq("e7"), sq("f8"), Bishop), true, "e7f8b"},
      {makeSpecialMove(PromotionMove, sq("e7"), sq("e8"), Rook), false, "e7e8r"},
      {makeSpecialMove(CastlingMove, sq("e1"), sq("h1")), false, "e1g1"},
      {makeSpecialMove(CastlingMove, sq("e1"), sq("a1")), false, "e1c1"},
      {makeSpecialMove(CastlingMove, sq("e8"), sq("h8")), false, "e8g8"},
      {makeSpecialMove(CastlingMove, sq("e8"), sq("a8")), false, "e8c8"},
      {makeSpecialMove(CastlingMove, sq("e1"), sq("h1")), true, "e1h1"},
      {makeSpecialMove(CastlingMove, sq("b8"), sq("a8")), true, "b8a8"},
      {makeSpecialMove(CastlingMove, sq("f1"), sq("g1")), false, "f1g1"},
      {makeSpecialMove(CastlingMove, sq("b1"), sq("a1")), false, "b1c1"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatMove(c.move, c.chess960), c.text) << c.move;
}

TEST(Notation, ParseMoveAcceptsOnlyTheWrittenForm) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* text;
    Move expected;
  };
  const char* castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const char* promote = "3n2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
  // The castling form of the other mode gives NoMove, as does a king step of two ranks. Squares
  // must be lower case, but the promotion letter may be either case. A promotion without its
  // letter, or with king or pawn as the piece, gives NoMove too.
  const Case cases[] = {
      {castle, false, "e1g1", makeSpecialMove(CastlingMove, sq("e1"), sq("h1"))},
      {castle, false, "e1c1", makeSpecialMove(CastlingMove, sq("e1"), sq("a1"))},
      {castle, false, "e1h1", NoMove},
      {castle, true, "e1h1", makeSpecialMove(CastlingMove, sq("e1"), sq("h1"))},
      {castle, true, "e1g1", NoMove},
      {castle, true, "e1a1", makeSpecialMove(CastlingMove, sq("e1"), sq("a1"))},
      {castle, false, "a1a8", makeMove(sq("a1"), sq("a8"))},
      {castle, false, "A1A8", NoMove},
      {castle, false, "a1a8 ", NoMove},
      {castle, false, "a1a", NoMove},
      {castle, false, "", NoMove},
      {castle, false, "a1a9", NoMove},
      {castle, false, "e1e3", NoMove},
      {castle, false, "0000", NoMove},
      {castle, false, "(none)", NoMove},
      {promote, false, "e7e8q", makeSpecialMove(PromotionMove, sq("e7"), sq("e8"), Queen)},
      {promote, false, "e7e8Q", makeSpecialMove(PromotionMove, sq("e7"), sq("e8"), Queen)},
      {promote, false, "e7e8N", makeSpecialMove(PromotionMove, sq("e7"), sq("e8"), Knight)},
      {promote, false, "e7d8r", makeSpecialMove(PromotionMove, sq("e7"), sq("d8"), Rook)},
      {promote, false, "e7e8", NoMove},
      {promote, false, "e7e8k", NoMove},
      {promote, false, "e7e8p", NoMove},
      {promote, false, "e7e8qq", NoMove},
      {promote, false, "E7e8q", NoMove},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6",
       makeSpecialMove(EnPassantMove, sq("e5"), sq("d6"))},
  };
  for (const Case& c : cases) {
    Game game(c.fen, c.chess960);
    EXPECT_EQ(parseMove(game.pos, c.text), c.expected) << c.fen << " " << c.text;
  }
}

TEST(Notation, Scores) {
  struct Case {
    Value value;
    const char* text;
  };
  // Centipawns are value * 100 / 248, cut toward zero: 247 gives 99 and -1 gives 0. From 31872 up,
  // the distance to 32000 is counted in plies and halved, rounding up for the winning side: 31997
  // is 3 plies, so mate 2. The losing side rounds toward zero, so -31999 gives mate 0.
  const Case cases[] = {
      {0, "cp 0"},        {248, "cp 100"},      {-248, "cp -100"},   {-1, "cp 0"},
      {247, "cp 99"},     {-247, "cp -99"},     {31871, "cp 12851"}, {-31871, "cp -12851"},
      {31872, "mate 64"}, {-31872, "mate -64"}, {31999, "mate 1"},   {31998, "mate 1"},
      {31997, "mate 2"},  {-31998, "mate -1"},  {-31999, "mate 0"},  {-32000, "mate 0"},
      {32000, "mate 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatScore(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace brinewolf::test
