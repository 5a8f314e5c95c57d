// Syzygy endgame tables: registry, win/draw/loss and distance-to-zero probes.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "search/root_candidate.h"

namespace brinewolf {

struct UciOption;

// -2 loss, -1 loss saved by the 50-move rule, 0 draw, 1 win spoiled by the
// 50-move rule, 2 win; from the side to move's view.
using WdlOutcome = int;
// 0 no answer, 1 read from a table, 2 decided by a capture, -1 (distance probe
// only) found by a one-ply search because the table stores the other side.
using ProbeStatus = int;

// Root scores of the five outcomes, indexed by outcome + 2.
extern const Value WdlToScore[5];
// Distance that stands for an outcome reached by a zeroing move, by outcome + 2.
extern const int DtzForWdl[5];

// Largest piece count among the registered tables, 0 when none.
extern int maxTablePieces;

// Rebuilds the registry from a ';'-separated directory list ("" or "<empty>"
// for none) and reports the number of tables found.
void initTablebases(const std::string& paths);
void handleTablebasePathChange(const UciOption& option);
int registeredTableCount();

WdlOutcome lookupWdl(Position& pos, ProbeStatus& status);
// Signed distance to the next zeroing move; see the status before the value.
int lookupDtz(Position& pos, ProbeStatus& status);

// Root ranking. Each rescores the candidates with their tablebase values,
// keeps (in their order) only those that preserve the root's result and sets
// score to the root's score. False as soon as a probe fails, and when no
// candidate preserves the root's result (a list restricted to moves that
// spoil it): then no candidate is removed, though some may have been rescored
// (and the win/draw/loss ranking may have set score). pos is left as it was.
bool rankRootMovesByDtz(Position& pos, std::vector<RootCandidate>& rootMoves, Value& score);
bool rankRootMovesByWdl(Position& pos, std::vector<RootCandidate>& rootMoves, Value& score);

// Whether a position repeated in the game behind this record (a repetition
// 4, 6, 8, ... plies back within the reversible moves of some earlier record).
bool historyHasRepetition(const StateRecord* record);

// Table name of the position's material (white first, or black first with swap).
std::string materialName(const Position& pos, bool swap);
// Material key of the position's piece counts, colours exchanged with swap.
Key materialKeyOf(const Position& pos, bool swap);

}  // namespace brinewolf
