// Text forms of squares, moves and scores as the protocol writes them.
#pragma once

#include <string>

#include "board/types.h"

namespace brinewolf {

class Position;

std::string formatSquare(Square s);
// Castling is written as the king's two-square move unless chess960 is set,
// then as the king moving onto its own rook.
std::string formatMove(Move m, bool chess960);
// The legal move whose text is exactly the given one (a fifth character is
// accepted in either case); NoMove when none matches.
Move parseMove(const Position& pos, std::string text);
std::string formatScore(Value v);

}  // namespace brinewolf
