// Making moves: what each kind of move leaves on the board and in the record.
#include <gtest/gtest.h>

#include "tests/engine_setup.h"
#include "uci/notation.h"

namespace brinewolf::test {
namespace {

// Plays one move from each FEN, compares the board, the captured piece and the hash key with the
// expected ones, then takes the move back and demands the starting FEN and key again. The
// reference key comes from a position set up afresh from the expected FEN, so a key updated by the
// move has to agree with one computed from scratch.
TEST(MakeMove, EachKindLeavesTheExpectedPosition) {
  struct Case {
    const char* fen;
    const char* move;
    const char* after;
    // For en passant this is the pawn that was passed, although the target square itself was
    // empty: d4e3 expects WhitePawn.
    Piece captured;
  };
  const Case cases[] = {
      // No black pawn can take on e3, so no en-passant square.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", NoPiece},
      {"rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4",
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NoPiece},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "d4e3",
       "rnbqkbnr/ppp1pppp/8/8/8/4p3/PPPP1PPP/RNBQKBNR w KQkq - 0 2", WhitePawn},
      {"r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 3 9", "b7a8n", "N3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 9",
       BlackRook},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "h1h8", "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 9",
       BlackRook},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 9", "a1a5", "r3k2r/8/8/R7/8/8/8/4K2R b Kkq - 4 9",
       NoPiece},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 9", "e8d8", "r2k3r/8/8/8/8/8/8/R3K2R w KQ - 4 10",
       NoPiece},
      {"4k3/8/8/8/8/8/6p1/4K2R b K - 0 1", "g2h1q", "4k3/8/8/8/8/8/8/4K2q w - - 0 2", WhiteRook},
  };
  for (const Case& c : cases) {
    Game game(c.fen);
    const Key key = game.pos.key();
    Move m = parseMove(game.pos, c.move);
    ASSERT_NE(m, NoMove) << c.fen << " " << c.move;
    // The check test is an argument, so it runs while the board is still unchanged. The position
    // refers to the new record until the move is taken back, so the list in game has to keep it
    // alive.
    game.pos.makeMove(m, game.states.emplace_back(), game.pos.moveGivesCheck(m));
    EXPECT_EQ(game.pos.toFen(), c.after) << c.fen << " " << c.move;
    EXPECT_EQ(game.pos.capturedPiece(), c.captured) << c.fen << " " << c.move;
    EXPECT_EQ(game.pos.key(), Game(c.after).pos.key()) << c.fen << " " << c.move;
    game.pos.unmakeMove(m);
    EXPECT_EQ(game.pos.toFen(), c.fen);
    EXPECT_EQ(game.pos.key(), key);
  }
}

TEST(MakeMove, PromotionChangesMaterialAndPawnKeys) {
  Game game("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  Move m = parseMove(game.pos, "b7b8r");
  game.pos.makeMove(m, game.states.emplace_back(), game.pos.moveGivesCheck(m));
  Game same("1R2k3/8/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_EQ(game.pos.materialKey(), same.pos.materialKey());
  // The pawn on b7 was the only one, and a board without pawns has pawn key 0.
  EXPECT_EQ(game.pos.pawnKey(), 0u);
  EXPECT_EQ(game.pos.nonPawnMaterial(White), 1285);
  // The new rook on b8 attacks the king on e8 through the empty squares c8 and d8.
  EXPECT_TRUE(game.pos.checkers());
}

// A piece taken back by unmaking is appended to its list, which fixes the
// order in which its moves are generated afterwards.
TEST(MakeMove, CapturedPieceReturnsAtTheEndOfItsList) {
  Game game("4k3/8/8/2n5/8/8/8/2R1K1n1 w - - 0 1");
  ASSERT_EQ(game.pos.squaresOf(BlackKnight)[0], sq("c5"));
  ASSERT_EQ(game.pos.squaresOf(BlackKnight)[1], sq("g1"));
  Move m = parseMove(game.pos, "c1c5");
  game.pos.makeMove(m, game.states.emplace_back(), game.pos.moveGivesCheck(m));
  // c5 stood in slot 0, so g1, the last entry, fills the gap and NoSquare closes the shortened
  // list.
  EXPECT_EQ(game.pos.squaresOf(BlackKnight)[0], sq("g1"));
  EXPECT_EQ(game.pos.squaresOf(BlackKnight)[1], NoSquare);
  game.pos.unmakeMove(m);
  EXPECT_EQ(game.pos.squaresOf(BlackKnight)[0], sq("g1"));
  EXPECT_EQ(game.pos.squaresOf(BlackKnight)[1], sq("c5"));
  EXPECT_EQ(game.pos.squaresOf(BlackKnight)[2], NoSquare);
}

TEST(MakeMove, NullMovePassesTheTurnAndDropsEnPassant) {
  Game game("4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 30");
  const Key key = game.pos.key();
  const int ply = game.pos.gamePly();
  game.pos.makeNullMove(game.states.emplace_back());
  EXPECT_EQ(game.pos.side(), Black);
  EXPECT_EQ(game.pos.enPassantSquare(), NoSquare);
  // Passing advances the halfmove clock, here from 7 to 8, but does not count as a game ply.
  EXPECT_EQ(game.pos.gamePly(), ply);
  EXPECT_EQ(game.pos.halfmoveClock(), 8);
  EXPECT_EQ(game.pos.state()->pliesSinceNull, 0);
  // The same pawns with Black to move and no en-passant square: nothing of d6 may remain in the
  // key.
  EXPECT_EQ(game.pos.key(), Game("4k3/8/8/3pP3/8/8/8/4K3 b - - 8 30").pos.key());
  game.pos.unmakeNullMove();
  EXPECT_EQ(game.pos.key(), key);
  EXPECT_EQ(game.pos.side(), White);
  EXPECT_EQ(game.pos.enPassantSquare(), sq("d6"));
}

}  // namespace
}  // namespace brinewolf::test
