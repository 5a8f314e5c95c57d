#include "uci/search_commands.h"

#include <climits>
#include <istream>
#include <string>

#include "search/limits.h"
#include "search/thread.h"
#include "uci/notation.h"

namespace brinewolf {

namespace {

// A 32-bit field: a word that is no number stores 0 and one beyond the range
// its nearest limit; either ends the reading of the command.
bool readField(std::istream& words, int32_t& field) { return static_cast<bool>(words >> field); }

// The node limit: as a 32-bit field, with a negative number read as its
// nearest limit 0 (no limit) rather than wrapped to a huge count.
bool readNodes(std::istream& words, uint64_t& field) {
  std::string word;
  if (!(words >> word)) return false;
  size_t i = 0;
  const bool negative = word[0] == '-';
  if (word[0] == '+' || negative) ++i;
  if (i == word.size() || word[i] < '0' || word[i] > '9') return false;
  if (negative) return false;
  uint64_t value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(word[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) {
      field = UINT64_MAX;
      return false;
    }
    value = value * 10 + digit;
  }
  field = value;
  return true;
}

}  // namespace

void goCommand(Position& pos, std::unique_ptr<StateRecordList>& states, std::istream& words) {
  SearchLimits limits;
  limits.startTime = nowMilliseconds();

  std::string token;
  bool reading = true;
  while (reading && words >> token) {
    if (token == "searchmoves") {
      while (words >> token) limits.searchMoves.push_back(parseMove(pos, token));
    } else if (token == "wtime") {
      reading = readField(words, limits.time[White]);
    } else if (token == "btime") {
      reading = readField(words, limits.time[Black]);
    } else if (token == "winc") {
      reading = readField(words, limits.inc[White]);
    } else if (token == "binc") {
      reading = readField(words, limits.inc[Black]);
    } else if (token == "movestogo") {
      reading = readField(words, limits.movesToGo);
    } else if (token == "depth") {
      reading = readField(words, limits.depth);
    } else if (token == "nodes") {
      reading = readNodes(words, limits.nodes);
    } else if (token == "movetime") {
      reading = readField(words, limits.moveTime);
    } else if (token == "mate") {
      reading = readField(words, limits.mate);
    } else if (token == "infinite") {
      limits.infinite = 1;
    } else if (token == "ponder") {
      limits.ponder = 1;
    }
  }

  threadGroup.startSearch(pos, states, limits);
}

void stopCommand() { requestStop(); }

// Ponder is cleared before the flag is read, the reverse of the main search
// thread's order when it holds its stop (both sequentially consistent): a
// "ponderhit" that arrives just as the search holds its stop is then seen by
// one side or the other, and the search cannot go on waiting for it.
void ponderhitCommand() {
  searchLimits.ponder.store(0, std::memory_order_seq_cst);
  if (searchSignals.stopAfterPonderHit) requestStop();
}

void newGameCommand() {
  clearSearch();
  timeManager.nodeBudget = 0;
}

void waitForSearchEnd() { threadGroup.mainThread()->waitUntilIdle(); }

}  // namespace brinewolf
