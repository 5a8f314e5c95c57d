// Perft speed of one build: leaves per second of a position's move tree.
//   <name>-perft-speed [depth] [fen]   (default: the start position to depth 6)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/bitboard.h"
#include "board/perft.h"
#include "board/position.h"
#include "board/psq.h"
#include "uci/output.h"

using namespace brinewolf;

// Fills the constant tables, sets up the position, counts its move tree to the given depth and
// prints the leaves, the time and the rate. The clock runs around the count alone, so the setup
// does not lower the rate.
int main(int argc, char** argv) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : 6;
  const std::string fen =
      argc > 2 ? argv[2] : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  initPieceSquareScores();
  initBitboards();
  initHashKeys();

  Position pos;
  StateRecord record;
  // atoi yields 0 for text that is no number, so such a depth also ends here with the usage line.
  if (!pos.setFromFen(fen, false, &record, nullptr) || depth < 2) {
    std::fprintf(stderr, "usage: %s [depth >= 2] [fen]\n", argv[0]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const uint64_t leaves = perftCount(pos, depth);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: depth %d, %llu leaves in %.3f s, %.0f leaves/s\n", engineIdentity(false).c_str(),
              depth, static_cast<unsigned long long>(leaves), seconds, leaves / seconds);
  return 0;
}
