/*
 * Runs a list of positions one after another through either the search threads or a plain leaf
 * count, and prints the summed nodes, time and speed on the error stream. The words are read
 * first, then the options are applied and the search state cleared, then the limit and the
 * position list are settled before the clock starts. Searches share one Position and the global
 * thread group, so each must finish before the next is set up. The perft command only builds a
 * word list and goes through the same path.
 */
#include "uci/benchmark.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "board/perft.h"
#include "board/position.h"
#include "search/statistics.h"
#include "uci/debug.h"
#include "uci/options.h"
#include "search/limits.h"
#include "search/thread.h"

namespace brinewolf {

// The reported node counts depend on these exact texts and their order.
const std::vector<std::string> BenchPositions = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "3b4/5kp1/1p1p1p1p/pP1PpP1P/P1P1P3/3KN3/8/8 w - - 0 1",
    "2K5/p7/7P/5pR1/8/5k2/r7/8 w - - 0 1",
    "8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w - - 0 1",
    "7k/3p2pp/4q3/8/4Q3/5Kp1/P6b/8 w - - 0 1",
    "8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w - - 0 1",
    "8/1p3pp1/7p/5P1P/2k3P1/8/2K2P2/8 w - - 0 1",
    "8/pp2r1k1/2p1p3/3pP2p/1P1P1P1P/P5KR/8/8 w - - 0 1",
    "8/3p4/p1bk3p/Pp6/1Kp1PpPp/2P2P1P/2P5/5B2 b - - 0 1",
    "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1",
    "6k1/6p1/P6p/r1N5/5p2/7P/1b3PP1/4R1K1 w - - 0 1",
    "1r3k2/4q3/2Pp3b/3Bp3/2Q2p2/1p1P2P1/1P2KP2/3N4 w - - 0 1",
    "6k1/4pp1p/3p2p1/P1pPb3/R7/1r2P1PP/3B1P2/6K1 w - - 0 1",
    "8/3p3B/5p2/5P2/p7/PP5b/k7/6K1 w - - 0 1",
    "8/8/8/8/5kp1/P7/8/1K1N4 w - - 0 1",
    "8/8/8/5N2/8/p7/8/2NK3k w - - 0 1",
    "8/3k4/8/8/8/4B3/4KB2/2B5 w - - 0 1",
    "8/8/1P6/5pr1/8/4R3/7k/2K5 w - - 0 1",
    "8/2p4P/8/kr6/6R1/8/8/1K6 w - - 0 1",
    "8/8/3P3k/8/1p6/8/1P6/1K3n2 b - - 0 1",
    "8/R7/2q5/8/6k1/8/1P5p/K6R w - - 0 124",
    "8/8/8/8/8/6k1/6p1/6K1 w - -",
    "5k2/5P2/5K2/8/8/8/8/8 b - -",
    "8/8/8/8/8/4k3/4p3/4K3 w - -",
    "8/8/8/8/8/5K2/8/3Q1k2 b - -",
    "7k/7P/6K1/8/3B4/8/8/8 b - -",
};


bool runBenchmark(const Position& current, std::istream& words) {
  std::string hash = "16", threads = "1", limitText = "13", positions = "default",
              limitKind = "depth";
  // Reading stops at the first absent word, and a failed read leaves its string alone, so the
  // later defaults hold. "32 4" sets the table size and threads and still searches to depth 13.
  if (words >> hash && words >> threads && words >> limitText && words >> positions)
    words >> limitKind;

  // These take effect before the limit is checked, so a command refused further down has already
  // changed both options and cleared the search.
  assignOptionText(globalOptions.at("Hash"), hash);
  assignOptionText(globalOptions.at("Threads"), threads);
  clearSearch();

  int32_t limit;
  if (!parseLeadingInt(limitText, limit)) {
    std::cerr << "Bench limit is not a number: " << limitText << std::endl;
    return false;
  }
  const bool perft = limitKind == "perft";
  if (perft && limit > MaxPerftDepth) {
    std::cerr << "Perft depth must be at most " << MaxPerftDepth << std::endl;
    return false;
  }

  std::vector<std::string> fens;
  if (positions == "default") {
    fens = BenchPositions;
  } else if (positions == "current") {
    fens.push_back(current.toFen());
  } else {
    std::ifstream file(positions);
    if (!file.is_open()) {
      std::cerr << "Unable to open file " << positions << std::endl;
      return false;
    }
    // Blank lines are dropped here. Other text is kept even if it is no FEN, so it counts in the
    // total shown as "Position: 3/10" and is refused later.
    for (std::string line; std::getline(file, line);)
      if (!line.empty()) fens.push_back(line);
  }

  SearchLimits limits;
  // A kind that matches none of these words is taken as a depth. A negative node count becomes 0
  // before the cast, since as an unsigned number it would turn into a huge limit.
  if (limitKind == "time")
    limits.moveTime = limit;
  else if (limitKind == "nodes")
    limits.nodes = static_cast<uint64_t>(std::max(limit, 0));
  else if (limitKind == "mate")
    limits.mate = std::max(limit, 0);  // a mate that cannot be found would never end
  else
    limits.depth = limit;

  const bool chess960 = optionAsInt(globalOptions.at("UCI_Chess960"));
  const int64_t start = nowMilliseconds();
  uint64_t nodes = 0;
  Position pos;
  // A leaf count needs no search thread; the group may not be running then.
  SearchThread* const owner = threadGroup.size() ? threadGroup.mainThread() : nullptr;
  for (size_t i = 0; i < fens.size(); ++i) {
    // Each position gets a fresh list with one record, which setFromFen is given by address; the
    // list must therefore stay alive while the position uses it.
    auto states = std::make_unique<StateRecordList>(1);
    const bool accepted =
        pos.setFromFen(fens[i], chess960, &states->back(), owner);
    std::cerr << "\nPosition: " << i + 1 << "/" << fens.size() << std::endl;
    if (!accepted) {
      // Nothing to count or search in text that is not a playable position.
      std::cerr << "Invalid FEN skipped: " << fens[i] << std::endl;
      continue;
    }
    if (perft)
      nodes += perftRoot(pos, limit);
    else
    {
      // Set again for each position, so a time limit applies to each search and not to the whole
      // run.
      limits.startTime = nowMilliseconds();
      threadGroup.startSearch(pos, states, limits);
      // The search runs on other threads. Without this wait the node total would be read too
      // early, and the next round would overwrite the position during the search.
      threadGroup.mainThread()->waitUntilIdle();
      nodes += threadGroup.totalNodes();
    }
  }

  // The extra millisecond keeps the speed division from dividing by zero on a very short run. 5000
  // nodes in a measured 249 ms count as 250 ms and give 20000 per second.
  const int64_t elapsed = nowMilliseconds() - start + 1;
  debugPrintCounters();
  std::cerr << "\n==========================="
            << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << nodes
            << "\nNodes/second    : " << nodes * 1000 / static_cast<uint64_t>(elapsed)
            << std::endl;
  return true;
}

bool perftCommand(const Position& current, std::istream& words) {
  int depth = 0;
  words >> depth;  // no number reads as 0; a number beyond int range as its nearest limit
  // Passing the present option values keeps the benchmark's own defaults from replacing them. With
  // Hash 64, Threads 2 and depth 5 the words are "64 2 5 current perft".
  std::istringstream benchWords(std::to_string(optionAsInt(globalOptions.at("Hash"))) + " " +
                                std::to_string(optionAsInt(globalOptions.at("Threads"))) + " " +
                                std::to_string(depth) + " current perft");
  return runBenchmark(current, benchWords);
}

}  // namespace brinewolf
