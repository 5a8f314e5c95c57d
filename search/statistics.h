// The search's constant tables (reductions, move-count limits), the per-ply
// search frame and the per-thread move statistics with their learning rule.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "board/position.h"

namespace brinewolf {

struct UciOption;

// [0 non-PV, 1 PV][0 not improving, 1 improving][depth][move count]
extern int32_t ReductionTable[2][2][64][64];
// [0 not improving, 1 improving][depth]
extern int32_t MoveCountLimits[2][16];

template <class T, int Rows, int Cols>
struct StatTable {
  T entries[Rows][Cols];

  T* operator[](int row) { return entries[row]; }
  const T* operator[](int row) const { return entries[row]; }
  void clear() { std::memset(static_cast<void*>(entries), 0, sizeof(entries)); }
};

// [piece on the origin][destination]
using HistoryTable = StatTable<int32_t, 16, 64>;
// [piece on the previous move's destination][that square]
using CounterMoveTable = StatTable<Move, 16, 64>;
// [mover's colour][origin * 64 + destination]
using FromToTable = StatTable<int32_t, 2, 4096>;
// [piece on the origin][destination], learned as a follow-up to one earlier move
using PriorMoveTable = StatTable<int32_t, 16, 64>;

// One PriorMoveTable per earlier move, [moved piece][its destination]: 4 MiB,
// so it lives on the heap.
class PriorMoveHistory {
 public:
  PriorMoveTable* operator[](Piece p) { return &tables[p * 64]; }
  const PriorMoveTable* operator[](Piece p) const { return &tables[p * 64]; }
  void clear() {
    std::memset(static_cast<void*>(tables.get()), 0, 16 * 64 * sizeof(PriorMoveTable));
  }

 private:
  std::unique_ptr<PriorMoveTable[]> tables = std::make_unique<PriorMoveTable[]>(16 * 64);
};

// Divisors of the update rule: they bound the entries at 32 times the divisor.
constexpr int HistoryDivisor = 324;
constexpr int PriorMoveDivisor = 936;
// Bonuses beyond this are not learned at all.
constexpr Value MaxStatBonus = 323;

// One ply of a thread's search stack.
struct SearchFrame {
  Move* pv;
  int ply;
  Move currentMove;
  Move excludedMove;
  Move killers[2];
  Value staticEval;
  int historyScore;
  bool noEarlyPruning;
  int moveCount;
  PriorMoveTable* priorMoveTable;
};

// Frames the stack holds: the root sits at index 5 so that a node can always
// look four frames back, and a node writes the two frames after it.
constexpr int SearchStackSize = MaxPly + 7;

constexpr Value historyBonus(Depth d) { return d * d + 2 * d - 2; }

// Moves an entry toward 32 * divisor * sign(bonus); callers skip bonuses
// above MaxStatBonus.
inline void updateStat(int32_t& entry, Value bonus, int divisor) {
  const int magnitude = bonus < 0 ? -bonus : bonus;
  entry += 32 * bonus - entry * magnitude / divisor;
}

void updatePriorMoveTables(const SearchFrame* frame, Piece piece, Square square, Value bonus);
void updateQuietStats(const Position& pos, SearchFrame* frame, Move move, const Move* quiets,
                      int quietCount, Value bonus);

// Fills ReductionTable and MoveCountLimits. Called once at start-up.
void initSearch();

// Forgets everything the search learned: the transposition table and every
// thread's statistics. Only while no search runs.
void clearSearch();

// Change handler of "Clear Hash".
void handleClearHash(const UciOption& option);

}  // namespace brinewolf
