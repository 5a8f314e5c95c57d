// Syzygy endgame tables: registry, win/draw/loss and distance-to-zero probes.
#pragma once

#include <string>

#include "board/position.h"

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

// Seam: ranking the root moves by these probes waits for the search's root
// move list; until then "go" does not consult the tables.

// Table name of the position's material (white first, or black first with swap).
std::string materialName(const Position& pos, bool swap);
// Material key of the position's piece counts, colours exchanged with swap.
Key materialKeyOf(const Position& pos, bool swap);

}  // namespace brinewolf
