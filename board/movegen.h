// Move generation by kind, in a fixed order.
#pragma once

#include "board/position.h"

namespace brinewolf {

enum class GenerationKind { Captures, Quiets, QuietChecks, Evasions, AllPseudoLegal, Legal };

// Room for every move of any position the engine accepts: with at most eight
// promoted pieces a side, no side can have more than 323 pseudo-legal moves
// (nine queens, two rooks, two bishops, two knights and a king, each at its
// largest mobility, plus two castlings).
constexpr int MoveListCapacity = 384;

template <GenerationKind Kind>
ScoredMove* generate(const Position& pos, ScoredMove* list);

inline ScoredMove* generateCaptures(const Position& pos, ScoredMove* list) {
  return generate<GenerationKind::Captures>(pos, list);
}
inline ScoredMove* generateQuiets(const Position& pos, ScoredMove* list) {
  return generate<GenerationKind::Quiets>(pos, list);
}
inline ScoredMove* generateQuietChecks(const Position& pos, ScoredMove* list) {
  return generate<GenerationKind::QuietChecks>(pos, list);
}
inline ScoredMove* generateEvasions(const Position& pos, ScoredMove* list) {
  return generate<GenerationKind::Evasions>(pos, list);
}
inline ScoredMove* generateAllPseudoLegal(const Position& pos, ScoredMove* list) {
  return generate<GenerationKind::AllPseudoLegal>(pos, list);
}
inline ScoredMove* generateLegal(const Position& pos, ScoredMove* list) {
  return generate<GenerationKind::Legal>(pos, list);
}

// The legal moves of a position, filled on construction.
class MoveList {
 public:
  explicit MoveList(const Position& pos) : last(generateLegal(pos, moves)) {}
  const ScoredMove* begin() const { return moves; }
  const ScoredMove* end() const { return last; }
  int size() const { return static_cast<int>(last - moves); }
  bool contains(Move m) const {
    for (const ScoredMove& sm : *this)
      if (sm.move == m) return true;
    return false;
  }

 private:
  ScoredMove moves[MoveListCapacity];
  ScoredMove* last;
};

}  // namespace brinewolf
