// Pawn table: structure terms, passed pawns and files, checked against
// hand-computed figures and the colour flip; and pawnless positions.
#include <gtest/gtest.h>

#include <memory>

#include "evaluation/thread_caches.h"
#include "search/thread.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

Bitboard flipRanks(Bitboard b) { return __builtin_bswap64(b); }

// Usable in static tables, before the bitboard tables are filled.
constexpr Bitboard mask(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* n : names) b |= Bitboard(1) << makeSquare(n[0] - 'a', n[1] - '1');
  return b;
}

TEST(ConnectedBonus, TableValues) {
  // [opposed][phalanx][supporters > 1], relative ranks 1 to 6.
  const int expected[2][2][2][6][2] = {
      {{{{8, 5}, {19, 11}, {13, 8}, {71, 44}, {94, 58}, {169, 105}},
        {{12, 7}, {28, 17}, {19, 11}, {106, 66}, {141, 88}, {253, 158}}},
       {{{13, 8}, {16, 10}, {42, 26}, {82, 51}, {131, 81}, {246, 153}},
        {{19, 11}, {24, 15}, {63, 39}, {123, 76}, {196, 122}, {369, 230}}}},
      {{{{4, 2}, {9, 5}, {6, 3}, {35, 21}, {47, 29}, {84, 52}},
        {{6, 3}, {13, 8}, {9, 5}, {52, 32}, {70, 43}, {126, 78}}},
       {{{6, 3}, {8, 5}, {21, 13}, {41, 25}, {65, 40}, {123, 76}},
        {{9, 5}, {12, 7}, {31, 19}, {61, 38}, {97, 60}, {184, 115}}}}};
  for (int o = 0; o < 2; ++o)
    for (int p = 0; p < 2; ++p)
      for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(ConnectedBonus[o][p][s][0], 0);
        EXPECT_EQ(ConnectedBonus[o][p][s][7], 0);
        for (int r = 1; r <= 6; ++r)
          EXPECT_EQ(ConnectedBonus[o][p][s][r],
                    packScore(expected[o][p][s][r - 1][0], expected[o][p][s][r - 1][1]))
              << o << p << s << " rank " << r;
      }
}

struct PawnCase {
  const char* fen;
  int mg, eg;
  Bitboard passed[2];
  int halfOpenFiles[2];
  int fileAsymmetry, openFiles;
};

void PrintTo(const PawnCase& c, std::ostream* os) { *os << c.fen; }

class PawnTableCase : public WithSharedCaches<testing::TestWithParam<PawnCase>> {};

TEST_P(PawnTableCase, EntryAndColourFlip) {
  const PawnCase& c = GetParam();
  Game game(c.fen);
  const PawnInfo first = *probePawns(game.pos, *caches);
  EXPECT_EQ(first.key, game.pos.pawnKey());
  EXPECT_EQ(first.score, packScore(c.mg, c.eg));
  for (Color us = White; us <= Black; ++us) {
    SCOPED_TRACE(us);
    EXPECT_EQ(first.passedPawns[us], c.passed[us]);
    EXPECT_EQ(first.halfOpenFiles[us], c.halfOpenFiles[us]);
    EXPECT_EQ(first.cachedKingSquare[us], NoSquare);
    const Bitboard pawns = game.pos.piecesOf(us, Pawn);
    EXPECT_EQ(first.pawnsOnSquareColor[us][0] + first.pawnsOnSquareColor[us][1], bitCount(pawns));
    EXPECT_EQ(first.pawnsOnSquareColor[us][1], bitCount(pawns & DarkSquares));
  }
  EXPECT_EQ(first.fileAsymmetry, c.fileAsymmetry);
  EXPECT_EQ(first.openFiles, c.openFiles);

  // The same pawns with the colours swapped give the mirrored entry.
  game.pos.flipColors();
  const PawnInfo& flipped = *probePawns(game.pos, *caches);
  EXPECT_EQ(flipped.score, packScore(-c.mg, -c.eg));
  for (Color us = White; us <= Black; ++us) {
    const Color them = us ^ 1;
    EXPECT_EQ(flipped.passedPawns[them], flipRanks(first.passedPawns[us]));
    EXPECT_EQ(flipped.pawnAttacks[them], flipRanks(first.pawnAttacks[us]));
    EXPECT_EQ(flipped.attackSpan[them], flipRanks(first.attackSpan[us]));
    EXPECT_EQ(flipped.halfOpenFiles[them], first.halfOpenFiles[us]);
    // A vertical flip swaps the colour of every square.
    EXPECT_EQ(flipped.pawnsOnSquareColor[them][0], first.pawnsOnSquareColor[us][1]);
  }
  EXPECT_EQ(flipped.fileAsymmetry, c.fileAsymmetry);
  EXPECT_EQ(flipped.openFiles, c.openFiles);
}

