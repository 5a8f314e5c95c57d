// Endgame registry, value evaluators and scalers, reached the way the
// evaluation reaches them: through the material table of a thread's caches.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <typeindex>
#include <vector>

#include "board/random.h"
#include "evaluation/thread_caches.h"
#include "tests/engine_setup.h"

namespace brinewolf::test {
namespace {

class EndgameTest : public WithSharedCaches<testing::Test> {
 protected:
  static MaterialInfo* probe(const Position& pos) { return probeMaterial(pos, *caches); }
};

struct CodeCase {
  const char* code;
  std::type_index type;
  const char* fen;  // white has the strong half
};

// One position per code: strong half from a2 on, weak half from h7 leftwards.
const std::vector<CodeCase>& codeCases() {
  static const std::vector<CodeCase> cases = {
      {"KPK", typeid(KPKEvaluator), "8/7k/8/8/8/8/KP6/8 w - - 0 1"},
      {"KNNK", typeid(KNNKEvaluator), "8/7k/8/8/8/8/KNN5/8 w - - 0 1"},
      {"KBNK", typeid(KBNKEvaluator), "8/7k/8/8/8/8/KBN5/8 w - - 0 1"},
      {"KRKP", typeid(KRKPEvaluator), "8/6pk/8/8/8/8/KR6/8 w - - 0 1"},
      {"KRKB", typeid(KRKBEvaluator), "8/6bk/8/8/8/8/KR6/8 w - - 0 1"},
      {"KRKN", typeid(KRKNEvaluator), "8/6nk/8/8/8/8/KR6/8 w - - 0 1"},
      {"KQKP", typeid(KQKPEvaluator), "8/6pk/8/8/8/8/KQ6/8 w - - 0 1"},
      {"KQKR", typeid(KQKREvaluator), "8/6rk/8/8/8/8/KQ6/8 w - - 0 1"},
      {"KNPK", typeid(KNPKScaler), "8/7k/8/8/8/8/KNP5/8 w - - 0 1"},
      {"KNPKB", typeid(KNPKBScaler), "8/6bk/8/8/8/8/KNP5/8 w - - 0 1"},
      {"KRPKR", typeid(KRPKRScaler), "8/6rk/8/8/8/8/KRP5/8 w - - 0 1"},
      {"KRPKB", typeid(KRPKBScaler), "8/6bk/8/8/8/8/KRP5/8 w - - 0 1"},
      {"KBPKB", typeid(KBPKBScaler), "8/6bk/8/8/8/8/KBP5/8 w - - 0 1"},
      {"KBPKN", typeid(KBPKNScaler), "8/6nk/8/8/8/8/KBP5/8 w - - 0 1"},
      {"KBPPKB", typeid(KBPPKBScaler), "8/6bk/8/8/8/8/KBPP4/8 w - - 0 1"},
      {"KRPPKRP", typeid(KRPPKRPScaler), "8/5prk/8/8/8/8/KRPP4/8 w - - 0 1"},
  };
  return cases;
}

TEST_F(EndgameTest, RegistryFilesEachCodeUnderBothColoursKeys) {
  const EndgameRegistry& registry = caches->endgameRegistry;
  EXPECT_EQ(registry.valueEvaluators.size(), 16u);
  EXPECT_EQ(registry.scalers.size(), 16u);
  std::set<Key> keys;
  for (const auto& [key, e] : registry.valueEvaluators) keys.insert(key);
  for (const auto& [key, e] : registry.scalers) keys.insert(key);
  EXPECT_EQ(keys.size(), 32u);

  for (const CodeCase& c : codeCases()) {
    Game game(c.fen);
    for (Color strong = White; strong <= Black; ++strong) {
      // The key of the code is that of a real position with this material.
      const Key key = materialKeyForCode(c.code, strong);
      EXPECT_EQ(key, game.pos.materialKey()) << c.code << " strong " << strong;
      const ValueEvaluator* v = registry.findValueEvaluator(key);
      const ScalingEvaluator* s = registry.findScaler(key);
      ASSERT_NE(!v, !s) << c.code << ": filed in exactly one map";
      EXPECT_EQ(v ? std::type_index(typeid(*v)) : std::type_index(typeid(*s)), c.type) << c.code;
      EXPECT_EQ(v ? v->strongSide() : s->strongSide(), strong) << c.code;
      EXPECT_EQ(v ? v->weakSide() : s->weakSide(), strong ^ 1) << c.code;
      game.pos.flipColors();
    }
  }
}

TEST_F(EndgameTest, CodeKeyIgnoresPlacementAndSideToMove) {
  for (const char* fen : {"8/8/8/3k4/8/8/4P3/4K3 w - - 0 1", "k7/8/8/8/8/7P/8/7K b - - 5 40",
                          "8/1P6/8/8/8/8/K7/6k1 w - - 0 1"}) {
    Game game(fen);
    EXPECT_EQ(game.pos.materialKey(), materialKeyForCode("KPK", White)) << fen;
    game.pos.flipColors();
    EXPECT_EQ(game.pos.materialKey(), materialKeyForCode("KPK", Black)) << fen;
    EXPECT_NE(materialKeyForCode("KPK", White), materialKeyForCode("KPK", Black));
  }
}

// Counts live objects so that the registry's ownership can be seen.
class CountedEvaluator : public ValueEvaluator {
 public:
  explicit CountedEvaluator(Color c) : ValueEvaluator(c) { ++live; }
  ~CountedEvaluator() override { --live; }
  Value evaluate(const Position&) const override { return 7; }
  static inline int live = 0;
};

TEST(EndgameRegistryOwnership, ReRegistrationReplacesAndDeletes) {
  {
    auto registry = std::make_unique<EndgameRegistry>();
    const ValueEvaluator* before = registry->findValueEvaluator(materialKeyForCode("KPK", White));
    registry->registerEndgame<CountedEvaluator>("KPK");
    EXPECT_EQ(CountedEvaluator::live, 2);
    EXPECT_EQ(registry->valueEvaluators.size(), 16u);
    const ValueEvaluator* now = registry->findValueEvaluator(materialKeyForCode("KPK", White));
    EXPECT_NE(now, before);
    EXPECT_EQ(std::type_index(typeid(*now)), std::type_index(typeid(CountedEvaluator)));
    registry->registerEndgame<CountedEvaluator>("KPK");  // replaces the counted pair itself
    EXPECT_EQ(CountedEvaluator::live, 2);
    EXPECT_EQ(registry->valueEvaluators.size(), 16u);
  }
  EXPECT_EQ(CountedEvaluator::live, 0);
}

TEST(GenericEndgames, PairsAreIndexedByStrongColour) {
  for (Color c = White; c <= Black; ++c) {
    EXPECT_EQ(LoneKingEvaluators[c].strongSide(), c);
    EXPECT_EQ(LoneKingEvaluators[c].weakSide(), c ^ 1);
    EXPECT_EQ(BishopPawnsScalers[c].strongSide(), c);
    EXPECT_EQ(QueenVsRookPawnsScalers[c].strongSide(), c);
    EXPECT_EQ(PawnsVsLoneKingScalers[c].strongSide(), c);
    EXPECT_EQ(PawnVsPawnScalers[c].strongSide(), c);
  }
}

// ---------------------------------------------------------------------------
// Value evaluators. White is the strong side in every FEN; the colour flip
// must pick the black-strong object and give the same value.

struct ValueCase {
  const char* fen;
  std::type_index type;
  Value expected;  // from the side to move's view
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.fen; }

class ValueEvaluatorCase : public EndgameTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ValueEvaluatorCase, ValueAndColourFlip) {
  const ValueCase& c = GetParam();
  Game game(c.fen);
  for (Color strong = White; strong <= Black; ++strong) {
    const MaterialInfo* mi = probe(game.pos);
    ASSERT_NE(mi->valueEvaluator, nullptr) << c.fen;
    EXPECT_EQ(std::type_index(typeid(*mi->valueEvaluator)), c.type);
    EXPECT_EQ(mi->valueEvaluator->strongSide(), strong);
    EXPECT_EQ(mi->valueEvaluator->evaluate(game.pos), c.expected)
        << game.pos.toFen() << " strong " << strong;
    game.pos.flipColors();
  }
}

const ValueCase valueCases[] = {
    // Bishop and knight: drive to the corner of the bishop's colour.
    {"8/8/8/4K3/8/8/8/k1B4N w - - 0 1", typeid(KBNKEvaluator), 10260},
    {"8/8/8/4K3/8/8/8/k1B4N b - - 0 1", typeid(KBNKEvaluator), -10260},
    {"k7/8/8/4K3/8/8/8/3B3N w - - 0 1", typeid(KBNKEvaluator), 10260},
    {"8/8/8/4K3/8/8/8/k2B3N w - - 0 1", typeid(KBNKEvaluator), 10190},
    {"k7/8/8/8/8/8/8/KNN5 w - - 0 1", typeid(KNNKEvaluator), 0},
    {"k7/8/8/8/8/8/8/KNN5 b - - 0 1", typeid(KNNKEvaluator), 0},
    {"8/1k6/8/8/8/8/8/R3K2b w - - 0 1", typeid(KRKBEvaluator), 70},
    {"8/1k6/8/8/8/8/8/R3K2b b - - 0 1", typeid(KRKBEvaluator), -70},
    {"k7/8/8/8/4n3/8/8/4K2R w - - 0 1", typeid(KRKNEvaluator), 160},
    {"k7/8/8/8/4n3/8/8/4K2R b - - 0 1", typeid(KRKNEvaluator), -160},
    {"r6k/8/8/8/8/2K5/8/3Q4 w - - 0 1", typeid(KQKREvaluator), 1419},
    {"r6k/8/8/8/8/2K5/8/3Q4 b - - 0 1", typeid(KQKREvaluator), -1419},
    // Queen against pawn: a c-pawn on its seventh next to its king holds.
    {"8/7Q/4K3/8/8/8/1kp5/8 w - - 0 1", typeid(KQKPEvaluator), 60},
    {"8/7Q/4K3/8/8/8/1kp5/8 b - - 0 1", typeid(KQKPEvaluator), -60},
    {"7Q/8/4K3/8/8/8/2kp4/8 w - - 0 1", typeid(KQKPEvaluator), 2462},
    // Rook against pawn, rule by rule.
    {"7k/8/8/8/4p3/8/4K3/R7 w - - 0 1", typeid(KRKPEvaluator), 1369},    // king in front
    {"7k/8/8/8/4p3/8/4K3/R7 b - - 0 1", typeid(KRKPEvaluator), -1369},
    {"7k/8/8/R7/3p4/8/8/6K1 w - - 0 1", typeid(KRKPEvaluator), 1368},    // defender far away
    {"7k/8/8/R7/3p4/8/8/6K1 b - - 0 1", typeid(KRKPEvaluator), -1368},
    {"8/6k1/8/R7/3p4/8/8/6K1 w - - 0 1", typeid(KRKPEvaluator), 1368},   // far enough with no tempo
    {"8/6k1/8/R7/3p4/8/8/6K1 b - - 0 1", typeid(KRKPEvaluator), -232},   // general rule
    {"7R/8/6K1/8/8/2p5/3k4/8 w - - 0 1", typeid(KRKPEvaluator), 48},     // advanced, escorted pawn
    {"7R/8/6K1/8/8/2p5/3k4/8 b - - 0 1", typeid(KRKPEvaluator), -48},
    // King and pawn: the bitbase decides; files e-h are mirrored first.
    {"k7/2P5/2K5/8/8/8/8/8 w - - 0 1", typeid(KPKEvaluator), 10254},
    {"k7/2P5/2K5/8/8/8/8/8 b - - 0 1", typeid(KPKEvaluator), -10254},
    {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", typeid(KPKEvaluator), 10252},
    {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", typeid(KPKEvaluator), -10252},
    {"8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", typeid(KPKEvaluator), 0},
    {"8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", typeid(KPKEvaluator), -10251},
    {"k7/8/K7/P7/8/8/8/8 w - - 0 1", typeid(KPKEvaluator), 0},
    // Enough material against a bare king.
    {"4k3/8/4K3/8/8/8/8/R7 w - - 0 1", typeid(LoneKingEvaluator), 11455},
    {"4k3/8/4K3/8/8/8/8/R7 b - - 0 1", typeid(LoneKingEvaluator), -11455},
    {"4k3/8/4K3/8/8/8/7P/R7 w - - 0 1", typeid(LoneKingEvaluator), 11703},
    {"k7/8/K7/8/8/8/8/1R6 w - - 0 1", typeid(LoneKingEvaluator), 11485},
    {"k7/8/K7/8/8/8/8/1R6 b - - 0 1", typeid(LoneKingEvaluator), 0},       // stalemate
    {"7k/8/8/8/8/4B3/8/2B1K3 w - - 0 1", typeid(LoneKingEvaluator), 1762},  // same-coloured bishops
    {"7k/8/8/8/8/4B3/8/3BK3 w - - 0 1", typeid(LoneKingEvaluator), 11762},
    {"8/8/8/7k/8/QQQ5/QQQ5/QQQK4 w - - 0 1", typeid(LoneKingEvaluator), 31743},  // capped
};

INSTANTIATE_TEST_SUITE_P(Table, ValueEvaluatorCase, testing::ValuesIn(valueCases));

// ---------------------------------------------------------------------------
// Scalers. White is the strong side; the colour flip must file the
// black-strong object under black and give the same factor.

struct ScalerCase {
  const char* fen;
  std::type_index type;
  ScaleFactor expected;
};

void PrintTo(const ScalerCase& c, std::ostream* os) { *os << c.fen; }

class ScalerCaseTest : public EndgameTest, public testing::WithParamInterface<ScalerCase> {};

TEST_P(ScalerCaseTest, FactorAndColourFlip) {
  const ScalerCase& c = GetParam();
  Game game(c.fen);
  for (Color strong = White; strong <= Black; ++strong) {
    const MaterialInfo* mi = probe(game.pos);
    EXPECT_EQ(mi->valueEvaluator, nullptr);
    ASSERT_NE(mi->scalers[strong], nullptr) << c.fen;
    EXPECT_EQ(std::type_index(typeid(*mi->scalers[strong])), c.type);
    EXPECT_EQ(mi->scalers[strong]->strongSide(), strong);
    EXPECT_EQ(mi->scalers[strong]->evaluate(game.pos), c.expected)
        << game.pos.toFen() << " strong " << strong;
    game.pos.flipColors();
  }
}

const ScalerCase scalerCases[] = {
    {"7k/7P/8/8/2K5/8/8/2N5 w - - 0 1", typeid(KNPKScaler), 0},
    {"6k1/7P/8/8/2K5/8/8/2N5 b - - 0 1", typeid(KNPKScaler), 0},
    {"5k2/7P/8/8/2K5/8/8/2N5 w - - 0 1", typeid(KNPKScaler), 255},
    {"8/8/8/3Pk3/8/7b/8/KN6 w - - 0 1", typeid(KNPKBScaler), 1},    // bishop watches the path
    {"k7/8/8/3P4/8/7b/8/KN6 w - - 0 1", typeid(KNPKBScaler), 3},
    {"8/8/8/3Pk3/8/8/7b/KN6 w - - 0 1", typeid(KNPKBScaler), 255},
    // Rook and pawn against rook, rule by rule.
    {"3k4/8/r7/8/3P4/8/3K4/7R w - - 0 1", typeid(KRPKRScaler), 0},     // third-rank defence
    {"3k4/8/3P4/8/8/8/3K3R/r7 w - - 0 1", typeid(KRPKRScaler), 0},     // checks from behind
    {"3k4/7r/3P4/8/8/8/3K3R/8 b - - 0 1", typeid(KRPKRScaler), 0},     // side checks
    {"3k4/7r/3P4/8/8/8/3K3R/8 w - - 0 1", typeid(KRPKRScaler), 255},
    {"3k4/3P4/8/7K/8/8/8/r6R w - - 0 1", typeid(KRPKRScaler), 0},      // king on the queening square
    {"R7/P5k1/8/1K6/8/8/r7/8 w - - 0 1", typeid(KRPKRScaler), 0},      // rook pawn, rook in front
    {"7R/1k5P/8/6K1/8/8/7r/8 w - - 0 1", typeid(KRPKRScaler), 0},      // the same mirrored
    {"r7/8/8/3k4/3P4/8/8/1R5K w - - 0 1", typeid(KRPKRScaler), 0},     // king blocks the pawn
    {"r7/8/8/3k4/3P4/8/5K2/1R6 b - - 0 1", typeid(KRPKRScaler), 0},
    {"r7/8/8/3k4/3P4/8/5K2/1R6 w - - 0 1", typeid(KRPKRScaler), 10},   // one tempo closer
    {"8/3P4/4K3/8/7k/8/r7/3R4 w - - 0 1", typeid(KRPKRScaler), 124},   // nearly promoted
    {"8/3P4/4K3/8/7k/8/r7/3R4 b - - 0 1", typeid(KRPKRScaler), 255},
    {"8/8/3PK3/8/8/7k/r7/3R4 w - - 0 1", typeid(KRPKRScaler), 108},    // rook behind the pawn
    {"7r/8/4k3/8/8/3P4/8/K6R w - - 0 1", typeid(KRPKRScaler), 14},     // king on a side file
    {"8/P7/1K6/8/7k/8/r7/R7 w - - 0 1", typeid(KRPKRScaler), 255},     // rook pawn: no bonus
    {"8/3P4/8/7k/8/8/r7/1K4R1 w - - 0 1", typeid(KRPKRScaler), 255},
    // Rook and rook pawn against bishop.
    {"1k6/2b5/8/P7/8/8/8/4K2R w - - 0 1", typeid(KRPKBScaler), 24},
    {"7k/2b5/8/P7/8/8/8/4K1R1 w - - 0 1", typeid(KRPKBScaler), 48},
    {"k7/2b5/K7/P7/8/8/8/6R1 w - - 0 1", typeid(KRPKBScaler), 48},
    {"1k6/1b6/8/P7/8/8/8/4K2R w - - 0 1", typeid(KRPKBScaler), 255},   // bishop of the other colour
    {"1k6/8/P7/2b5/8/8/8/4K2R w - - 0 1", typeid(KRPKBScaler), 8},
    {"6k1/8/7P/5b2/8/8/8/R3K3 w - - 0 1", typeid(KRPKBScaler), 8},
    {"1k6/2b5/8/1P6/8/8/8/4K2R w - - 0 1", typeid(KRPKBScaler), 255},  // not a rook pawn
    // Bishop and pawn against bishop.
    {"7b/8/3k4/8/3P4/8/8/2B1K3 w - - 0 1", typeid(KBPKBScaler), 0},    // king in front
    {"3k3b/8/8/8/3P4/8/8/2B1K3 w - - 0 1", typeid(KBPKBScaler), 255},
    {"3k3b/8/8/8/3P4/8/8/3BK3 w - - 0 1", typeid(KBPKBScaler), 0},
    {"k6b/8/8/8/3P4/8/8/3BK3 w - - 0 1", typeid(KBPKBScaler), 0},      // opposite bishops
    {"7b/3k4/3P4/8/8/8/8/3BK3 w - - 0 1", typeid(KBPKBScaler), 0},
    {"8/8/3P4/8/7b/8/8/k2BK3 w - - 0 1", typeid(KBPKBScaler), 0},
    {"8/8/3P1b2/8/8/8/8/k2BK3 w - - 0 1", typeid(KBPKBScaler), 255},
    // Bishop and pawn against knight.
    {"3k3n/8/8/8/3P4/8/8/K1B5 w - - 0 1", typeid(KBPKNScaler), 255},
    {"7n/3k4/8/8/3P4/8/8/K1B5 w - - 0 1", typeid(KBPKNScaler), 0},
    {"7n/8/3k4/8/3P4/8/8/K1B5 w - - 0 1", typeid(KBPKNScaler), 0},
    // Bishop and two pawns against bishop of the other colour.
    {"7b/8/3k4/3P4/3P4/8/8/3BK3 w - - 0 1", typeid(KBPPKBScaler), 0},
    {"7b/3k4/8/3P4/3P4/8/8/3BK3 w - - 0 1", typeid(KBPPKBScaler), 255},
    {"8/8/3k4/3Pb3/4P3/8/8/3BK3 w - - 0 1", typeid(KBPPKBScaler), 0},
    {"8/6b1/3k4/3P4/4P3/8/8/3BK3 w - - 0 1", typeid(KBPPKBScaler), 0},
    {"8/8/3b4/3Pk3/4P3/8/8/3BK3 w - - 0 1", typeid(KBPPKBScaler), 0},
    {"k7/8/3b4/3P4/4P3/8/8/3BK3 w - - 0 1", typeid(KBPPKBScaler), 255},
    {"8/8/3k4/3P4/5P2/8/6b1/3BK3 w - - 0 1", typeid(KBPPKBScaler), 255},  // pawns two files apart
    {"7b/8/3k4/3P4/3P4/8/8/2B1K3 w - - 0 1", typeid(KBPPKBScaler), 255},  // same-coloured bishops
    // Rook and two pawns against rook and pawn.
    {"1r6/6k1/7p/6P1/7P/8/8/R3K3 w - - 0 1", typeid(KRPPKRPScaler), 21},
    {"1r4k1/7p/6P1/7P/8/8/8/R3K3 w - - 0 1", typeid(KRPPKRPScaler), 44},
    {"1r6/6k1/7p/8/1P5P/8/8/R3K3 w - - 0 1", typeid(KRPPKRPScaler), 255},  // a passed pawn
    {"1r6/8/7p/5kP1/7P/8/8/R3K3 w - - 0 1", typeid(KRPPKRPScaler), 255},   // king off the pawns' files
    // Generic scalers.
    {"1k6/8/8/P7/P7/8/8/2B1K3 w - - 0 1", typeid(BishopPawnsScaler), 0},    // wrong bishop
    {"1k6/8/8/P7/P7/8/8/3BK3 w - - 0 1", typeid(BishopPawnsScaler), 255},
    {"k7/1p6/1P6/8/8/8/8/2B1K3 w - - 0 1", typeid(BishopPawnsScaler), 0},   // blocked knight pawn
    {"4k3/1p6/1P6/8/8/8/8/2B1K3 w - - 0 1", typeid(BishopPawnsScaler), 255},
    {"6k1/6p1/5r2/8/8/8/4K3/Q7 w - - 0 1", typeid(QueenVsRookPawnsScaler), 0},
    {"6k1/6p1/8/5r2/8/8/4K3/Q7 w - - 0 1", typeid(QueenVsRookPawnsScaler), 255},
    {"8/1k6/8/P7/P7/8/8/4K3 w - - 0 1", typeid(PawnsVsLoneKingScaler), 0},
    {"8/1k6/8/P7/7P/8/8/4K3 w - - 0 1", typeid(PawnsVsLoneKingScaler), 255},
    {"8/8/8/P7/1k6/8/P7/4K3 w - - 0 1", typeid(PawnsVsLoneKingScaler), 255},
    {"k7/P7/1K6/7p/8/8/8/8 b - - 0 1", typeid(PawnVsPawnScaler), 0},
    {"8/P1K2k2/8/8/8/8/7p/8 w - - 0 1", typeid(PawnVsPawnScaler), 255},
    {"8/7p/8/1P6/8/8/8/K5k1 w - - 0 1", typeid(PawnVsPawnScaler), 255},
};

INSTANTIATE_TEST_SUITE_P(Table, ScalerCaseTest, testing::ValuesIn(scalerCases));

// ---------------------------------------------------------------------------
// Random placements of each balance: every answer must survive the colour flip.

// FEN of a random placement of the code's pieces, white holding the first
// half; the position may still be refused (check, kings adjacent).
std::string randomPlacement(const std::string& code, RandomGenerator& rng) {
  char board[64];
  std::fill(board, board + 64, ' ');
  const size_t weakStart = code.find('K', 1);
  for (size_t i = 0; i < code.size(); ++i) {
    Square s;
    do {
      s = static_cast<Square>(rng.next() % 64);
    } while (board[s] != ' ' || (code[i] == 'P' && (rankOf(s) == 0 || rankOf(s) == 7)));
    board[s] = i < weakStart ? code[i] : static_cast<char>(code[i] - 'A' + 'a');
  }
  return boardField(board) + (rng.next() & 1 ? " w" : " b") + " - - 0 1";
}

TEST_F(EndgameTest, RandomPlacementsAgreeWithTheirColourFlip) {
  RandomGenerator rng(20240611);
  const char* codes[] = {"KPK",   "KNNK",   "KBNK",    "KRKP",   "KRKB",  "KRKN",  "KQKP",
                         "KQKR",  "KNPK",   "KNPKB",   "KRPKR",  "KRPKB", "KBPKB", "KBPKN",
                         "KBPPKB", "KRPPKRP", "KRK",   "KQK",    "KBBK",  "KRNPK", "KBPPK",
                         "KQKRP", "KQKRPP", "KPPK",    "KPKP",   "KBPKP"};
  int positions = 0;
  for (const char* code : codes)
    for (int n = 0; n < 300; ++n) {
      const std::string fen = randomPlacement(code, rng);
      Position pos, flipped;
      StateRecord record, flippedRecord;
      if (!pos.setFromFen(fen, false, &record, nullptr)) continue;
      ASSERT_TRUE(flipped.setFromFen(fen, false, &flippedRecord, nullptr));
      flipped.flipColors();
      ++positions;
      const MaterialInfo a = *probe(pos);
      const MaterialInfo b = *probe(flipped);
      ASSERT_EQ(a.valueEvaluator == nullptr, b.valueEvaluator == nullptr) << fen;
      if (a.valueEvaluator) {
        EXPECT_EQ(a.valueEvaluator->evaluate(pos), b.valueEvaluator->evaluate(flipped)) << fen;
      }
      for (Color c = White; c <= Black; ++c) {
        ASSERT_EQ(a.scalers[c] == nullptr, b.scalers[c ^ 1] == nullptr) << fen;
        if (a.scalers[c]) {
          EXPECT_EQ(a.scalers[c]->evaluate(pos), b.scalers[c ^ 1]->evaluate(flipped)) << fen;
        }
      }
    }
  EXPECT_GT(positions, 4000);
}

}  // namespace
}  // namespace brinewolf::test
