// Win/draw/loss and distance-to-zero probes.
#include <algorithm>
#include <cstring>

#include "board/movegen.h"
#include "tablebases/internal.h"

namespace brinewolf {

using namespace tb;

// Answers outcome and distance probes by joining stored table values with small searches over
// moves the tables do not account for. An outcome probe tries captures first, then tableValue
// finds the record, loads it on first use, orients the position, turns its piece squares into an
// index and decodes that. A distance probe runs the same outcome search, whose result and status
// decide whether a table from dtzCache is needed. Both public probes merge en passant in last.
// Status 0 makes the returned number meaningless, so test it first.
const int DtzForWdl[5] = {-1, -101, 0, 101, 1};

namespace {

// Captures of at most six pieces fit many times over; the room covers any
// position so that a probe of a larger one cannot overrun it.
constexpr int ProbeListSize = MoveListCapacity + 64;

// Value map by outcome + 2: a win uses map 0, a loss 1, a win spoiled by the 50-move rule 2, a
// saved loss 3. The middle entry is a filler, since lookupDtz settles draws earlier.
constexpr int DtzMapSelect[5] = {1, 3, 0, 2, 0};
// Flag bit, by outcome + 2, that says the table already counts plies. The zeros match no bit, so
// those outcomes are doubled in readDtz.
constexpr int DtzPlyFlags[5] = {8, 0, 0, 0, 4};

// Colour flip, square flip and side index of a probe.
struct Orientation {
  int colorFlip = 0;
  // Xored into a square, 56 mirrors the ranks and keeps the file: 12 becomes 52.
  int squareFlip = 0;
  int side = 0;
};

// A symmetric table is read through side 0, so a position with Black to move is turned round.
// Otherwise a differing key means exchanged colours: for KvKQ with White to move, read from the
// KQvK table, White plays the table's Black and side is 1.
Orientation orientationOf(const Position& pos, const TablebaseRecordHead& t) {
  Orientation o;
  if (t.symmetric) {
    if (pos.side() == Black) o.colorFlip = 8, o.squareFlip = 56;
  } else if (t.key != pos.materialKey()) {
    o.colorFlip = 8, o.squareFlip = 56, o.side = pos.side() == White;
  } else {
    o.side = pos.side() == Black;
  }
  return o;
}

// Appends the squares of the pieces of one code, lowest first. False when the
// position's pieces do not fit the table's piece list.
bool appendSquares(const Position& pos, uint8_t pc, int flip, int squareFlip, Square* squares,
                   int& count, int n) {
  Piece piece = pc ^ flip;
  Bitboard b = pos.piecesOf(colorOf(piece), typeOf(piece));
  // Must fail on a missing piece: callers loop until count reaches n, and a pass that adds nothing
  // would repeat forever.
  if (!b) return false;
  for (; b; b &= b - 1) {
    if (count >= n) return false;
    squares[count++] = lowestSquare(b) ^ squareFlip;
  }
  return true;
}

bool loadWdl(WdlTable& t, const Position& pos) {
  std::string name = materialName(pos, pos.materialKey() != t.key);
  FileMapping file;
  MapResult r = mapTableFile(name, ".rtbw", file);
  if (r == MapResult::NotFound) {
    printMessageLine("Could not find " + name + ".rtbw");
    return false;
  }
  static const uint8_t Magic[4] = {0x71, 0xE8, 0x23, 0x5D};
  if (r != MapResult::Mapped || file.length < 4 || std::memcmp(file.address, Magic, 4) != 0 ||
      !parseWdlFile(t, file)) {
    printMessageLine("Corrupted table.");
    unmapFile(file);
    for (PawnFileSection& s : t.sections) s = PawnFileSection{};
    return false;
  }
  t.mapping = file;
  t.base = file.address;
  return true;
}

// The stored outcome of the position itself, without captures.
int tableValue(Position& pos, ProbeStatus& status) {
  Key key = pos.materialKey();
  if (key == (ZobristKeys.pieceSquare[WhiteKing][0] ^ ZobristKeys.pieceSquare[BlackKing][0]))
    return 0;
  MaterialHashSlot* slot = nullptr;
  WdlTable* t = findTable(key, &slot);
  if (!t) {
    status = 0;
    return 0;
  }
  // Double-checked loading: this acquire pairs with the release store below, so a thread that sees
  // ready set also sees the parsed sections. The test under the mutex keeps a waiting thread from
  // loading again.
  if (!t->ready.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(tablebaseMutex);
    if (!t->ready.load(std::memory_order_relaxed)) {
      // The key is gone when another thread's load failed while this one
      // waited: that thread has reported the file, which is not tried again.
      if (slot->key.load(std::memory_order_relaxed) != key || !loadWdl(*t, pos)) {
        removeTable(*t);
        status = 0;
        return 0;
      }
      t->ready.store(true, std::memory_order_release);
    }
  }

  Orientation o = orientationOf(pos, *t);
  const int n = t->pieceCount;
  Square squares[TablePieceLimit];
  int f;
  if (t->hasPawns) {
    // The leading pawns come from side 0's list; the rest from the probed side.
    int count = 0;
    // Leading pawns go first because they choose the file section, and that section's piece list
    // gives the order of the remaining pieces.
    if (!appendSquares(pos, t->sections[0].pieceCodes[0][0], o.colorFlip, o.squareFlip, squares, count, n) ||
        count != t->leadingPawnCount) {
      status = 0;
      return 0;
    }
    f = pawnFileClass(t->leadingPawnCount, squares);
    const uint8_t* rest = t->sections[f].pieceCodes[o.side];
    while (count < n)
      if (!appendSquares(pos, rest[count], o.colorFlip, o.squareFlip, squares, count, n)) {
        status = 0;
        return 0;
      }
  } else {
    f = 0;
    int count = 0;
    // Without pawns, mirroring the board top to bottom does not change the outcome, so exchanging
    // colours is enough.
    while (count < n)
      if (!appendSquares(pos, t->sections[0].pieceCodes[o.side][count], o.colorFlip, 0, squares, count, n)) {
        status = 0;
        return 0;
      }
  }
  const PawnFileSection& sec = t->sections[f];
  uint64_t index =
      t->hasPawns
          ? pawnTableIndex(n, t->leadingPawnCount, t->otherPawnCount, sec.groupSizes[o.side],
                           squares, sec.factors[o.side])
          : pawnlessTableIndex(n, t->encodingType, sec.groupSizes[o.side], squares,
                               sec.factors[o.side]);
  int value = decodeValue(*sec.decoders[o.side], index);
  // Stored values 0 to 4 stand for -2 to 2, so 4 is returned as a win; other values fail the
  // probe.
  if (value < 0 || value > 4) {
    status = 0;
    return 0;
  }
  return value - 2;
}

bool isZeroingCapture(const Position& pos, Move m) {
  return !pos.isEmpty(moveTo(m)) && moveKind(m) != CastlingMove && moveKind(m) != EnPassantMove;
}

// True when a legal move other than en passant exists; `list` holds the
// evasions or captures already generated.
bool hasOtherLegalMove(const Position& pos, ScoredMove* list, ScoredMove* end) {
  for (ScoredMove* m = list; m < end; ++m)
    if (moveKind(m->move) != EnPassantMove && pos.isLegalMove(m->move)) return true;
  // In check the list held the evasions, so nothing is left to try; otherwise the quiet moves
  // still need a look.
  if (pos.checkers()) return false;
  ScoredMove quiets[ProbeListSize];
  ScoredMove* quietEnd = generateQuiets(pos, quiets);
  for (ScoredMove* m = quiets; m < quietEnd; ++m)
    if (pos.isLegalMove(m->move)) return true;
  return false;
}

}  // namespace

namespace tb {

// Negamax over captures with an alpha-beta window in outcome units. Legal captures are probed
// recursively until one reaches beta; if none does, the best competes with the position's stored
// value. Status must be nonzero on entry, since a successful tableValue leaves it untouched.
WdlOutcome lookupWdlWithCaptures(Position& pos, int alpha, int beta, ProbeStatus& status) {
  ScoredMove list[ProbeListSize];
  const bool inCheck = pos.checkers();
  ScoredMove* end = inCheck ? generateEvasions(pos, list) : generateCaptures(pos, list);
  if (!inCheck) {
    ScoredMove* generated = end;
    // Adds the lesser promotions for capturing queen promotions, as one of them can be the better
    // move. Stopping at the old end keeps the scan off its own additions; end + 3 keeps them
    // inside the list.
    for (ScoredMove* m = list; m < generated && end + 3 <= list + ProbeListSize; ++m) {
      Move move = m->move;
      if (moveKind(move) == PromotionMove && promotionType(move) == Queen &&
          !pos.isEmpty(moveTo(move)))
        for (PieceType pt : {Rook, Bishop, Knight})
          *end++ = {makeSpecialMove(PromotionMove, moveFrom(move), moveTo(move), pt), 0};
    }
  }
  StateRecord st;
  for (ScoredMove* m = list; m < end; ++m) {
    Move move = m->move;
    if (!isZeroingCapture(pos, move) || !pos.isLegalMove(move)) continue;
    pos.makeMove(move, st, pos.moveGivesCheck(move));
    int v = -lookupWdlWithCaptures(pos, -beta, -alpha, status);
    pos.unmakeMove(move);
    if (status == 0) return 0;
    if (v > alpha) {
      if (v >= beta) {
        status = 2;
        return v;
      }
      alpha = v;
    }
  }
  int v = tableValue(pos, status);
  if (status == 0) return 0;
  if (v > alpha) {
    status = 1;
    return v;
  }
  // The table did not beat alpha. A positive alpha is reported as a deciding capture; a drawing
  // capture still gives status 1.
  status = alpha > 0 ? 2 : 1;
  return alpha;
}

// Best outcome of the legal en-passant captures among the moves, from the side
// to move's view; -3 when there is none. A failed probe leaves status 0.
int bestEnPassantOutcome(Position& pos, ScoredMove* list, ScoredMove* end, ProbeStatus& status) {
  int best = -3;
  StateRecord st;
  for (ScoredMove* m = list; m < end; ++m) {
    Move move = m->move;
    if (moveKind(move) != EnPassantMove || !pos.isLegalMove(move)) continue;
    pos.makeMove(move, st, pos.moveGivesCheck(move));
    int e = -lookupWdlWithCaptures(pos, -2, 2, status);
    pos.unmakeMove(move);
    if (status == 0) return best;
    best = std::max(best, e);
  }
  return best;
}

}  // namespace tb

WdlOutcome lookupWdl(Position& pos, ProbeStatus& status) {
  status = 1;
  int v = lookupWdlWithCaptures(pos, -2, 2, status);
  if (pos.enPassantSquare() == NoSquare) return v;
  if (status == 0) return 0;

  ScoredMove list[ProbeListSize];
  ScoredMove* end = pos.checkers() ? generateEvasions(pos, list) : generateCaptures(pos, list);
  int epBest = bestEnPassantOutcome(pos, list, end, status);
  if (status == 0) return 0;
  if (epBest == -3) return v;
  if (epBest >= v) return epBest;
  // The tables know nothing of en passant, so a position whose sole legal move is that capture
  // looks like stalemate to them. With v = 0 and epBest = -2 the draw therefore stands if another
  // legal move exists; otherwise the capture is forced and the answer is -2.
  if (v != 0) return v;
  return hasOtherLegalMove(pos, list, end) ? 0 : epBest;
}

// ---------------------------------------------------------------------------
// Distance to zero.

namespace {

// Fills slot 0, which the caller has emptied. The keys are stored before the file is opened, so
// after a failure the slot keeps a null table and later probes do not retry the file while it
// lasts.
void cacheDtzTable(const std::string& name, Key key, Key swappedKey) {
  DtzCacheSlot& slot = dtzCache[0];
  slot.key = key;
  slot.swappedKey = swappedKey;
  slot.table.reset();
  WdlTable* w = findTable(key);
  if (!w) return;
  std::unique_ptr<DtzTable> t;
  if (w->hasPawns) t = std::make_unique<PawnDtzTable>();
  else t = std::make_unique<PawnlessDtzTable>();
  t->key = w->key;
  t->pieceCount = w->pieceCount;
  t->symmetric = w->symmetric;
  t->hasPawns = w->hasPawns;
  t->encodingType = w->encodingType;
  t->leadingPawnCount = w->leadingPawnCount;
  t->otherPawnCount = w->otherPawnCount;
  std::copy(std::begin(w->materialCounts), std::end(w->materialCounts), t->materialCounts);

  FileMapping file;
  MapResult r = mapTableFile(name, ".rtbz", file);
  if (r == MapResult::NotFound) return;
  static const uint8_t Magic[4] = {0xD7, 0x66, 0x0C, 0xA5};
  if (r != MapResult::Mapped || file.length < 4 || std::memcmp(file.address, Magic, 4) != 0 ||
      !parseDtzFile(*t, file)) {
    printMessageLine("Corrupted table.");
    unmapFile(file);
    return;
  }
  t->mapping = file;
  t->base = file.address;
  slot.table = std::move(t);
}

void dropLastSlot() {
  DtzCacheSlot& last = dtzCache[63];
  if (last.table) unmapFile(last.table->mapping);
  last = DtzCacheSlot{};
}

// The cached table of the position's material, loading it when needed;
// null when there is none (a failed load stays remembered in its slot).
DtzTable* findDtzTable(const Position& pos, bool& registered) {
  Key key = pos.materialKey();
  registered = true;
  if (dtzCache[0].key == key || dtzCache[0].swappedKey == key) return dtzCache[0].table.get();
  for (int i = 1; i < 64; ++i)
    if (dtzCache[i].key == key) {
      std::rotate(dtzCache, dtzCache + i, dtzCache + i + 1);
      return dtzCache[0].table.get();
    }
  WdlTable* w = findTable(key);
  if (!w) {
    registered = false;
    return nullptr;
  }
  bool mirror = key != w->key;
  // The least recently used table gives way: its emptied slot is rotated to the front, and slots 0
  // to 62 move back by one.
  dropLastSlot();
  std::rotate(dtzCache, dtzCache + 63, dtzCache + 64);
  cacheDtzTable(materialName(pos, mirror), materialKeyOf(pos, mirror), materialKeyOf(pos, !mirror));
  return dtzCache[0].table.get();
}

// Reads the table's value for the position: false with `otherSide` when the
// table stores the other side to move; false with status 0 on bad data.
bool readDtz(const Position& pos, const DtzTable& t, int wdl, int& res, bool& otherSide) {
  otherSide = false;
  Orientation o = orientationOf(pos, t);
  const int n = t.pieceCount;
  Square squares[TablePieceLimit];
  int count = 0, f = 0;
  if (t.hasPawns) {
    if (!appendSquares(pos, t.sections[0].pieceCodes[0], o.colorFlip, o.squareFlip, squares,
                       count, n) ||
        count != t.leadingPawnCount)
      return false;
    f = pawnFileClass(t.leadingPawnCount, squares);
    // Bit 0 tells which side to move the table stores. It is kept per file class, so the pawns
    // must have fixed f first.
    if ((t.flags[f] & 1) != o.side) return otherSide = true, false;
  } else if (!t.symmetric && (t.flags[0] & 1) != o.side) {
    return otherSide = true, false;
  }
  const DtzFileSection& sec = t.sections[f];
  while (count < n)
    if (!appendSquares(pos, sec.pieceCodes[count], o.colorFlip, t.hasPawns ? o.squareFlip : 0,
                       squares, count, n))
      return false;
  uint64_t index = t.hasPawns ? pawnTableIndex(n, t.leadingPawnCount, t.otherPawnCount,
                                               sec.groupSizes, squares, sec.factors)
                              : pawnlessTableIndex(n, t.encodingType, sec.groupSizes, squares,
                                                   sec.factors);
  int v = decodeValue(*sec.decoder, index);
  if (v < 0) return false;
  const int flags = t.flags[f];
  if (flags & 2) {
    int map = DtzMapSelect[wdl + 2];
    if (v >= t.valueMapLengths[f][map]) return false;
    v = t.valueMapBase[t.valueMapOffsets[f][map] + v];
  }
  // Values counted in moves are doubled into plies: a decoded 7 for a win becomes 14, or stays 7
  // when flag 4 is set.
  if (!((flags & DtzPlyFlags[wdl + 2]) && (wdl & 1) == 0)) v *= 2;
  res = v;
  return true;
}

}  // namespace

// Settles what it can from outcomes before opening a distance table: draws give 0, winning
// captures 1 or 101, then winning pawn moves are tried. If the table holds the other side to move,
// a search one ply deep replaces it.
int lookupDtz(Position& pos, ProbeStatus& status) {
  status = 1;
  int v = 0;
  int wdl = lookupWdlWithCaptures(pos, -2, 2, status);
  ScoredMove list[ProbeListSize];
  StateRecord st;
  const bool inCheck = pos.checkers();

  if (status == 0 || wdl == 0) {
    v = 0;
  } else if (status == 2) {
    v = wdl == 2 ? 1 : 101;
  } else {
    ScoredMove* end = nullptr;
    bool decided = false;
    if (wdl > 0) {
      end = inCheck ? generateEvasions(pos, list) : generateAllPseudoLegal(pos, list);
      for (ScoredMove* m = list; m < end && !decided; ++m) {
        Move move = m->move;
        // The outcome search covered captures, so pawn moves to empty squares are the zeroing
        // moves left. One that keeps the outcome fixes the distance at 1 or 101.
        if (typeOf(pos.pieceOn(moveFrom(move))) != Pawn || !pos.isEmpty(moveTo(move)) ||
            moveKind(move) == EnPassantMove || !pos.isLegalMove(move))
          continue;
        pos.makeMove(move, st, pos.moveGivesCheck(move));
        int w = -lookupWdl(pos, status);
        pos.unmakeMove(move);
        if (status == 0) return 0;
        if (w == wdl) {
          v = wdl == 2 ? 1 : 101;
          decided = true;
        }
      }
    }
    if (!decided) {
      bool registered;
      DtzTable* t = findDtzTable(pos, registered);
      int res = 0;
      bool otherSide = false;
      if (!t) {
        status = 0;
      } else if (readDtz(pos, *t, wdl, res, otherSide)) {
        // With res 6 a win becomes 7, a loss -7 and a spoiled win 107.
        int dtz = res + 1 + ((wdl & 1) ? 100 : 0);
        v = wdl > 0 ? dtz : -dtz;
      } else if (!otherSide) {
        status = 0;  // the table's data leads outside it
      } else {
        status = -1;
        if (wdl > 0) {
          int best = 65535;
          // En passant aside, a capture or pawn move that kept the win would have ended the probe
          // earlier, so both are skipped. If the opponent's distance after a move is -6, w is 6
          // and the candidate 7.
          for (ScoredMove* m = list; m < end; ++m) {
            Move move = m->move;
            if (pos.isCapture(move) || typeOf(pos.pieceOn(moveFrom(move))) == Pawn ||
                !pos.isLegalMove(move))
              continue;
            pos.makeMove(move, st, pos.moveGivesCheck(move));
            int w = -lookupDtz(pos, status);
            pos.unmakeMove(move);
            if (status == 0) return 0;
            if (w > 0 && w + 1 < best) best = w + 1;
          }
          v = best;
        } else {
          end = inCheck ? generateEvasions(pos, list) : generateAllPseudoLegal(pos, list);
          if (end == list) {
            v = -1;
          } else {
            int best = -1;
            // The smallest number is the longest resistance. Starting at -1 also covers a list
            // without a legal move, which is mate here.
            for (ScoredMove* m = list; m < end; ++m) {
              Move move = m->move;
              if (!pos.isLegalMove(move)) continue;
              pos.makeMove(move, st, pos.moveGivesCheck(move));
              int w;
              // A zeroing move in a plain loss counts as -1. When the 50-move rule saves the
              // position, a move that hands over a full win gets 0, which cannot lower best; other
              // zeroing moves get -101.
              if (st.halfmoveClock == 0) {
                w = wdl == -2 ? -1 : (lookupWdlWithCaptures(pos, 1, 2, status) == 2 ? 0 : -101);
              } else {
                w = -lookupDtz(pos, status) - 1;
              }
              pos.unmakeMove(move);
              if (status == 0) return 0;
              best = std::min(best, w);
            }
            v = best;
          }
        }
      }
    }
  }

  // En passant, which the tables leave out.
  if (pos.enPassantSquare() == NoSquare) return v;
  if (status == 0) return 0;
  ScoredMove* end = inCheck ? generateEvasions(pos, list) : generateCaptures(pos, list);
  int epBest = bestEnPassantOutcome(pos, list, end, status);
  if (status == 0) return 0;
  if (epBest == -3) return v;
  int d = DtzForWdl[epBest + 2];
  // En passant replaces v when its outcome is better: a saved loss yields to a draw or win, a
  // plain loss also to -101, a spoiled win to 1 or 101. A plain win merely shortens to 1.
  if (v < -100) {
    if (d >= 0) v = d;
  } else if (v < 0) {
    if (d >= 0 || d < -100) v = d;
  } else if (v > 100) {
    if (d > 0) v = d;
  } else if (v > 0) {
    if (d == 1) v = 1;
  } else {
    if (d >= 0) return d;
    return hasOtherLegalMove(pos, list, end) ? 0 : d;
  }
  return v;
}

}  // namespace brinewolf
