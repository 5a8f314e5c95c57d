#include <iostream>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/psq.h"
#include "uci/output.h"

using namespace brinewolf;

int main() {
  std::cout << engineIdentity(false) << std::endl;
  initPieceSquareScores();
  initBitboards();
  initHashKeys();
  // Seam: the command loop comes next; until then the program only identifies itself.
  return 0;
}
