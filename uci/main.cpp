#include <iostream>

#include "search/thread.h"
#include "search/transposition.h"
#include "tablebases/tablebases.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/uci.h"

using namespace brinewolf;

int main(int argc, char* argv[]) {
  std::cout << engineIdentity(false) << std::endl;
  initEngineTables();
  threadGroup.init();
  initTablebases(optionAsText(globalOptions.at("SyzygyPath")));
  transpositionTable.resize(optionAsInt(globalOptions.at("Hash")));
  uciCommandLoop(argc, argv);
  threadGroup.shutdown();
  return 0;
}
