#include "search/root_tablebases.h"

#include "board/bitboard.h"
#include "tablebases/tablebases.h"
#include "uci/options.h"

namespace brinewolf {

bool tbHonour50MoveRule = true;
int tbDepthFloor = 1;
int tbPieceLimit = 0;
bool rootResolvedByTablebase = false;
Value tablebaseRootScore = 0;

void prepareRootTablebases(Position& pos, std::vector<RootCandidate>& rootMoves) {
  rootResolvedByTablebase = false;
  tbHonour50MoveRule = optionAsInt(globalOptions.at("Syzygy50MoveRule"));
  tbDepthFloor = optionAsInt(globalOptions.at("SyzygyProbeDepth"));
  tbPieceLimit = optionAsInt(globalOptions.at("SyzygyProbeLimit"));

  // With smaller tables only, their positions are probed at every depth.
  if (maxTablePieces < tbPieceLimit) {
    tbPieceLimit = maxTablePieces;
    tbDepthFloor = 0;
  }

  if (bitCount(pos.pieces()) > tbPieceLimit || pos.castlingRights()) return;

  rootResolvedByTablebase = rankRootMovesByDtz(pos, rootMoves, tablebaseRootScore);
  if (!rootResolvedByTablebase) {
    rootResolvedByTablebase = rankRootMovesByWdl(pos, rootMoves, tablebaseRootScore);
    if (!rootResolvedByTablebase) return;
    // The win/draw/loss tables keep a win but do not show how to convert it,
    // so the search goes on probing to find the way.
    if (tablebaseRootScore > 0) {
      if (!tbHonour50MoveRule) tablebaseRootScore = TablebaseWinValue;
      return;
    }
  }

  // The kept moves already preserve the result: no probing in the search.
  tbPieceLimit = 0;
  if (!tbHonour50MoveRule)
    tablebaseRootScore = tablebaseRootScore > 0   ? TablebaseWinValue
                         : tablebaseRootScore < 0 ? -TablebaseWinValue
                                                  : 0;
}

}  // namespace brinewolf
