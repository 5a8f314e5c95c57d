// The benchmark behind "bench" and "perft": a list of positions searched (or
// leaf-counted) one after another, with totals on the error stream.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "board/types.h"

namespace brinewolf {

class Position;

extern const std::vector<std::string> BenchPositions;

// Deepest leaf count accepted; each level costs a move list on the stack.
constexpr int MaxPerftDepth = MaxPly;

// Words, each with its default: table size (16), threads (1), limit (13),
// positions ("default", "current" or a file name), limit kind ("depth",
// "time", "nodes", "mate" or "perft"). The current position is only read.
// False when the command ended with a message (a limit that is no number, a
// perft too deep, a positions file that cannot be opened); refused FEN texts
// are skipped and do not count as a failure.
bool runBenchmark(const Position& current, std::istream& words);

// "perft <depth>": a leaf count of the current position through the
// benchmark, re-applying "Hash" and "Threads". A missing or unreadable depth
// counts as 0, which lists every legal move once. False as for runBenchmark.
bool perftCommand(const Position& current, std::istream& words);

}  // namespace brinewolf
