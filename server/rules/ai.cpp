// The computer opponents (see ai.hpp and docs/rules.md).
//
// Novice: draws below a total of 15 to 17 (chosen afresh each turn); no spells.
// Adept: weighs the chance that the next card keeps it under the goal against the opponent's visible
//        cards, levels up when it can, and uses a few spells by fixed rules.
// Master: for every action it may take (draw, stay, surrender, each spell it can cast) it samples
//         deals of the numbers it cannot see, plays each game out with simple play for both sides,
//         and takes the action with the best average result in health and mana. It levels up
//         whenever it keeps some mana for spells.
#include "server/rules/ai.hpp"

#include <algorithm>
#include <array>

namespace rules {
namespace {

constexpr int kDefaultSamples = 64;
// What one mana is worth against one point of health when the Master compares actions (mana buys
// spells in later turns and games). Tuned with bench/rules_bench.
constexpr double kManaWorth = 0.2;
// The mana the Master keeps after a level-up.
constexpr int kLevelUpReserve = 20;

Decision DoDraw() { return {ActionKind::Draw, Spell::ReplicateHigh}; }
Decision DoStay() { return {ActionKind::Stay, Spell::ReplicateHigh}; }
Decision DoCast(Spell s) { return {ActionKind::Spell, s}; }
Decision DoLevelUp() { return {ActionKind::LevelUp, Spell::ReplicateHigh}; }
Decision DoSurrender() { return {ActionKind::Surrender, Spell::ReplicateHigh}; }

bool Castable(const MatchState& s, int p, Spell spell) { return CheckCast(s, p, spell).ok(); }

// The numbers player `p` cannot see: the deck and the opponent's face-down card.
int Unseen(const MatchState& s, int p, std::array<uint8_t, kMaxCards + 1>& out) {
  int n = 0;
  for (int i = 0; i < s.DeckCount; ++i) out[n++] = s.Deck[i];
  out[n++] = s.Hands[1 - p].Cards[0];
  return n;
}

int VisibleSum(const Hand& h) {
  int sum = 0;
  for (int i = 1; i < h.Count; ++i) sum += h.Cards[i];
  return sum;
}

// The share of the unseen numbers that a draw could take without going over.
double SafeShare(const MatchState& s, int p) {
  std::array<uint8_t, kMaxCards + 1> unseen{};
  const int n = Unseen(s, p, unseen);
  const int room = s.Goal - s.Hands[p].Sum();
  int safe = 0;
  for (int i = 0; i < n; ++i) safe += unseen[i] <= room;
  return n > 0 ? static_cast<double>(safe) / n : 0.0;
}

double UnseenMean(const MatchState& s, int p) {
  std::array<uint8_t, kMaxCards + 1> unseen{};
  const int n = Unseen(s, p, unseen);
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += unseen[i];
  return n > 0 ? static_cast<double>(sum) / n : 6.0;
}

int DeckMin(const MatchState& s) {
  int m = 99;
  for (int i = 0; i < s.DeckCount; ++i) m = std::min<int>(m, s.Deck[i]);
  return m;
}

// ---------------------------------------------------------------------------------------------
// Novice

Decision Novice(const MatchState& s, int p, Rng& rng) {
  const int stayAt = 15 + static_cast<int>(rng.Below(3));
  if (s.Hands[p].Sum() < stayAt && CheckDraw(s, p).ok()) return DoDraw();
  return DoStay();
}

// ---------------------------------------------------------------------------------------------
// Adept

Decision Adept(const MatchState& s, int p, Rng&) {
  const int o = 1 - p;
  const Hand& mine = s.Hands[p];
  const Hand& theirs = s.Hands[o];
  const int sum = mine.Sum();
  const int room = s.Goal - sum;

  if (CheckLevelUp(s, p).ok() && s.Players[p].Mana - s.Config.LevelUpCost(s.Players[p].Level) >= 10)
    return DoLevelUp();

  if (room < 0) {
    // Over the goal: take a card back, move the goal or trade the hidden card.
    if (Castable(s, p, Spell::Return)) return DoCast(Spell::Return);
    if (Castable(s, p, Spell::ChangeTheGoal)) {
      MatchState t = s;
      CastSpell(t, p, Spell::ChangeTheGoal, 0);
      if (t.Hands[p].Sum() <= t.Goal) return DoCast(Spell::ChangeTheGoal);
    }
    if (Castable(s, p, Spell::Exchange) && mine.Last() > theirs.Last() &&
        sum - mine.Last() + theirs.Last() <= s.Goal)
      return DoCast(Spell::Exchange);
    if (Castable(s, p, Spell::Replace) && mine.Cards[0] >= 8) return DoCast(Spell::Replace);
    return DoStay();
  }
  if (room == 0) return DoStay();

  const double safe = SafeShare(s, p);
  const double theirEstimate = VisibleSum(theirs) + UnseenMean(s, p);

  if (theirs.IsStay) {
    // The opponent has stopped: take away its last card when it looks ahead, then chase its total.
    if (theirEstimate >= sum && theirs.Count >= 2) {
      if (Castable(s, p, Spell::Burn)) return DoCast(Spell::Burn);
      if (Castable(s, p, Spell::Remove)) return DoCast(Spell::Remove);
    }
    if (sum > theirEstimate) return DoStay();
    if (safe >= 0.3 && CheckDraw(s, p).ok()) return DoDraw();
    if (DeckMin(s) <= room && Castable(s, p, Spell::DrawLow)) return DoCast(Spell::DrawLow);
    return DoStay();
  }

  if (sum <= 11 && CheckDraw(s, p).ok()) return DoDraw();
  if (safe >= 0.55 && CheckDraw(s, p).ok()) return DoDraw();
  if (sum <= 16 && DeckMin(s) <= room && Castable(s, p, Spell::DrawLow)) return DoCast(Spell::DrawLow);
  if (sum <= 16 && Castable(s, p, Spell::EliminateHigh)) return DoCast(Spell::EliminateHigh);
  return DoStay();
}

// ---------------------------------------------------------------------------------------------
// Master

// Simple play for the sampled continuations: the opponent draws below 17; the Master's side draws
// below 17 too, but once the opponent has stayed it draws exactly while it is not ahead.
Decision RolloutDecision(const MatchState& s, int t, int master) {
  const Hand& h = s.Hands[t];
  const int sum = h.Sum();
  if (t == master && s.Hands[1 - t].IsStay) {
    const int theirs = s.Hands[1 - t].Sum();
    if (theirs > s.Goal || sum > theirs) return DoStay();
    return CheckDraw(s, t).ok() ? DoDraw() : DoStay();
  }
  return sum < 17 && CheckDraw(s, t).ok() ? DoDraw() : DoStay();
}

// A sample of what `p` cannot see: the unseen numbers dealt afresh to the deck and the opponent's
// face-down card, and the rules' generator reseeded.
void Redeal(MatchState& s, int p, Rng& rng) {
  std::array<uint8_t, kMaxCards + 1> unseen{};
  const int n = Unseen(s, p, unseen);
  std::sort(unseen.begin(), unseen.begin() + n);  // forget where each number really is
  for (int i = n - 1; i > 0; --i) std::swap(unseen[i], unseen[rng.Below(static_cast<uint32_t>(i + 1))]);
  s.Hands[1 - p].Cards[0] = unseen[0];
  for (int i = 1; i < n; ++i) s.Deck[i - 1] = unseen[i];
  s.Random.Seed(rng.Next());
}

void PlayOut(MatchState& s, int master) {
  for (int guard = 0; guard < 200 && s.Stage == Phase::Running; ++guard) {
    const int t = s.Turn;
    if (!Apply(s, t, RolloutDecision(s, t, master), 0).ok()) Stay(s, t, 0);
  }
}

double Score(const MatchState& before, const MatchState& after, int p) {
  const int o = 1 - p;
  double v = (after.Players[p].Health - before.Players[p].Health) -
             (after.Players[o].Health - before.Players[o].Health);
  v += kManaWorth *
       ((after.Players[p].Mana - before.Players[p].Mana) - (after.Players[o].Mana - before.Players[o].Mana));
  return v;
}

Decision Master(const MatchState& s, int p, Rng& rng, int samples) {
  // Levelling up early pays for itself (more mana every game, stronger spells), as long as some
  // mana is left for this turn's spells.
  if (CheckLevelUp(s, p).ok() &&
      s.Players[p].Mana - s.Config.LevelUpCost(s.Players[p].Level) >= kLevelUpReserve)
    return DoLevelUp();

  std::array<Decision, kSpellCount + 3> candidates{};
  int count = 0;
  if (CheckDraw(s, p).ok()) candidates[count++] = DoDraw();
  candidates[count++] = DoStay();
  if (CheckSurrender(s, p).ok()) candidates[count++] = DoSurrender();
  for (int i = 0; i < kSpellCount; ++i)
    if (Castable(s, p, static_cast<Spell>(i))) candidates[count++] = DoCast(static_cast<Spell>(i));
  if (count == 1) return candidates[0];

  std::array<double, kSpellCount + 3> total{};
  for (int k = 0; k < samples; ++k) {
    const uint64_t seed = rng.Next();
    for (int c = 0; c < count; ++c) {
      Rng sampler(seed);  // the same sampled deal for every candidate
      MatchState t = s;
      Redeal(t, p, sampler);
      if (!Apply(t, p, candidates[c], 0).ok()) {
        total[c] -= 1e6;
        continue;
      }
      PlayOut(t, p);
      total[c] += Score(s, t, p);
    }
  }
  int best = 0;
  for (int c = 1; c < count; ++c)
    if (total[c] > total[best]) best = c;
  return candidates[best];
}

}  // namespace

Decision Decide(const MatchState& s, int p, Strategy strategy, Rng& rng, int samples) {
  if (s.Stage != Phase::Running || s.Turn != p) return DoStay();
  switch (strategy) {
    case Strategy::Novice:
      return Novice(s, p, rng);
    case Strategy::Adept:
      return Adept(s, p, rng);
    case Strategy::Master:
      return Master(s, p, rng, samples > 0 ? samples : kDefaultSamples);
  }
  return DoStay();
}

Decision ThresholdDecision(const MatchState& s, int p, int stayAt) {
  return s.Hands[p].Sum() < stayAt && CheckDraw(s, p).ok() ? DoDraw() : DoStay();
}

Result Apply(MatchState& s, int p, const Decision& d, Millis now) {
  switch (d.Kind) {
    case ActionKind::Draw:
      return rules::Draw(s, p, now);
    case ActionKind::Stay:
      return rules::Stay(s, p, now);
    case ActionKind::Surrender:
      return rules::Surrender(s, p, now);
    case ActionKind::LevelUp:
      return rules::LevelUp(s, p, now);
    case ActionKind::Spell: {
      Result r = CastSpell(s, p, d.SpellId, now);
      if (r.ok()) ResolvePending(s, now);
      return r;
    }
    case ActionKind::Retire:
      return rules::Retire(s, p);
  }
  return Result::Invalid(reason::UnknownAction, "Unknown action.");
}

}  // namespace rules
