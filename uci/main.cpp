#include <csignal>
#include <iostream>

#include "search/thread.h"
#include "search/transposition.h"
#include "tablebases/tablebases.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/uci.h"

using namespace brinewolf;

int main(int argc, char* argv[]) {
  // A write to a pipe whose reader has gone (the log, or standard output when
  // the interface has closed it) fails instead of ending the program; the
  // command loop still ends when its input does.
  std::signal(SIGPIPE, SIG_IGN);
  std::cout << engineIdentity(false) << std::endl;
  initEngineTables();
  threadGroup.init();
  initTablebases(optionAsText(globalOptions.at("SyzygyPath")));
  transpositionTable.resize(optionAsInt(globalOptions.at("Hash")));
  const int exitCode = uciCommandLoop(argc, argv);
  threadGroup.shutdown();
  return exitCode;
}
