// Packed scores and the piece-square table.
#include <gtest/gtest.h>

#include "board/psq.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

TEST(PackedScore, PartsSurvivePackingAndArithmetic) {
  // The endgame part stops at -32767: below it no middlegame part fits.
  const int values[] = {-32767, -20000, -249, -2, -1, 0, 1, 3, 7, 248, 20000, 32767};
  for (int mg : values)
    for (int eg : values) {
      Score s = packScore(mg, eg);
      EXPECT_EQ(middlegamePart(s), mg) << mg << "," << eg;
      EXPECT_EQ(endgamePart(s), eg) << mg << "," << eg;
      // -32768 fits the middlegame part alone, so it is tried here and not in the table that
      // serves both parts.
      EXPECT_EQ(middlegamePart(packScore(-32768, eg)), -32768);
      EXPECT_EQ(endgamePart(packScore(-32768, eg)), eg);
      // Keeps the sums and doubles below inside 16 bits: two values under 16000 add up to less
      // than 32000.
      if (std::abs(mg) < 16000 && std::abs(eg) < 16000) {
        Score sum = s + packScore(-eg, mg);
        // With mg -2 and eg 3 the parts become -2 - 3 = -5 and 3 - 2 = 1; the negative lower part
        // must not disturb the upper one.
        EXPECT_EQ(middlegamePart(sum), mg - eg);
        EXPECT_EQ(endgamePart(sum), eg + mg);
        EXPECT_EQ(endgamePart(s * 2), 2 * eg);
        EXPECT_EQ(middlegamePart(-s), -mg);
        EXPECT_EQ(endgamePart(-s), -eg);
        EXPECT_EQ(endgamePart(s + 5), eg);  // a plain integer changes the middlegame part only
        EXPECT_EQ(middlegamePart(s + 5), mg + 5);
      }
    }
  // 65537 is 65536 + 1: the endgame part is scaled by 65536 and the middlegame part is added to
  // it.
  EXPECT_EQ(packScore(7, 7), 7 * 65537);
}

TEST(PieceSquareScores, EdgeCases) {
  struct Case {
    Piece piece;
    const char* square;
    int mg, eg;
  };
  const Case cases[] = {
      {WhitePawn, "e2", 191, 246},   {BlackPawn, "e7", -191, -246},
      {WhiteKnight, "g1", 657, 750}, {WhiteKing, "g1", 344, 76},
      {BlackKing, "g8", -344, -76},  {WhiteQueen, "d8", 2513, 2620},
      {WhitePawn, "a1", 188, 248},   {WhiteRook, "h7", 1285 - 12, 1371},
  };
  for (const Case& c : cases) {
    Score s = PieceSquareScores[c.piece][sq(c.square)];
    EXPECT_EQ(middlegamePart(s), c.mg) << c.piece << " on " << c.square;
    EXPECT_EQ(endgamePart(s), c.eg) << c.piece << " on " << c.square;
  }
  // The loop below uses pt for one colour and pt + 8 for the other; these four codes fall outside
  // both ranges.
  for (Piece p : {0, 7, 8, 15})
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(PieceSquareScores[p][s], 0);
  for (PieceType pt = Pawn; pt <= King; ++pt) {
    EXPECT_EQ(PieceValues[Middlegame][pt + 8], PieceValues[Middlegame][pt]);
    EXPECT_EQ(PieceValues[Endgame][pt + 8], PieceValues[Endgame][pt]);
    for (Square s = 0; s < 64; ++s) {
      // XOR with 56 flips the rank bits and keeps the file, so square 12 pairs with 52. The sign
      // changes because Black's scores are stored negated.
      EXPECT_EQ(PieceSquareScores[pt + 8][s ^ 56], -PieceSquareScores[pt][s]);
      EXPECT_EQ(PieceSquareScores[pt][s ^ 7], PieceSquareScores[pt][s]);  // left-right symmetric
    }
  }
}

TEST(PieceSquareScores, SidesCancelInTheStartPosition) {
  Game game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(game.pos.pieceSquareScore(), packScore(0, 0));
  // Material is counted per side and is positive for both, so here the two figures match instead
  // of cancelling.
  EXPECT_EQ(game.pos.nonPawnMaterial(White), 8241);
  EXPECT_EQ(game.pos.nonPawnMaterial(Black), 8241);
}

}  // namespace
}  // namespace brinewolf::test
