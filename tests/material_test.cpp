// Material table: imbalance, phase, scale factors and the choice of endgame
// functions, checked against hand-computed figures and the colour flip.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "evaluation/thread_caches.h"
#include "search/thread.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

// Names an expected endgame function: "" none, a registered code, or one of
// the generic pairs.
const void* resolve(const ThreadCaches& caches, const std::string& name, Color strong) {
  // Callers compare addresses, so an empty name means that the entry must hold a null pointer.
  if (name.empty()) return nullptr;
  if (name == "lone") return &LoneKingEvaluators[strong];
  if (name == "bishop") return &BishopPawnsScalers[strong];
  if (name == "queen") return &QueenVsRookPawnsScalers[strong];
  if (name == "pawns") return &PawnsVsLoneKingScalers[strong];
  if (name == "pawn") return &PawnVsPawnScalers[strong];
  // A code such as KNNK or KRPKR is turned into a material key with the given colour as the strong
  // side. Value evaluators are looked up first and scalers second, so one column format serves
  // both kinds.
  const Key key = materialKeyForCode(name, strong);
  if (const void* v = caches.endgameRegistry.findValueEvaluator(key)) return v;
  return caches.endgameRegistry.findScaler(key);
}

struct MaterialCase {
  const char* fen;
  // Given for the position as written; the colour flip must negate it. With Black's queen missing
  // it is 118, and -118 once the colours are exchanged.
  int imbalance;
  Phase phase;
  // Indexed by colour, White first, like the scalers below.
  int scaleFactor[2];
  const char* value;  // value evaluator, filed for valueSide
  Color valueSide;
  const char* scalers[2];
};

// GoogleTest finds this overload by argument type and prints the FEN for a failing parameter
// instead of its raw bytes.
void PrintTo(const MaterialCase& c, std::ostream* os) { *os << c.fen; }

class MaterialTableCase : public WithSharedCaches<testing::TestWithParam<MaterialCase>> {};

TEST_P(MaterialTableCase, EntryAndColourFlip) {
  const MaterialCase& c = GetParam();
  Game game(c.fen);
  // The second pass sees the position with colours exchanged. XOR with flipped then swaps the two
  // colour indices, so one row of figures checks both sides: a KPK evaluator filed for Black is
  // expected for White in the second pass.
  for (int flipped = 0; flipped <= 1; ++flipped) {
    SCOPED_TRACE(game.pos.toFen());
    const MaterialInfo* e = probeMaterial(game.pos, *caches);
    EXPECT_EQ(e->key, game.pos.materialKey());
    EXPECT_EQ(e->imbalance, flipped ? -c.imbalance : c.imbalance);
    EXPECT_EQ(e->gamePhase, c.phase);
    EXPECT_EQ(e->valueEvaluator, resolve(*caches, c.value, c.valueSide ^ flipped));
    for (Color side = White; side <= Black; ++side) {
      EXPECT_EQ(e->scaleFactor[side ^ flipped], c.scaleFactor[side]) << "colour " << side;
      EXPECT_EQ(e->scalers[side ^ flipped], resolve(*caches, c.scalers[side], side ^ flipped))
          << "colour " << side;
    }
    EXPECT_EQ(probeMaterial(game.pos, *caches), e);  // a hit returns the same entry
    game.pos.flipColors();
  }
}

// Rows that name a registered code or the bare-king evaluator expect imbalance 0 and factors of
// 64, even where the material is unequal. The generic scalers appear beside a computed imbalance
// and may come with other factors, as in 13 and {64, 0} for the bishop with two pawns.
const MaterialCase materialCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 128, {64, 64}, "", White, {"", ""}},
    {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 118, 113, {64, 64}, "", White, {"", ""}},
    // Raw difference -743: truncated toward zero.
    {"4k2r/pppppp2/2n5/8/8/8/PPPPPP2/2B1K2R w - - 0 1", -46, 2, {64, 64}, "", White, {"", ""}},
    {"1n2k1n1/8/8/8/8/8/8/2B1KB2 w - - 0 1", 114, 0, {14, 14}, "", White, {"", ""}},
    {"4k2b/8/8/8/8/8/8/2B1KB2 w - - 0 1", 100, 0, {4, 0}, "", White, {"", ""}},
    {"4k2r/8/8/8/8/8/8/2B1K2R w - - 0 1", 8, 0, {14, 14}, "", White, {"", ""}},
    {"3qk3/8/8/8/8/8/4P3/3QK3 w - - 0 1", -4, 12, {48, 14}, "", White, {"", ""}},
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, {0, 0}, "", White, {"", ""}},
    {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 0, 0, {0, 0}, "", White, {"", ""}},
    // The registry comes first, then the bare king, then the registered scalers.
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, {64, 64}, "lone", White, {"", ""}},
    {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", 0, 0, {64, 64}, "KNNK", White, {"", ""}},
    {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 0, 0, {64, 64}, "KPK", Black, {"", ""}},
    {"4k2r/8/8/8/8/8/4P3/4K2R w - - 0 1", 0, 0, {64, 64}, "", White, {"KRPKR", ""}},
    {"4k2b/8/8/8/8/8/4P3/2B1K3 w - - 0 1", 0, 0, {64, 64}, "", White, {"KBPKB", ""}},
    // Generic scalers.
    {"4k3/8/8/8/P7/8/P7/2B1K3 w - - 0 1", 13, 0, {64, 0}, "", White, {"bishop", ""}},
    {"4k3/6p1/5r2/8/8/8/8/Q3K3 w - - 0 1", 32, 0, {64, 48}, "", White, {"queen", ""}},
    {"4k3/8/8/8/P7/8/P7/4K3 w - - 0 1", 0, 0, {64, 0}, "", White, {"pawns", ""}},
    {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", 0, 0, {48, 48}, "", White, {"pawn", "pawn"}},
    {"4k3/3pp3/8/8/8/8/4P3/4K3 w - - 0 1", 0, 0, {48, 64}, "", White, {"", ""}},
};

INSTANTIATE_TEST_SUITE_P(Table, MaterialTableCase, testing::ValuesIn(materialCases));

// The overload without caches has to find its table through the thread given to setFromFen.
// Comparing addresses proves that it filled an entry in that thread's own table.
TEST(MaterialTable, ProbeThroughOwnerThread) {
  auto thread = std::make_unique<SearchThread>();
  Position pos;
  StateRecord record;
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false, &record, thread.get()));
  const MaterialInfo* e = probeMaterial(pos);
  EXPECT_EQ(e, thread->materialTable.entryFor(pos.materialKey()));
  EXPECT_EQ(e->valueEvaluator, &LoneKingEvaluators[White]);
}

// A fresh table must not answer any key, 0 included, from a never-used slot.
TEST(MaterialTable, FreshSlotsNeverMatch) {
  auto caches = std::make_unique<ThreadCaches>();
  // Key 0 matters in practice: it is the pawn key of any position without pawns, so a zeroed slot
  // would look like a finished entry for it. The other values try small keys, both sides of a
  // power of two and keys with high bits set.
  for (Key key : {Key(0), Key(1), Key(8191), Key(8192), ~Key(0), Key(0x9D39247E33776D41)}) {
    EXPECT_NE(caches->materialTable.entryFor(key)->key, key);
    EXPECT_NE(caches->pawnTable.entryFor(key)->key, key);
  }
}

}  // namespace
}  // namespace brinewolf::test
