/*
 * Builds the reduction and move-count tables at start-up and spreads the reward for a good quiet
 * move over the move statistics. One bonus feeds the owner thread's history and from-to tables and
 * the prior-move tables reached through the search frames, while the other quiets get its
 * negative. Clearing wipes this learning together with the shared transposition table.
 */
#include "search/statistics.h"

#include <cmath>

#include "search/thread.h"
#include "search/transposition.h"

namespace brinewolf {

int32_t ReductionTable[2][2][64][64];
int32_t MoveCountLimits[2][16];

namespace {

constexpr int32_t MoveCountLimitValues[2][16] = {
    {2, 3, 5, 7, 11, 16, 21, 28, 35, 42, 51, 60, 70, 80, 91, 103},
    {3, 5, 8, 12, 18, 25, 33, 42, 52, 62, 74, 87, 101, 115, 131, 147},
};

// The prior-move tables of the frames one, two and four plies back.
template <class Visit>
void forEachPriorTable(const SearchFrame* frame, Visit visit) {
  for (int back : {1, 2, 4})
    if (PriorMoveTable* table = (frame - back)->priorMoveTable) visit(*table);
}

}  // namespace

void initSearch() {
  for (int improving = 0; improving < 2; ++improving)
    for (int d = 1; d < 64; ++d)
      for (int m = 2; m < 64; ++m) {
        const double x = 0.5 * std::log(double(d)) * std::log(double(m));
        // Skipped entries keep their static 0, meaning no reduction. At depth 10, move 10, x is
        // about 2.65 and r is 3: non-PV gets 4, or 3 when improving, and PV gets 2.
        if (x < 0.8) continue;
        const int r = static_cast<int>(std::lround(x));
        ReductionTable[0][improving][d][m] = r + (improving == 0 && r >= 2 ? 1 : 0);
        ReductionTable[1][improving][d][m] = r - 1 > 0 ? r - 1 : 0;
      }
  std::memcpy(MoveCountLimits, MoveCountLimitValues, sizeof(MoveCountLimits));
}

void updatePriorMoveTables(const SearchFrame* frame, Piece piece, Square square, Value bonus) {
  if (bonus > MaxStatBonus || bonus < -MaxStatBonus) return;
  forEachPriorTable(frame, [&](PriorMoveTable& table) {
    updateStat(table[piece][square], bonus, PriorMoveDivisor);
  });
}

void updateQuietStats(const Position& pos, SearchFrame* frame, Move move, const Move* quiets,
                      int quietCount, Value bonus) {
  // Keeps the two killers distinct when the same move succeeds again.
  if (frame->killers[0] != move) {
    frame->killers[1] = frame->killers[0];
    frame->killers[0] = move;
  }

  SearchThread& thread = *pos.owner();
  const Color us = pos.side();
  const SearchFrame* previous = frame - 1;
  if (previous->priorMoveTable) {
    // pos must not have move made yet, so the previous move's piece still stands on its
    // destination.
    const Square prevSq = moveTo(previous->currentMove);
    thread.counterMoveTable[pos.pieceOn(prevSq)][prevSq] = move;
  }

  // Killers and counter move are already set; an oversized bonus skips only the numeric tables.
  // historyBonus gives 321 at depth 17, which is learned, and 358 at depth 18, which is not.
  if (bonus > MaxStatBonus || bonus < -MaxStatBonus) return;

  const Square to = moveTo(move);
  const Piece pc = pos.pieceOn(moveFrom(move));
  updateStat(thread.fromToTable[us][fromTo(move)], bonus, HistoryDivisor);
  updateStat(thread.historyTable[pc][to], bonus, HistoryDivisor);
  updatePriorMoveTables(frame, pc, to, bonus);

  for (int i = 0; i < quietCount; ++i) {
    const Square qto = moveTo(quiets[i]);
    const Piece qpc = pos.pieceOn(moveFrom(quiets[i]));
    updateStat(thread.fromToTable[us][fromTo(quiets[i])], -bonus, HistoryDivisor);
    updateStat(thread.historyTable[qpc][qto], -bonus, HistoryDivisor);
    updatePriorMoveTables(frame, qpc, qto, -bonus);
  }
}

void clearSearch() {
  transpositionTable.clear();
  for (SearchThread* thread : threadGroup.all()) thread->clearStatistics();
  // mainThread() throws on an empty group.
  if (threadGroup.size()) threadGroup.mainThread()->lastBestScore = InfiniteValue;
}

void handleClearHash(const UciOption&) { clearSearch(); }

}  // namespace brinewolf