const PawnCase pawnCases[] = {
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, {0, 0}, {0xFF, 0xFF}, 0, 8},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, {0, 0}, {0, 0}, 0, 0},
    // Isolated, not opposed, passed.
    {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", -45, -40, {mask({"e4"}), 0}, {0xEF, 0xFF}, 1, 7},
    // Phalanx: unsupported but connected.
    {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 50, 36, {mask({"d4", "e4"}), 0}, {0xE7, 0xFF}, 2, 6},
    // Black counts ranks from its own side: the same pair seen by black.
    {"4k3/8/8/3pp3/8/8/8/4K3 w - - 0 1", -50, -36, {0, mask({"d5", "e5"})}, {0xFF, 0xE7}, 2, 6},
    // Doubled: only the front pawn is passed.
    {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -108, -118, {mask({"e3"}), 0}, {0xEF, 0xFF}, 1, 7},
    // Opposed isolated pawns against an unopposed one.
    {"4k3/p7/4p3/8/4P3/8/8/4K3 w - - 0 1", 45, 40, {0, mask({"a7"})}, {0xEF, 0xEE}, 1, 6},
    // Levers on the fifth and the sixth rank.
    {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", 17, 16, {0, 0}, {0xEF, 0xF7}, 2, 6},
    {"4k3/3p4/4P3/8/8/8/8/4K3 w - - 0 1", 33, 32, {0, 0}, {0xEF, 0xF7}, 2, 6},
    // d3 is backward (e5 controls d4); c4 is supported by it and passed.
    {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", 2, 15, {mask({"c4"}), 0}, {0xF3, 0xEF}, 3, 5},
    // d4 has two supporters; c3 and e3 are unsupported.
    {"4k3/8/8/8/3P4/2P1P3/8/4K3 w - - 0 1", -15, -5, {mask({"c3", "d4", "e3"}), 0}, {0xE3, 0xFF},
     3, 5},
};

INSTANTIATE_TEST_SUITE_P(Table, PawnTableCase, testing::ValuesIn(pawnCases));

TEST(PawnTable, AttackSetsOfOnePawn) {
  auto caches = std::make_unique<ThreadCaches>();
  Game game("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
  const PawnInfo* e = probePawns(game.pos, *caches);
  EXPECT_EQ(e->pawnAttacks[White], mask({"d5", "f5"}));
  EXPECT_EQ(e->attackSpan[White], mask({"d5", "d6", "d7", "d8", "f5", "f6", "f7", "f8"}));
  EXPECT_EQ(e->pawnAttacks[Black], 0u);
  EXPECT_EQ(e->attackSpan[Black], 0u);
  EXPECT_EQ(e->pawnsOnSquareColor[White][0], 1);  // e4 is a light square
}

void expectPawnless(const PawnInfo* e) {
  EXPECT_EQ(e->key, 0u);
  EXPECT_EQ(e->score, 0);
  for (Color c = White; c <= Black; ++c) {
    EXPECT_EQ(e->passedPawns[c], 0u);
    EXPECT_EQ(e->pawnAttacks[c], 0u);
    EXPECT_EQ(e->attackSpan[c], 0u);
    EXPECT_EQ(e->halfOpenFiles[c], 0xFF);
    EXPECT_EQ(e->cachedKingSquare[c], NoSquare);
    EXPECT_EQ(e->pawnsOnSquareColor[c][0] + e->pawnsOnSquareColor[c][1], 0);
  }
  EXPECT_EQ(e->fileAsymmetry, 0);
  EXPECT_EQ(e->openFiles, 8);
}

// A position without pawns has pawn key 0: neither a fresh slot nor one that
// another configuration filled may be taken for its entry.
TEST(PawnTable, PawnlessProbeOnFreshAndUsedTable) {
  auto caches = std::make_unique<ThreadCaches>();
  Game game("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  ASSERT_EQ(game.pos.pawnKey(), 0u);
  expectPawnless(probePawns(game.pos, *caches));

  // A later probe of the same pawns is a hit and keeps the king-shelter cache.
  PawnInfo* e = probePawns(game.pos, *caches);
  e->cachedKingSquare[White] = 4;
  EXPECT_EQ(probePawns(game.pos, *caches)->cachedKingSquare[White], 4);

  // Another configuration in the same slot: the next pawnless probe recomputes.
  e->key = Key(1) << 14;
  e->halfOpenFiles[White] = e->halfOpenFiles[Black] = 0;
  e->openFiles = 0;
  e->score = packScore(9, 9);
  expectPawnless(probePawns(game.pos, *caches));
}

TEST(PawnTable, ProbeThroughOwnerThread) {
  auto thread = std::make_unique<SearchThread>();
  Position pos;
  StateRecord record;
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false, &record, thread.get()));
  const PawnInfo* e = probePawns(pos);
  EXPECT_EQ(e, thread->pawnTable.entryFor(0));
  expectPawnless(e);
}

}  // namespace
}  // namespace brinewolf::test
