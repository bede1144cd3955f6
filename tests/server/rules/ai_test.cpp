// The computer opponents: legal play for every strategy, the Master's use of its spells, and the
// order of strength of the strategies.
#include "server/rules/ai.hpp"

#include <gtest/gtest.h>

#include "tests/server/rules/fixtures.hpp"

namespace rules {
namespace {

using testing::Lay;

struct Tally {
  int games = 0, wins = 0, losses = 0;
  int illegal = 0;
};

// Plays matches of `strategy` (player 0) against the draw-below-17 player until `games` games.
Tally Play(Strategy strategy, int games, uint64_t seed, int samples) {
  Tally t;
  Rng rng(seed);
  Settings c;
  for (SpellRule& r : c.Spells) r = SpellRule{1 + static_cast<int>(&r - c.Spells.data()) % 4, 20};
  while (t.games < games) {
    MatchState s = NewMatch(c, {testing::kAllSpells, testing::kAllSpells}, rng.Next());
    while (s.Stage != Phase::MatchOver && t.games < games) {
      if (s.Stage == Phase::GameOver) {
        StartNextGame(s, 0);
        continue;
      }
      const int p = s.Turn;
      const Decision d = p == 0 ? Decide(s, 0, strategy, rng, samples) : ThresholdDecision(s, 1);
      if (!Apply(s, p, d, 0).ok()) {
        ++t.illegal;
        Stay(s, p, 0);
      }
      if (s.GameSet) {
        ++t.games;
        t.wins += s.GameWinner == 0;
        t.losses += s.GameWinner == 1;
      }
    }
  }
  return t;
}

TEST(RulesComputer, EveryStrategyOnlyTakesActionsTheRulesAllow) {
  for (Strategy strategy : {Strategy::Novice, Strategy::Adept, Strategy::Master}) {
    const Tally t = Play(strategy, 60, 11 + static_cast<int>(strategy), 8);
    EXPECT_EQ(t.illegal, 0) << static_cast<int>(strategy);
    EXPECT_EQ(t.games, 60);
  }
}

TEST(RulesComputer, TheStrategiesGetStrongerFromNoviceToMaster) {
  const Tally novice = Play(Strategy::Novice, 150, 5, 16);
  const Tally master = Play(Strategy::Master, 150, 5, 16);
  EXPECT_GT(master.wins, novice.wins + 20) << "novice " << novice.wins << ", master " << master.wins;
}

TEST(RulesComputer, TheMasterTakesBackACardThatWentOverTheGoal) {
  MatchState s = Lay({10, 9, 5}, {6, 8}, {2, 3, 4, 7, 11, 1});
  s.Players[0].Level = 4;
  s.Players[0].Spells = SpellBit(Spell::Return) | SpellBit(Spell::BetUp) | SpellBit(Spell::ReplicateHigh);
  Rng rng(1);
  EXPECT_EQ(Decide(s, 0, Strategy::Master, rng), (Decision{ActionKind::Spell, Spell::Return}));
}

TEST(RulesComputer, TheMasterSendsBackTheCardThatPutTheOpponentAhead) {
  MatchState s = Lay({9, 8}, {10, 10}, {2, 3, 4, 7, 11, 1}, 0);
  s.Hands[1].IsStay = true;
  s.Players[0].Level = 4;
  s.Players[0].Spells = SpellBit(Spell::Remove) | SpellBit(Spell::BetUp);
  Rng rng(2);
  EXPECT_EQ(Decide(s, 0, Strategy::Master, rng), (Decision{ActionKind::Spell, Spell::Remove}));
}

TEST(RulesComputer, TheMasterDoesNotLookAtTheCardsItCannotSee) {
  // Two states that differ only in the deck's order and the opponent's face-down card (the same
  // unseen numbers) get the same decision from the same generator.
  MatchState a = Lay({6, 5}, {4, 9}, {2, 3, 7, 11, 1, 8});
  MatchState b = Lay({6, 5}, {8, 9}, {11, 1, 4, 2, 3, 7});
  a.Players[0].Level = b.Players[0].Level = 4;
  Rng ra(9), rb(9);
  EXPECT_EQ(Decide(a, 0, Strategy::Master, ra), Decide(b, 0, Strategy::Master, rb));
}

TEST(RulesComputer, TheNoviceNeverCastsAndTheAdeptRescuesABustHand) {
  MatchState s = Lay({10, 9, 5}, {6, 8}, {2, 3, 4, 7});
  Rng rng(3);
  EXPECT_EQ(Decide(s, 0, Strategy::Novice, rng).Kind, ActionKind::Stay);
  s.Players[0].Level = 4;
  EXPECT_EQ(Decide(s, 0, Strategy::Adept, rng), (Decision{ActionKind::Spell, Spell::Return}));
}

TEST(RulesComputer, ADecisionForAPlayerWhoseTurnItIsNotIsAStay) {
  MatchState s = Lay({5}, {6}, {2, 3});
  Rng rng(4);
  EXPECT_EQ(Decide(s, 1, Strategy::Master, rng).Kind, ActionKind::Stay);
}

}  // namespace
}  // namespace rules
