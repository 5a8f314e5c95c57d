// The king-and-pawn-against-king bitbase.
#include <gtest/gtest.h>

#include "evaluation/bitbase.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

struct KpkCase {
  const char *whiteKing, *pawn, *blackKing;
  Color sideToMove;
  bool won;
};

// Squares already normalised: the pawn side is white with its pawn on files a to d.
TEST(KpkBitbase, KnownPositions) {
  const KpkCase cases[] = {
      {"c6", "c7", "a8", White, true},   // promotes at once
      {"c6", "c7", "a8", Black, true},
      {"d6", "d5", "d8", White, true},   // Ke6 Pe5 Ke8 mirrored
      {"d6", "d5", "d8", Black, true},
      {"d5", "d4", "d7", White, false},  // Ke5 Pe4 Ke7 mirrored: black keeps the opposition
      {"d5", "d4", "d7", Black, true},
      {"a6", "a5", "a8", White, false},  // rook pawn, king in the corner
      {"b6", "a7", "a8", Black, false},  // stalemate
      {"h1", "a5", "h8", White, true},   // the defender is out of reach
      {"a1", "d2", "d4", Black, false},  // the pawn falls
      // Impossible positions are never won.
      {"c5", "c4", "c6", White, false},  // kings next to each other
      {"c5", "c4", "c6", Black, false},
      {"c4", "c4", "h8", White, false},  // king on the pawn's square
      {"a1", "c4", "c4", Black, false},
      {"a1", "c6", "b7", White, false},  // black in check with white to move
  };
  for (const KpkCase& c : cases)
    EXPECT_EQ(probeKpkBitbase(sq(c.whiteKing), sq(c.pawn), sq(c.blackKing), c.sideToMove), c.won)
        << c.whiteKing << " " << c.pawn << " " << c.blackKing << " side " << c.sideToMove;
}

// Every build must solve the same table: its count of wins and a digest of
// the bits are fixed figures.
TEST(KpkBitbase, SameTableInEveryBuild) {
  int wins = 0;
  uint64_t digest = 1469598103934665603ULL;
  for (Color us = White; us <= Black; ++us)
    for (int rank = 1; rank <= 6; ++rank)
      for (int file = 0; file < 4; ++file)
        for (Square bk = 0; bk < 64; ++bk)
          for (Square wk = 0; wk < 64; ++wk) {
            bool won = probeKpkBitbase(wk, makeSquare(file, rank), bk, us);
            wins += won;
            digest = (digest ^ (won ? wk + 64 * bk + 4096 * us + 1 : 0)) * 1099511628211ULL;
          }
  EXPECT_EQ(wins, 111282);
  EXPECT_EQ(digest, 8503214182072651193ULL);
}

}  // namespace
}  // namespace brinewolf::test
