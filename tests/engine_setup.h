// Shared helpers for the unit tests.
#pragma once

#include <memory>
#include <string>

#include "board/position.h"

namespace brinewolf::test {

// The start-up initialisations that the tests need, in the program's order.
void initEngineTables();

// A Position together with the records of its game line.
struct Game {
  Position pos;
  StateRecordList states{1};

  // Sets the position from FEN; fails the calling test when the text is refused.
  explicit Game(const std::string& fen, bool chess960 = false);
};

}  // namespace brinewolf::test
