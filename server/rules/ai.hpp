// The computer opponents of solo matches, and the fixed-threshold player used for measurements.
// A computer opponent sees only what a player sees: its own cards, the opponent's face-up cards and
// the numbers it cannot see (the deck and the opponent's face-down card) without their order.
#pragma once

#include "server/rules/engine.hpp"

namespace rules {

// One action to take.
struct Decision {
  ActionKind Kind = ActionKind::Stay;
  Spell SpellId = Spell::ReplicateHigh;  // for ActionKind::Spell

  bool operator==(const Decision&) const = default;
};

// The next action of player `p` (whose turn it is) playing `strategy`. `rng` drives the strategy's
// own randomness; `samples` overrides the Master's number of sampled deals per candidate (0: default).
Decision Decide(const MatchState& s, int p, Strategy strategy, Rng& rng, int samples = 0);

// Draws while the total is below `stayAt` and stays otherwise; never casts, levels up or surrenders.
Decision ThresholdDecision(const MatchState& s, int p, int stayAt = 17);

// Applies a decision for `p` (a ReCast is resolved at once). Returns the rules' answer.
Result Apply(MatchState& s, int p, const Decision& d, Millis now);

}  // namespace rules
