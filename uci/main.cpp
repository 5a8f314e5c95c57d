#include <iostream>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/psq.h"
#include "evaluation/bitbase.h"
#include "evaluation/pawns.h"
#include "search/statistics.h"
#include "search/thread.h"
#include "search/transposition.h"
#include "tablebases/tablebases.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/uci.h"

using namespace brinewolf;

int main(int argc, char* argv[]) {
  std::cout << engineIdentity(false) << std::endl;
  initOptions();
  initPieceSquareScores();
  initBitboards();
  initHashKeys();
  initKpkBitbase();
  initSearch();
  initPawnTables();
  threadGroup.init();
  initTablebases(optionAsText(globalOptions.at("SyzygyPath")));
  transpositionTable.resize(optionAsInt(globalOptions.at("Hash")));
  uciCommandLoop(argc, argv);
  threadGroup.shutdown();
  return 0;
}
