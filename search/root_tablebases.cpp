/*
 * Sets up the tablebase state for a search from its root position. The options are read first,
 * then cut down to what the tables cover, and only a position within those limits has its root
 * moves ranked. With no table registered the piece limit ends at zero at most, and every position
 * returns before the ranking.
 */
#include "search/root_tablebases.h"

#include "search/thread.h"
#include "uci/options.h"

namespace brinewolf {

bool tbHonour50MoveRule = false;
int32_t tbDepthFloor = 0;
int32_t tbPieceLimit = 0;
bool rootResolvedByTablebase = false;
Value tablebaseRootScore = 0;

namespace {

// Seam: the tablebase registry; until it exists no table is registered.
constexpr int32_t maxTablePieces = 0;

// Seam: ranking the root moves by the distance-to-zero and the
// win/draw/loss tables; without tables neither succeeds.
bool rankRootMovesByDtz(Position&, std::vector<RootCandidate>&, Value&) { return false; }
bool rankRootMovesByWdl(Position&, std::vector<RootCandidate>&, Value&) { return false; }

}  // namespace

void prepareRootTablebases(Position& pos, std::vector<RootCandidate>& rootMoves) {
  rootResolvedByTablebase = false;
  tbHonour50MoveRule = optionAsInt(globalOptions.at("Syzygy50MoveRule"));
  tbDepthFloor = optionAsInt(globalOptions.at("SyzygyProbeDepth"));
  tbPieceLimit = optionAsInt(globalOptions.at("SyzygyProbeLimit"));

  // A requested limit of 6 against 0 available pieces becomes 0, and the depth floor is dropped
  // with it.
  if (maxTablePieces < tbPieceLimit) {
    tbPieceLimit = maxTablePieces;
    tbDepthFloor = 0;
  }

  if (bitCount(pos.pieces()) > tbPieceLimit || pos.castlingRights()) return;

  rootResolvedByTablebase = rankRootMovesByDtz(pos, rootMoves, tablebaseRootScore);
  if (!rootResolvedByTablebase) {
    rootResolvedByTablebase = rankRootMovesByWdl(pos, rootMoves, tablebaseRootScore);
    if (!rootResolvedByTablebase) return;
    // A win found by the second ranking returns before tbPieceLimit is cleared, so the limit stays
    // in force for the search.
    if (tablebaseRootScore > 0) {
      if (!tbHonour50MoveRule) tablebaseRootScore = TablebaseWinValue;
      return;
    }
  }

  tbPieceLimit = 0;
  // When the 50-move rule is ignored only the sign counts: a score of 1 becomes the full
  // TablebaseWinValue and 0 stays a draw.
  if (!tbHonour50MoveRule)
    tablebaseRootScore = tablebaseRootScore > 0   ? TablebaseWinValue
                         : tablebaseRootScore < 0 ? -TablebaseWinValue
                                                  : 0;
}

}  // namespace brinewolf
