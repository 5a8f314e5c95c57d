// The square, line and attack tables against plain geometry, and the slider
// lookups of this build's attack index against ray walks.
#include "board/bitboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/random.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

// Each name is a file letter and a rank digit, so "c2" becomes file 2, rank 1. Order and repeats
// make no difference because the bits are joined by OR, and an empty list gives 0. The names are
// not checked, so they must lie within a1 to h8.
Bitboard bb(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* n : names) b |= SquareMask[makeSquare(n[0] - 'a', n[1] - '1')];
  return b;
}

// Steps are taken in file and rank separately and tested here before makeSquare, because a file of
// -1 or 8 names no square.
bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Each pair is a file step followed by a rank step.
constexpr int RookDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopDirections[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Attacks of a slider found by stepping along its four rays.
Bitboard rayWalk(const int (&directions)[4][2], Square s, Bitboard occupancy) {
  Bitboard attacks = 0;
  for (const auto& d : directions)
    for (int f = fileOf(s) + d[0], r = rankOf(s) + d[1]; onBoard(f, r); f += d[0], r += d[1]) {
      attacks |= SquareMask[makeSquare(f, r)];
      // The square is added before this test, so the first piece met counts as attacked whatever
      // its colour. A rook on a1 with a piece on a4 gets a2, a3 and a4 on that file.
      if (occupancy & SquareMask[makeSquare(f, r)]) break;
    }
  return attacks;
}

// The ray squares whose occupancy matters: all but the last of each ray.
Bitboard relevantSquares(const int (&directions)[4][2], Square s) {
  Bitboard relevant = 0;
  // The condition looks one step past the square being added, which drops the last square of each
  // ray. A piece there cannot shorten the ray, since it ends at the edge anyway. For a rook on a1
  // this leaves a2 to a7 and b1 to g1, 12 squares.
  for (const auto& d : directions)
    for (int f = fileOf(s) + d[0], r = rankOf(s) + d[1]; onBoard(f + d[0], r + d[1]);
         f += d[0], r += d[1])
      relevant |= SquareMask[makeSquare(f, r)];
  return relevant;
}

TEST(SliderAttacks, MagicLookupsEqualRayWalksOnEveryRelevantOccupancy) {
  struct Slider {
    const char* name;
    const SliderMagics& magics;
    const int (&directions)[4][2];
    Bitboard (*lookup)(Square, Bitboard);
  };
  const Slider sliders[] = {{"bishop", BishopSliderMagics, BishopDirections, bishopAttacks},
                            {"rook", RookSliderMagics, RookDirections, rookAttacks}};
  // The fixed seed makes a failing occupancy come up again on the next run.
  RandomGenerator rng(2024);
  for (const Slider& slider : sliders)
    for (Square s = 0; s < 64; ++s) {
      const Bitboard mask = slider.magics.masks[s];
      // This stops the test at once on a mismatch, because the walk below enumerates the subsets
      // of this mask and would cover the wrong occupancies.
      ASSERT_EQ(mask, relevantSquares(slider.directions, s)) << slider.name << " mask of " << s;
      // The first letter of the name selects the table row, so the names in the slider list are
      // more than labels.
      ASSERT_EQ(EmptyBoardAttacks[slider.name[0] == 'b' ? Bishop : Rook][s],
                rayWalk(slider.directions, s, 0));
      // Faults are counted and reported once per square, as a rook in a corner alone has 4096
      // subsets.
      int faults = 0;
      // Every subset of the relevant squares, with random pieces elsewhere,
      // which must not change the answer.
      Bitboard subset = 0;
      do {
        // Joining two random words by AND sets about a quarter of the bits. Removing the mask
        // squares keeps this noise from altering the subset under test.
        Bitboard occupancy = subset | (rng.next() & rng.next() & ~mask);
        if (slider.lookup(s, occupancy) != rayWalk(slider.directions, s, occupancy)) ++faults;
        // Subtracting the mask and keeping only its bits steps to the next subset in rising order.
        // With mask 1010 in binary the values run 0000, 0010, 1000, 1010 and then back to 0000.
        // The empty set is both start and end, so the loop has to test at its bottom.
        subset = (subset - mask) & mask;
      } while (subset);
      EXPECT_EQ(faults, 0) << slider.name << " on square " << s;
    }
  for (int i = 0; i < 1000; ++i) {
    Bitboard occupancy = rng.next();
    // The low six bits give a square from 0 to 63.
    Square s = static_cast<Square>(rng.next() & 63);
    EXPECT_EQ(queenAttacks(s, occupancy), bishopAttacks(s, occupancy) | rookAttacks(s, occupancy));
    EXPECT_EQ(pieceAttacks(BlackQueen, s, occupancy), queenAttacks(s, occupancy));
    EXPECT_EQ(pieceAttacks(WhiteRook, s, occupancy), rookAttacks(s, occupancy));
    EXPECT_EQ(pieceAttacks(BlackBishop, s, occupancy), bishopAttacks(s, occupancy));
    // The occupancy is passed here too, but a knight jumps, so the answer must equal the fixed
    // table entry.
    EXPECT_EQ(pieceAttacks(WhiteKnight, s, occupancy), LeaperAttacks[WhiteKnight][s]);
  }
}

TEST(BitboardTables, LeapersLinesAndDistancesMatchGeometry) {
  const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  const int king[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (Square s = 0; s < 64; ++s) {
    const int f = fileOf(s), r = rankOf(s);
    // Indexed by piece code. Entries not filled below stay 0, and the comparison over all 16 codes
    // thus also requires empty table rows for sliders and unused codes.
    Bitboard expected[16] = {};
    // Only the diagonal capture squares count as pawn attacks, not the pushes. On the last rank
    // the rank test fails and the set stays empty.
    for (int df : {-1, 1}) {
      if (onBoard(f + df, r + 1)) expected[WhitePawn] |= SquareMask[makeSquare(f + df, r + 1)];
      if (onBoard(f + df, r - 1)) expected[BlackPawn] |= SquareMask[makeSquare(f + df, r - 1)];
    }
    for (int i = 0; i < 8; ++i) {
      if (onBoard(f + knight[i][0], r + knight[i][1]))
        expected[WhiteKnight] |= SquareMask[makeSquare(f + knight[i][0], r + knight[i][1])];
      if (onBoard(f + king[i][0], r + king[i][1]))
        expected[WhiteKing] |= SquareMask[makeSquare(f + king[i][0], r + king[i][1])];
    }
    expected[BlackKnight] = expected[WhiteKnight];
    expected[BlackKing] = expected[WhiteKing];
    for (Piece p = 0; p < 16; ++p) EXPECT_EQ(LeaperAttacks[p][s], expected[p]) << p << " on " << s;

    for (Square t = 0; t < 64; ++t) {
      const int df = fileOf(t) - f, dr = rankOf(t) - r;
      EXPECT_EQ(ChebyshevDistance[s][t], std::max(std::abs(df), std::abs(dr)));
      // A square is not aligned with itself, so both tables must hold 0 for equal squares.
      const bool aligned = s != t && (df == 0 || dr == 0 || std::abs(df) == std::abs(dr));
      Bitboard between = 0, line = 0;
      if (aligned) {
        // The sign of each difference gives a step of -1, 0 or 1. From c1 to f4 both differences
        // are 3, so the step is one file and one rank.
        const int stepF = (df > 0) - (df < 0), stepR = (dr > 0) - (dr < 0);
        // No edge test is needed, since on an aligned pair the steps are sure to reach t.
        // Neighbouring squares end the loop at once and leave the set empty.
        for (int ff = f + stepF, rr = r + stepR; makeSquare(ff, rr) != t; ff += stepF, rr += stepR)
          between |= SquareMask[makeSquare(ff, rr)];
        // Walking both ways from s covers the full line from edge to edge, including s and t.
        for (int sign : {-1, 1})
          for (int ff = f, rr = r; onBoard(ff, rr); ff += sign * stepF, rr += sign * stepR)
            line |= SquareMask[makeSquare(ff, rr)];
      }
      EXPECT_EQ(SquaresBetween[s][t], between) << s << "-" << t;
      EXPECT_EQ(LineThrough[s][t], line) << s << "-" << t;
    }
  }
}

TEST(BitboardTables, EdgeCases) {
  struct Case {
    const char* what;
    Bitboard actual, expected;
  };
  // Together these form the ring at distance 7 from a1. The second index of RingMask is the
  // distance less one, so index 7 means distance 8, which no square has.
  const Bitboard file_h = FileMask[7], rank_8 = RankMask[7];
  const Case cases[] = {
      {"rook mask a1", RookSliderMagics.masks[sq("a1")],
       bb({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"})},
      {"white pawn a2", LeaperAttacks[WhitePawn][sq("a2")], bb({"b3"})},
      {"white pawn h2", LeaperAttacks[WhitePawn][sq("h2")], bb({"g3"})},
      {"white pawn e8", LeaperAttacks[WhitePawn][sq("e8")], 0},
      {"black pawn e1", LeaperAttacks[BlackPawn][sq("e1")], 0},
      {"knight a1", LeaperAttacks[WhiteKnight][sq("a1")], bb({"b3", "c2"})},
      {"king h8", LeaperAttacks[BlackKing][sq("h8")], bb({"g8", "g7", "h7"})},
      {"between a1 h8", SquaresBetween[sq("a1")][sq("h8")],
       bb({"b2", "c3", "d4", "e5", "f6", "g7"})},
      {"between a1 b2", SquaresBetween[sq("a1")][sq("b2")], 0},
      {"between a1 b3", SquaresBetween[sq("a1")][sq("b3")], 0},
      {"line a1 b3", LineThrough[sq("a1")][sq("b3")], 0},
      {"line c1 f4", LineThrough[sq("c1")][sq("f4")], bb({"c1", "d2", "e3", "f4", "g5", "h6"})},
      {"line e4 e4", LineThrough[sq("e4")][sq("e4")], 0},
      {"rook a1 over a4 c1", rookAttacks(sq("a1"), bb({"a4", "c1"})),
       bb({"a2", "a3", "a4", "b1", "c1"})},
      {"ring e4 1", RingMask[sq("e4")][0], bb({"d3", "e3", "f3", "d4", "f4", "d5", "e5", "f5"})},
      {"ring a1 7", RingMask[sq("a1")][6], (file_h | rank_8)},
      {"ring a1 8", RingMask[sq("a1")][7], 0},
      {"ranks ahead white 8", RanksAheadMask[White][7], 0},
      {"ranks ahead black 1", RanksAheadMask[Black][0], 0},
      {"ranks ahead white 6", RanksAheadMask[White][5], RankMask[6] | RankMask[7]},
      {"file ahead black e4", FileAheadMask[Black][sq("e4")], bb({"e3", "e2", "e1"})},
      {"pawn reach white a2", PawnReachMask[White][sq("a2")], FileMask[1] & ~bb({"b1", "b2"})},
      {"passed zone white a7", PassedPawnZone[White][sq("a7")], bb({"a8", "b8"})},
      {"neighbour files a", NeighbourFileMask[0], FileMask[1]},
      {"neighbour files e", NeighbourFileMask[4], FileMask[3] | FileMask[5]},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;

  // A corner rook has six relevant squares on each of its two rays.
  for (Square s : {sq("a1"), sq("h1"), sq("a8"), sq("h8")})
    EXPECT_EQ(bitCount(RookSliderMagics.masks[s]), 12);
  // From d4 the four diagonals keep 3, 2, 2 and 2 squares once their last squares are dropped,
  // which makes 9.
  for (Square s : {sq("d4"), sq("e4"), sq("d5"), sq("e5")})
    EXPECT_EQ(bitCount(BishopSliderMagics.masks[s]), 9);
}

TEST(BitboardTables, BitCountAndScans) {
  RandomGenerator rng(99);
  for (int i = 0; i < 10000; ++i) {
    // Even rounds use a full random word with about 32 bits set, odd rounds the AND of two with
    // about 16, so the count is tried at two densities.
    Bitboard b = rng.next() & (i % 2 ? rng.next() : ~0ULL);
    ASSERT_EQ(bitCount(b), __builtin_popcountll(b)) << b;
  }
  EXPECT_EQ(bitCount(0), 0);
  EXPECT_EQ(bitCount(~0ULL), 64);
  for (Square s = 0; s < 64; ++s) {
    // The extra bit at the far end must not be picked. For s equal to 63 here, or 0 in the next
    // check, the two bits coincide and a single-bit board is tested.
    EXPECT_EQ(lowestSquare(SquareMask[s] | SquareMask[63]), s);
    EXPECT_EQ(highestSquare(SquareMask[s] | SquareMask[0]), s);
  }
  std::vector<Square> order;
  // The names are given out of order on purpose of the check: iteration must yield squares in
  // ascending order.
  for (Square s : squares(bb({"h8", "c3", "a1"}))) order.push_back(s);
  EXPECT_EQ(order, (std::vector<Square>{sq("a1"), sq("c3"), sq("h8")}));
}

}  // namespace
}  // namespace brinewolf::test
