// The search's constant tables, the statistics update rule, the quiet-move
// learning and clearing what the search learned.
#include "search/statistics.h"

#include <gtest/gtest.h>

#include <memory>

#include "search/thread.h"
#include "search/transposition.h"
#include "tests/engine_setup.h"
#include "tests/search_fixture.h"

namespace brinewolf::test {
namespace {

TEST(SearchTables, ReductionsAndMoveCountLimits) {
  initSearch();
  // The last four rows pin the edges: depths 0 and 1 and move counts 0 and 1 reduce nothing. At
  // depth 63 and move 63 the reduction falls from 10 to 9 when improving is set, and to 8 when pv
  // is set as well.
  const struct {
    int pv, improving, depth, moveCount, reduction;
  } cases[] = {
      {0, 1, 2, 2, 0},  {0, 1, 2, 11, 1},  {0, 0, 2, 11, 1},  {0, 0, 3, 16, 3},
      {1, 0, 3, 16, 1}, {1, 1, 63, 63, 8}, {0, 1, 63, 63, 9}, {0, 0, 63, 63, 10},
      {0, 1, 8, 5, 2},  {0, 1, 16, 32, 5}, {0, 1, 4, 4, 1},   {0, 1, 63, 2, 1},
      {0, 0, 0, 40, 0}, {0, 0, 1, 63, 0},  {1, 1, 40, 0, 0},  {0, 0, 40, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReductionTable[c.pv][c.improving][c.depth][c.moveCount], c.reduction)
        << c.pv << c.improving << " d" << c.depth << " m" << c.moveCount;
  EXPECT_EQ(MoveCountLimits[0][0], 2);
  EXPECT_EQ(MoveCountLimits[0][15], 103);
  EXPECT_EQ(MoveCountLimits[1][8], 52);
  EXPECT_EQ(MoveCountLimits[1][15], 147);
}

TEST(SearchTables, HistoryBonusAndTheUpdateRule) {
  // The three values fit d * d + 2 * d - 2, for example 289 + 34 - 2 = 321 for 17. The arguments
  // 17 and 18 lie on either side of the bonus limit of 323 tested further down.
  EXPECT_EQ(historyBonus(1), 1);
  EXPECT_EQ(historyBonus(17), 321);
  EXPECT_EQ(historyBonus(18), 358);
  // Each result is entry + 32 * bonus - entry * |bonus| / divisor. For entry 936, bonus 100 and
  // divisor 936 that is 936 + 3200 - 100 = 4036. The entry therefore settles at 32 * divisor,
  // which is 10368 for 324 and 29952 for 936.
  const struct {
    int32_t entry;
    Value bonus;
    int divisor, after;
  } cases[] = {
      {0, 100, HistoryDivisor, 3200},
      {10368, 100, HistoryDivisor, 10368},  // the bound is a fixed point
      {-10368, -100, HistoryDivisor, -10368},
      {936, 100, PriorMoveDivisor, 4036},
      {5000, -50, HistoryDivisor, 5000 - 771 - 1600},   // 5000 * 50 / 324 = 771
      {-5000, 50, HistoryDivisor, -5000 + 771 + 1600},  // truncation toward zero
      {29952, 323, PriorMoveDivisor, 29952 - 10336 + 10336},
  };
  for (const auto& c : cases) {
    int32_t e = c.entry;
    updateStat(e, c.bonus, c.divisor);
    EXPECT_EQ(e, c.after) << c.entry << " with " << c.bonus;
  }
}

// Squares count from a1 = 0 rank by rank, so 52 to 36 is e7 to e5. SetUp gives the frames one, two
// and four plies back a different table each, so a test can tell which were updated; the knight on
// f3 four plies back is not part of the game shown.
class QuietStatsTest : public SearchNodeTest {
 protected:
  // 1. e4 e5: white to move, the previous move put a pawn on e5.
  void SetUp() override {
    ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
                               false, &states.back(), thread.get()));
    (frame - 1)->currentMove = makeMove(52, 36);
    (frame - 1)->priorMoveTable = &thread->priorMoveHistory[BlackPawn][36];
    (frame - 2)->priorMoveTable = &thread->priorMoveHistory[WhitePawn][28];
    (frame - 4)->priorMoveTable = &thread->priorMoveHistory[WhiteKnight][21];
  }
};

const Move G1F3 = makeMove(6, 21), B1C3 = makeMove(1, 18), D2D4 = makeMove(11, 27);

TEST_F(QuietStatsTest, GoodMoveIsRewardedAndTheOtherQuietsPunished) {
  const Move others[] = {B1C3, D2D4};
  // All entries start at zero, so there is nothing to decay and a bonus of 100 gives exactly 100 *
  // 32 = 3200, negated for the two other moves.
  updateQuietStats(pos, frame, G1F3, others, 2, 100);
  EXPECT_EQ(thread->historyTable[WhiteKnight][21], 3200);
  EXPECT_EQ(thread->fromToTable[White][fromTo(G1F3)], 3200);
  EXPECT_EQ(thread->historyTable[WhiteKnight][18], -3200);
  EXPECT_EQ(thread->historyTable[WhitePawn][27], -3200);
  EXPECT_EQ(thread->fromToTable[White][fromTo(D2D4)], -3200);
  for (SearchFrame* f : {frame - 1, frame - 2, frame - 4}) {
    EXPECT_EQ((*f->priorMoveTable)[WhiteKnight][21], 3200);
    EXPECT_EQ((*f->priorMoveTable)[WhitePawn][27], -3200);
  }
  // The frame three plies back is not a follow-up table.
  EXPECT_EQ(thread->priorMoveHistory[NoPiece][0][WhiteKnight][21], 0);
  // The counter move is filed under the piece and destination of the previous move, here the black
  // pawn that went to e5.
  EXPECT_EQ(thread->counterMoveTable[BlackPawn][36], G1F3);
  EXPECT_EQ(frame->killers[0], G1F3);
  EXPECT_EQ(frame->killers[1], NoMove);
}

TEST_F(QuietStatsTest, KillersShiftOnlyForANewFirstKiller) {
  const struct {
    Move before[2], move, after[2];
  } cases[] = {
      {{NoMove, NoMove}, G1F3, {G1F3, NoMove}},
      {{B1C3, D2D4}, G1F3, {G1F3, B1C3}},
      {{G1F3, D2D4}, G1F3, {G1F3, D2D4}},
      {{B1C3, G1F3}, G1F3, {G1F3, B1C3}},
  };
  // The killers are set anew for each case because the call changes them. In the last case the
  // move is already the second killer: it moves up and the old first takes its place, so no move
  // is stored twice.
  for (const auto& c : cases) {
    frame->killers[0] = c.before[0];
    frame->killers[1] = c.before[1];
    updateQuietStats(pos, frame, c.move, nullptr, 0, 5);
    EXPECT_EQ(frame->killers[0], c.after[0]);
    EXPECT_EQ(frame->killers[1], c.after[1]);
  }
}

TEST_F(QuietStatsTest, BonusesAbove323LearnOnlyKillersAndTheCounterMove) {
  const Move others[] = {B1C3};
  // The bonus here is 358. From an empty history entry it would give 358 * 32 = 11456, beyond the
  // bound of 10368. The negative call shows that the limit applies to the size of the bonus, not
  // its sign.
  updateQuietStats(pos, frame, G1F3, others, 1, historyBonus(18));
  updateQuietStats(pos, frame, G1F3, others, 1, -historyBonus(18));
  EXPECT_EQ(thread->historyTable[WhiteKnight][21], 0);
  EXPECT_EQ(thread->historyTable[WhiteKnight][18], 0);
  EXPECT_EQ(thread->fromToTable[White][fromTo(G1F3)], 0);
  EXPECT_EQ((*(frame - 1)->priorMoveTable)[WhiteKnight][21], 0);
  EXPECT_EQ(frame->killers[0], G1F3);
  EXPECT_EQ(thread->counterMoveTable[BlackPawn][36], G1F3);

  updatePriorMoveTables(frame, WhiteKnight, 21, -historyBonus(18));
  EXPECT_EQ((*(frame - 1)->priorMoveTable)[WhiteKnight][21], 0);
  // A bonus of 321 is within the limit, and as the entry is still zero the result is the plain
  // product.
  updatePriorMoveTables(frame, WhiteKnight, 21, -historyBonus(17));
  EXPECT_EQ((*(frame - 1)->priorMoveTable)[WhiteKnight][21], -321 * 32);
  EXPECT_EQ((*(frame - 4)->priorMoveTable)[WhiteKnight][21], -321 * 32);
}

TEST_F(QuietStatsTest, NoCounterMoveAfterTheNullMoveOrAtTheRoot) {
  // Both passes clear the previous frame's table pointer too, so the update has to cope with a
  // null table while still learning in the history table.
  for (Move previous : {NullMove, NoMove}) {
    (frame - 1)->currentMove = previous;
    (frame - 1)->priorMoveTable = nullptr;
    updateQuietStats(pos, frame, G1F3, nullptr, 0, 10);
    for (Square s : {0, 1})
      for (Piece p = 0; p < 16; ++p) EXPECT_EQ(thread->counterMoveTable[p][s], NoMove);
    // The statistics are kept between the passes, so the second update starts from 320 and decays
    // it by 9.
    EXPECT_EQ(thread->historyTable[WhiteKnight][21],
              previous == NullMove ? 320 : 631);  // 320 - 3200 / 324 + 320
  }
}

TEST(ClearSearch, ForgetsTheTableAndTheStatisticsOfTheThread) {
  threadGroup.init();
  SearchThread& thread = *threadGroup.mainThread();
  // One entry per table is enough to show clearing, and the highest indices, such as 4095 and
  // [15][63][15][63], would reveal a clear that stops short of the end.
  thread.historyTable[3][4] = 7;
  thread.counterMoveTable[5][6] = 99;
  thread.fromToTable[1][4095] = -3;
  thread.priorMoveHistory[15][63][15][63] = 11;
  transpositionTable.resize(1);
  bool found;
  const Key key = 0x1234000000000042ULL;
  transpositionTable.probe(key, found)->store(key, 1, BoundExact, 1, 0, 0, 0);
  clearSearch();
  EXPECT_EQ(thread.historyTable[3][4], 0);
  EXPECT_EQ(thread.counterMoveTable[5][6], NoMove);
  EXPECT_EQ(thread.fromToTable[1][4095], 0);
  EXPECT_EQ(thread.priorMoveHistory[15][63][15][63], 0);
  transpositionTable.probe(key, found);
  EXPECT_FALSE(found);
  // The thread reference comes from the group, so the checks through it are done before the
  // shutdown.
  threadGroup.shutdown();
}

}  // namespace
}  // namespace brinewolf::test
