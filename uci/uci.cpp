#include "uci/uci.h"

#include <iostream>
#include <sstream>

#include "board/bitboard.h"
#include "board/psq.h"
#include "evaluation/bitbase.h"
#include "evaluation/pawns.h"
#include "evaluation/thread_caches.h"
#include "evaluation/trace.h"
#include "search/statistics.h"
#include "uci/benchmark.h"
#include "uci/notation.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/search_commands.h"
#include "search/thread.h"

namespace brinewolf {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void initEngineTables() {
  initOptions();
  initPieceSquareScores();
  initBitboards();
  initHashKeys();
  initKpkBitbase();
  initSearch();
  initPawnTables();
}

std::unique_ptr<StateRecordList> setupStates = std::make_unique<StateRecordList>(1);

void positionCommand(Position& pos, std::istream& words) {
  std::string token, fen;
  words >> token;
  if (token == "startpos") {
    fen = StartFen;
    words >> token;  // the "moves" keyword, unchecked
  } else if (token == "fen") {
    while (words >> token && token != "moves") fen += token + " ";
  } else {
    return;
  }

  // The new list replaces the old one only once its position is set: text
  // that is refused leaves the position, its records and the game as they were.
  auto states = std::make_unique<StateRecordList>(1);
  if (!pos.setFromFen(fen, optionAsInt(globalOptions.at("UCI_Chess960")), &states->back(),
                      threadGroup.mainThread()))
    return;
  setupStates = std::move(states);

  while (words >> token) {
    Move m = parseMove(pos, token);
    if (m == NoMove) break;
    setupStates->emplace_back();
    pos.makeMove(m, setupStates->back(), pos.moveGivesCheck(m));
  }
}

bool setoptionCommand(std::istream& words) {
  std::string token, name, value;
  words >> token;  // normally "name", unchecked
  while (words >> token && token != "value") name += (name.empty() ? "" : " ") + token;
  while (words >> token) value += (value.empty() ? "" : " ") + token;

  auto entry = globalOptions.find(name);
  if (entry == globalOptions.end()) {
    std::cout << OutputLock << "No such option: " << name << std::endl << OutputUnlock;
    return false;
  }
  assignOptionText(entry->second, value);
  return true;
}

void uciCommand() {
  std::ostringstream reply;
  reply << "id name " << engineIdentity(true) << "\n";
  printOptions(reply, globalOptions) << "\nuciok";
  std::cout << OutputLock << reply.str() << std::endl << OutputUnlock;
}

// "eval" evaluates with caches of its own: the value is the same as with the
// main search thread's caches, and a search running meanwhile is left alone.
void evalCommand(const Position& pos) {
  static const std::unique_ptr<ThreadCaches> caches = std::make_unique<ThreadCaches>();
  std::cout << OutputLock << evaluationReport(pos, *caches) << std::endl << OutputUnlock;
}

namespace {

// Commands that change what a search reads (options, the search state, the
// loop's position records) wait for the running search first. A search that
// only "stop" or "ponderhit" can end is stopped, so the loop cannot hang.
void finishRunningSearch() {
  if (searchLimits.infinite || searchLimits.isPondering()) stopCommand();
  waitForSearchEnd();
}

// The benchmark hands its own lists to the thread group, which drops the one
// it held. When that is the loop's (a "go" took it over), the loop's position
// first moves onto a list of its own.
void keepOwnStates(Position& pos) {
  if (setupStates) return;
  auto states = std::make_unique<StateRecordList>(1);
  if (pos.setFromFen(pos.toFen(), pos.chess960(), &states->back(), threadGroup.mainThread()))
    setupStates = std::move(states);
}

}  // namespace

CommandOutcome runCommand(Position& pos, const std::string& command) {
  std::istringstream words(command);
  std::string token;
  words >> token;
  if (token == "go" || token == "setoption" || token == "ucinewgame" || token == "flip" ||
      token == "bench" || token == "perft")
    finishRunningSearch();
  if (token == "bench") keepOwnStates(pos);

  if (token == "quit") {
    stopCommand();
    return CommandOutcome::Quit;
  }
  bool worked = true;
  if (token == "stop")
    stopCommand();
  else if (token == "ponderhit")
    ponderhitCommand();  // acts as "stop" when the search waits for it
  else if (token == "uci")
    uciCommand();
  else if (token == "ucinewgame")
    newGameCommand();
  else if (token == "isready")
    std::cout << OutputLock << "readyok" << std::endl << OutputUnlock;
  else if (token == "go")
    goCommand(pos, setupStates, words);
  else if (token == "position")
    positionCommand(pos, words);
  else if (token == "setoption")
    worked = setoptionCommand(words);
  else if (token == "flip")
    pos.flipColors();
  else if (token == "bench")
    worked = runBenchmark(pos, words);
  else if (token == "d")
    printBoard(std::cout << OutputLock, pos) << std::endl << OutputUnlock;
  else if (token == "eval")
    evalCommand(pos);
  else if (token == "perft")
    worked = perftCommand(pos, words);
  else {
    std::cout << OutputLock << "Unknown command: " << command << std::endl << OutputUnlock;
    worked = false;
  }
  return worked ? CommandOutcome::Done : CommandOutcome::Failed;
}

int uciCommandLoop(int argc, char* argv[]) {
  Position pos;
  pos.setFromFen(StartFen, false, &setupStates->back(), threadGroup.mainThread());

  std::string command;
  for (int i = 1; i < argc; ++i) command += std::string(argv[i]) + " ";

  int exitCode = 0;
  if (argc > 1) {
    if (runCommand(pos, command) == CommandOutcome::Failed) exitCode = 1;
  } else {
    while (true) {
      if (!std::getline(std::cin, command)) command = "quit";
      if (runCommand(pos, command) == CommandOutcome::Quit) break;
    }
  }
  waitForSearchEnd();
  return exitCode;
}

}  // namespace brinewolf
