// Endgame knowledge: evaluators for particular material balances, the
// per-thread registry that finds them by material key, and the generic pairs
// that the material table picks by its own rules.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <type_traits>

#include "board/position.h"

namespace brinewolf {

// Value evaluators return the whole evaluation from the side to move's view;
// scalers return the ScaleFactor of the endgame part (NoScale = no opinion).
enum class EndgameFamily { Value, Scaling };

template <EndgameFamily Family>
class EndgameEvaluator {
 public:
  using Result = std::conditional_t<Family == EndgameFamily::Value, Value, ScaleFactor>;

  explicit EndgameEvaluator(Color strongColor) : strong(strongColor), weak(strongColor ^ 1) {}
  virtual ~EndgameEvaluator() {}
  virtual Color strongSide() const { return strong; }
  Color weakSide() const { return weak; }
  // Reads only the position and constant tables: one object serves any number of calls.
  virtual Result evaluate(const Position& pos) const = 0;

 protected:
  const Color strong;  // the side with the extra material of the balance
  const Color weak;
};

using ValueEvaluator = EndgameEvaluator<EndgameFamily::Value>;
using ScalingEvaluator = EndgameEvaluator<EndgameFamily::Scaling>;

#define BRINEWOLF_ENDGAME_CLASS(Name, Base)                 \
  class Name final : public Base {                          \
   public:                                                  \
    using Base::Base;                                       \
    Result evaluate(const Position& pos) const override;    \
  }

// Value evaluators.
BRINEWOLF_ENDGAME_CLASS(KPKEvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(KNNKEvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(KBNKEvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(KRKPEvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(KRKBEvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(KRKNEvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(KQKPEvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(KQKREvaluator, ValueEvaluator);
BRINEWOLF_ENDGAME_CLASS(LoneKingEvaluator, ValueEvaluator);  // enough material against a bare king

// Scalers.
BRINEWOLF_ENDGAME_CLASS(KNPKScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(KNPKBScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(KRPKRScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(KRPKBScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(KBPKBScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(KBPKNScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(KBPPKBScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(KRPPKRPScaler, ScalingEvaluator);
BRINEWOLF_ENDGAME_CLASS(BishopPawnsScaler, ScalingEvaluator);       // one bishop and pawns
BRINEWOLF_ENDGAME_CLASS(QueenVsRookPawnsScaler, ScalingEvaluator);  // queen against rook and pawns
BRINEWOLF_ENDGAME_CLASS(PawnsVsLoneKingScaler, ScalingEvaluator);   // pawns against a bare king
BRINEWOLF_ENDGAME_CLASS(PawnVsPawnScaler, ScalingEvaluator);        // one pawn each, no pieces

#undef BRINEWOLF_ENDGAME_CLASS

// Generic evaluators, indexed by the strong colour; shared by every thread.
extern const LoneKingEvaluator LoneKingEvaluators[2];
extern const BishopPawnsScaler BishopPawnsScalers[2];
extern const QueenVsRookPawnsScaler QueenVsRookPawnsScalers[2];
extern const PawnsVsLoneKingScaler PawnsVsLoneKingScalers[2];
extern const PawnVsPawnScaler PawnVsPawnScalers[2];

// Material key of the balance an endgame code such as "KRPKR" names, the
// first half (up to the second 'K') belonging to colour strong. Computed from
// the piece counts, so codes whose pawns could not stand anywhere still work.
Key materialKeyForCode(std::string_view code, Color strong);

// The evaluators registered by endgame code, per search thread. Each code is
// filed twice, under the key of each strong colour.
class EndgameRegistry {
 public:
  EndgameRegistry();
  EndgameRegistry(const EndgameRegistry&) = delete;
  EndgameRegistry& operator=(const EndgameRegistry&) = delete;

  const ValueEvaluator* findValueEvaluator(Key materialKey) const {
    auto it = valueEvaluators.find(materialKey);
    return it == valueEvaluators.end() ? nullptr : it->second.get();
  }
  const ScalingEvaluator* findScaler(Key materialKey) const {
    auto it = scalers.find(materialKey);
    return it == scalers.end() ? nullptr : it->second.get();
  }

  // Files a new object of E for each strong colour, white first; an object
  // already under the same key is replaced and deleted.
  template <class E>
  void registerEndgame(std::string_view code) {
    for (Color c = White; c <= Black; ++c) {
      Key key = materialKeyForCode(code, c);
      if constexpr (std::is_base_of_v<ValueEvaluator, E>)
        valueEvaluators[key] = std::make_unique<E>(c);
      else
        scalers[key] = std::make_unique<E>(c);
    }
  }

  std::map<Key, std::unique_ptr<ValueEvaluator>> valueEvaluators;
  std::map<Key, std::unique_ptr<ScalingEvaluator>> scalers;
};

}  // namespace brinewolf
