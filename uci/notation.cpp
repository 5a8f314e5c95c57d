/*
 * Turns squares, moves and scores into protocol text, and reads a move back by formatting the
 * legal moves until one matches, so both directions share one spelling.
 */
#include "uci/notation.h"

#include <cctype>

#include "board/movegen.h"

namespace brinewolf {

std::string formatSquare(Square s) {
  return {static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

std::string formatMove(Move m, bool chess960) {
  if (m == NoMove) return "(none)";
  if (m == NullMove) return "0000";
  Square from = moveFrom(m), to = moveTo(m);
  if (moveKind(m) == CastlingMove && !chess960)
    to = makeSquare(to > from ? 6 : 2, rankOf(from));
  std::string text = formatSquare(from) + formatSquare(to);
  if (moveKind(m) == PromotionMove) text += " pnbrqk"[promotionType(m)];
  return text;
}

Move parseMove(const Position& pos, std::string text) {
  if (text.size() == 5)
    text[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[4])));
  for (const ScoredMove& sm : MoveList(pos))
    if (formatMove(sm.move, pos.chess960()) == text) return sm.move;
  return NoMove;
}

std::string formatScore(Value v) {
  if (v > -31872 && v < 31872) return "cp " + std::to_string(v * 100 / 248);
  // Halves the distance to mate from plies to moves, rounding up for the winning side: MateValue -
  // 3 gives (3 + 1) / 2 = 2, and -MateValue + 4 gives -2.
  return "mate " + std::to_string(v > 0 ? (MateValue + 1 - v) / 2 : (-MateValue - v) / 2);
}

}  // namespace brinewolf
