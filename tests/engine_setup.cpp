#include "tests/engine_setup.h"

#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/psq.h"
#include "evaluation/bitbase.h"
#include "evaluation/pawns.h"
#include "search/statistics.h"
#include "uci/options.h"

namespace brinewolf::test {

void initEngineTables() {
  initOptions();
  initPieceSquareScores();
  initBitboards();
  initHashKeys();
  initKpkBitbase();
  initSearch();
  initPawnTables();
}

Game::Game(const std::string& fen, bool chess960) {
  EXPECT_TRUE(pos.setFromFen(fen, chess960, &states.back(), nullptr)) << fen;
}

}  // namespace brinewolf::test
