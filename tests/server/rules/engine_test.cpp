// The rules engine: dealing, actions, spells, game and match ends, refusals and the turn clock.
#include "server/rules/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "server/rules/snapshot.hpp"
#include "tests/server/rules/fixtures.hpp"

namespace rules {
namespace {

using testing::DeckOf;
using testing::HandOf;
using testing::Lay;
using testing::OpenSettings;

// Takes its argument by value, so the caller's vector keeps its order. Tests use it where the
// deck's contents matter and its sequence does not.
std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(RulesDeal, EachGameUsesTheNumbersOneToElevenOnceWithOneFaceDownCardEach) {
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    const MatchState s = NewMatch(Settings{}, {1, 1}, seed);
    // Deck and both face-down cards together must sort to exactly 1 to 11, which shows a lost card
    // as well as a doubled one.
    std::vector<int> all = DeckOf(s);
    all.push_back(s.Hands[0].Cards[0]);
    all.push_back(s.Hands[1].Cards[0]);
    EXPECT_EQ(Sorted(all), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(s.Hands[p].Count, 1);
      EXPECT_EQ(s.Hands[p].HealthBet, 20);
      EXPECT_EQ(s.Hands[p].NextDrawBonusMana, 10);
      EXPECT_EQ(s.Players[p].Level, 1);
      EXPECT_EQ(s.Players[p].Health, 60);
      // The whole of the opening mana is the start bonus: 10 at level 1, the same amount that
      // GainMana reports.
      EXPECT_EQ(s.Players[p].Mana, 10);
      EXPECT_EQ(s.Players[p].GainMana, 10);
      EXPECT_EQ(s.Players[p].GainBonus, Bonus::Start);
      EXPECT_EQ(s.Players[p].LeftOfSurrender, 2);
    }
    EXPECT_EQ(s.Goal, 21);
    EXPECT_EQ(s.GameCount, 1);
  }
}

TEST(RulesDeal, TheSameSeedDealsTheSameGameAndOtherSeedsShuffleAfresh) {
  const MatchState a = NewMatch(Settings{}, {1, 1}, 42), b = NewMatch(Settings{}, {1, 1}, 42);
  // Compares the complete saved states, so anything in them that did not follow from the seed
  // would show, not just a different deck.
  EXPECT_EQ(SaveState(a), SaveState(b));
  std::set<std::vector<int>> decks;
  for (uint64_t seed = 1; seed <= 20; ++seed) decks.insert(DeckOf(NewMatch(Settings{}, {1, 1}, seed)));
  // Twenty seeds could by chance give two equal decks, so the bound leaves room for a few repeats.
  EXPECT_GT(decks.size(), 15u);
}

TEST(RulesDraw, EachDrawEarnsTheNextDrawBonusWhichGrowsWithTheHand) {
  // The deck has one card more than the three draws need. Drawing the last one would end the game
  // as a deck out and disturb the mana and turn checks.
  MatchState s = Lay({5}, {6}, {1, 2, 3, 4});
  // Marking the opponent as stayed keeps the turn with player 0, so three draws can follow one
  // another.
  s.Hands[1].IsStay = true;
  const int start = s.Players[0].Mana;
  // The bonus paid is the one set before the draw, 10 per card then held: one card pays 10, two
  // pay 20, three pay 30. Afterwards the hand of four promises 40.
  const int expected[] = {10, 20, 30};
  int total = 0;
  for (int gain : expected) {
    ASSERT_TRUE(Draw(s, 0, 0).ok());
    total += gain;
    EXPECT_EQ(s.Players[0].GainMana, gain);
    EXPECT_EQ(s.Players[0].GainBonus, Bonus::Draw);
    EXPECT_EQ(s.Players[0].Mana, start + total);
  }
  // Drawn cards are appended in deck order, behind the face-down card.
  EXPECT_EQ(HandOf(s, 0), (std::vector<int>{5, 1, 2, 3}));
  EXPECT_EQ(s.Hands[0].NextDrawBonusMana, 40);
  EXPECT_EQ(s.Turn, 0) << "the opponent has stayed, so the turn stays";
}

TEST(RulesDraw, TheTurnPassesAfterADrawUnlessTheOpponentHasStayed) {
  MatchState s = Lay({5}, {6}, {1, 2, 3, 4});
  ASSERT_TRUE(Draw(s, 0, 0).ok());
  EXPECT_EQ(s.Turn, 1);
  // Staying hands the turn over just as drawing does. From here on player 0 has no opponent to
  // pass to, so the next draw leaves the turn where it is.
  ASSERT_TRUE(Stay(s, 1, 0).ok());
  EXPECT_EQ(s.Turn, 0);
  ASSERT_TRUE(Draw(s, 0, 0).ok());
  EXPECT_EQ(s.Turn, 0);
}

TEST(RulesDraw, DrawingStopsOnceTheTotalReachesOrPassesTheGoal) {
  struct Case {
    int held, drawn;
    bool canDraw;
  } cases[] = {{19, 1, true}, {20, 1, false}, {20, 2, false}, {10, 11, false}, {9, 11, true}};
  for (const Case& c : cases) {
    // The 4 behind the drawn card keeps the deck from running out, and the stayed opponent keeps
    // the turn here. That leaves the total as the reason for a refusal: 9 + 11 = 20 may draw
    // again, 10 + 11 = 21 may not.
    MatchState s = Lay({c.held}, {3}, {c.drawn, 4});
    s.Hands[1].IsStay = true;
    ASSERT_TRUE(Draw(s, 0, 0).ok());
    EXPECT_EQ(CanDraw(s, 0), c.canDraw) << c.held << " + " << c.drawn;
    // CanDraw and Draw must agree, so that what is offered to a player is also what is accepted.
    EXPECT_EQ(Draw(s, 0, 0).ok(), c.canDraw);
  }
}

TEST(RulesStay, StayingEarnsTheStayBonusAndPassesTheTurn) {
  MatchState s = Lay({5}, {6}, {1, 2});
  ASSERT_TRUE(Stay(s, 0, 0).ok());
  EXPECT_TRUE(s.Hands[0].IsStay);
  // Lay gives a player 100 mana; the stay bonus adds 10.
  EXPECT_EQ(s.Players[0].Mana, 110);
  EXPECT_EQ(s.Players[0].GainMana, 10);
  EXPECT_EQ(s.Players[0].GainBonus, Bonus::Stay);
  EXPECT_EQ(s.Turn, 1);
  // One stay does not end the game; it takes both players.
  EXPECT_EQ(s.Stage, Phase::Running);
}

// Being over the goal loses to not being over, even when it is nearer: 22 is one away from 21 and
// 19 is two away, yet 19 wins. The loser pays its bet of 20; in a drawn game both pay 10, so 60
// becomes 50.
TEST(RulesGameEnd, TheCloserTotalWinsAndTheLoserPaysItsBet) {
  struct Case {
    std::vector<int> mine, theirs;
    int8_t winner;
    int health0, health1;
    int gain0, gain1;
  } cases[] = {
      {{10, 10}, {10, 9}, 0, 60, 40, 0, 0},            // 20 against 19
      {{11, 11}, {10, 9}, 1, 40, 60, 0, 0},            // 22 against 19
      {{11, 11}, {11, 10, 2}, kNobody, 50, 50, 0, 0},  // both over: drawn, each pays half
      {{10, 10}, {11, 9}, kNobody, 50, 50, 0, 0},      // 20 against 20
      {{10, 11}, {9, 9}, 0, 60, 40, 30, 0},            // 21 against 18: the goal bonus as well
      {{10, 11}, {11, 10}, kNobody, 50, 50, 30, 30},   // both on the goal
      {{11, 11}, {10, 11}, 1, 40, 60, 0, 30},          // bust against the goal
  };
  for (const Case& c : cases) {
    MatchState s = Lay(c.mine, c.theirs, {1, 2, 3});
    const int mana0 = s.Players[0].Mana, mana1 = s.Players[1].Mana;
    ASSERT_TRUE(Stay(s, 0, 0).ok());
    ASSERT_TRUE(Stay(s, 1, 0).ok());
    EXPECT_TRUE(s.GameSet);
    // Three cards are still in the deck, so the end comes from the two stays and not from a deck
    // out.
    EXPECT_FALSE(s.DeckOut);
    EXPECT_EQ(s.Stage, Phase::GameOver);
    EXPECT_EQ(s.GameWinner, c.winner);
    EXPECT_EQ(s.Players[0].Health, c.health0);
    EXPECT_EQ(s.Players[1].Health, c.health1);
    // The end of the game replaces the gain shown for the stay. Without the goal bonus GainMana
    // goes back to 0, although the 10 mana for staying are kept.
    EXPECT_EQ(s.Players[0].GainMana, c.gain0);
    EXPECT_EQ(s.Players[1].GainMana, c.gain1);
    EXPECT_EQ(s.Players[0].GainBonus, c.gain0 ? Bonus::Goal : Bonus::None);
    EXPECT_EQ(s.Players[0].Mana, mana0 + 10 + c.gain0);  // stay bonus, then the goal bonus
    EXPECT_EQ(s.Players[1].Mana, mana1 + 10 + c.gain1);
  }
}

TEST(RulesGameEnd, DrawingTheLastCardEndsTheGameAsADeckOut) {
  MatchState s = Lay({9}, {10, 8}, {4});
  // Neither player has stayed: taking the last card settles the game at once by comparing totals,
  // and the loser pays the full bet of 20.
  ASSERT_TRUE(Draw(s, 0, 0).ok());
  EXPECT_EQ(s.DeckCount, 0);
  EXPECT_TRUE(s.GameSet);
  EXPECT_TRUE(s.DeckOut);
  EXPECT_EQ(s.GameWinner, 1);  // 13 against 18
  EXPECT_EQ(s.Players[0].Health, 40);
}

TEST(RulesGameEnd, EliminatingTheLastNumberOfTheDeckIsADeckOutToo) {
  // EliminateHigh removes the highest number with all its copies. Both 4s go, the deck is empty
  // and the cast itself ends the game, 18 against 12.
  MatchState s = Lay({9, 9}, {10, 2}, {4, 4});
  ASSERT_TRUE(CastSpell(s, 0, Spell::EliminateHigh, 0).ok());
  EXPECT_TRUE(s.DeckOut);
  EXPECT_EQ(s.GameWinner, 0);
}

TEST(RulesSurrender, TheSurrendererLosesHalfItsBetAndTheOpponentWinsTheGame) {
  MatchState s = Lay({5, 3}, {6, 9}, {1, 2});
  ASSERT_TRUE(Surrender(s, 0, 0).ok());
  EXPECT_EQ(s.Players[0].LeftOfSurrender, 1);
  // The bet is halved first and then paid, so 20 becomes 10 and health drops from 60 to 50. The
  // winner's health is untouched.
  EXPECT_EQ(s.Hands[0].HealthBet, 10);
  EXPECT_EQ(s.Players[0].Health, 50);
  EXPECT_EQ(s.Players[1].Health, 60);
  EXPECT_EQ(s.Surrenderer, 0);
  EXPECT_EQ(s.GameWinner, 1);
  // No stay from the opponent is needed; the surrender closes the game by itself.
  EXPECT_TRUE(s.GameSet);
  EXPECT_EQ(s.Players[0].GainMana, 0);
  EXPECT_EQ(s.Players[0].GainBonus, Bonus::None);
  ASSERT_EQ(s.LogCount, 1);
  EXPECT_EQ(s.Log[0].Kind, ActionKind::Surrender);
}

TEST(RulesLevelUp, LevelsCostThirtyFiftyAndSeventyUpToLevelFour) {
  MatchState s = Lay({5}, {6}, {1, 2});
  // Exactly 30 + 50 + 70, so the third level-up leaves 0 mana and shows that a price equal to the
  // mana held can be paid.
  s.Players[0].Mana = 150;
  const int costs[] = {30, 50, 70};
  int mana = 150;
  for (int level = 1; level <= 3; ++level) {
    EXPECT_EQ(s.Config.LevelUpCost(level), costs[level - 1]);
    ASSERT_TRUE(LevelUp(s, 0, 0).ok());
    mana -= costs[level - 1];
    EXPECT_EQ(s.Players[0].Level, level + 1);
    EXPECT_EQ(s.Players[0].Mana, mana);
    EXPECT_EQ(s.Turn, 0) << "a level-up does not end the turn";
  }
  // A cost of 0 means there is no further level, not that it is free. LevelUp therefore has to
  // check the level itself: with 0 mana and a cost of 0, a mana check would let it through.
  EXPECT_EQ(s.Config.LevelUpCost(4), 0);
  EXPECT_EQ(LevelUp(s, 0, 0).Status, Code::FailedPrecondition);
  // The refused attempt left no log entry, so the last one is still the third level-up. Its Effect
  // is the level reached, not the mana spent.
  EXPECT_EQ(s.Log[s.LogCount - 1].Kind, ActionKind::LevelUp);
  EXPECT_EQ(s.Log[s.LogCount - 1].Effect, 4);
}

// --- Spells -------------------------------------------------------------------------------------

struct SpellCase {
  // Becomes part of the generated test name, so it must be unique in the suite and consist of
  // letters, digits or underscores.
  const char* name;
  Spell spell;
  std::vector<int> mine, theirs, deck;  // deck: next card first
  // Hands are compared in order, because the position of a card tells the face-down one from the
  // rest. The deck is sorted before comparing, so these expected values must be written in
  // ascending order.
  std::vector<int> mineAfter, theirsAfter, deckAfterSorted;
  // The number the log reports for the spell: the card it acted on, the new goal or the raised
  // bet. For Exchange it is the caster's card that was given away, 9 and not the 2 received.
  int effect;
  // ChangeTheGoal takes the lowest other goal that the caster's total does not pass: 19 goes to
  // 24, 15 to 17, 26 to 27. At 28 none is high enough and it settles on 27.
  int goalAfter = 21;
};

class RulesSpell : public ::testing::TestWithParam<SpellCase> {};

TEST_P(RulesSpell, ActsOnTheCardsAsItsNameSays) {
  const SpellCase& c = GetParam();
  MatchState s = Lay(c.mine, c.theirs, c.deck);
  ASSERT_TRUE(CastSpell(s, 0, c.spell, 0).ok()) << c.name;
  EXPECT_EQ(HandOf(s, 0), c.mineAfter);
  EXPECT_EQ(HandOf(s, 1), c.theirsAfter);
  EXPECT_EQ(Sorted(DeckOf(s)), c.deckAfterSorted);
  EXPECT_EQ(s.Goal, c.goalAfter);
  // A cast costs 10 of the 100 mana that Lay gives.
  EXPECT_EQ(s.Players[0].Mana, 90);
  EXPECT_EQ(s.Turn, 0) << "a spell does not end the turn";
  // One cast leaves one log entry and one entry in the caster's used spells; the latter is what
  // later refuses a second cast in the same game.
  ASSERT_EQ(s.LogCount, 1);
  EXPECT_EQ(s.Log[0].Kind, ActionKind::Spell);
  EXPECT_EQ(s.Log[0].SpellId, c.spell);
  EXPECT_EQ(s.Log[0].Effect, c.effect);
  ASSERT_EQ(s.Hands[0].UsedCount, 1);
  EXPECT_EQ(s.Hands[0].Used[0].Id, c.spell);
  EXPECT_EQ(s.Hands[0].Used[0].Mana, 10);
  // The next draw bonus must follow the hand size after the spell. Spells such as Return, Remove
  // or DrawLow change a hand without a normal draw, and a bonus not recomputed would pay for the
  // old count.
  EXPECT_EQ(s.Hands[0].NextDrawBonusMana, 10 * s.Hands[0].Count);
  EXPECT_EQ(s.Hands[1].NextDrawBonusMana, 10 * s.Hands[1].Count);
}

// Where two readings are possible the cases fix one. With 2, 4, 6, 8 the middle is the lower one,
// 4. PerfectDraw on 13 takes the 8 to make 21; on 19 with 5 and 3 left both bust, and it takes the
// 3. Remove puts the opponent's 8 back into the deck, while Burn takes it out of the game.
// Replicate adds one copy, but Eliminate takes out both 9s.
INSTANTIATE_TEST_SUITE_P(
    EverySpell, RulesSpell,
    ::testing::Values(
        SpellCase{"ReplicateHigh", Spell::ReplicateHigh, {5}, {6}, {3, 9, 5}, {5}, {6}, {3, 5, 9, 9}, 9},
        SpellCase{"ReplicateLow", Spell::ReplicateLow, {5}, {6}, {3, 9, 5}, {5}, {6}, {3, 3, 5, 9}, 3},
        SpellCase{"ReplicateMiddle", Spell::ReplicateMiddle, {5}, {6}, {3, 9, 5}, {5}, {6}, {3, 5, 5, 9}, 5},
        SpellCase{"ReplicateMiddleOfEven",
                  Spell::ReplicateMiddle,
                  {5},
                  {6},
                  {8, 2, 6, 4},
                  {5},
                  {6},
                  {2, 4, 4, 6, 8},
                  4},
        SpellCase{"EliminateHigh", Spell::EliminateHigh, {5}, {6}, {3, 9, 5, 9}, {5}, {6}, {3, 5}, 9},
        SpellCase{"EliminateLow", Spell::EliminateLow, {5}, {6}, {3, 9, 5}, {5}, {6}, {5, 9}, 3},
        SpellCase{"EliminateMiddle", Spell::EliminateMiddle, {5}, {6}, {3, 9, 5}, {5}, {6}, {3, 9}, 5},
        SpellCase{"Replace", Spell::Replace, {10, 4}, {6}, {2, 7}, {2, 4}, {6}, {7, 10}, 10},
        SpellCase{"DrawLow", Spell::DrawLow, {5}, {6}, {9, 2, 7}, {5, 2}, {6}, {7, 9}, 2},
        SpellCase{"DrawHigh", Spell::DrawHigh, {5}, {6}, {9, 2, 7}, {5, 9}, {6}, {2, 7}, 9},
        SpellCase{"PerfectDraw", Spell::PerfectDraw, {10, 3}, {6}, {9, 8, 2}, {10, 3, 8}, {6}, {2, 9}, 8},
        SpellCase{"PerfectDrawWhenEveryCardBusts",
                  Spell::PerfectDraw,
                  {10, 9},
                  {6},
                  {5, 3},
                  {10, 9, 3},
                  {6},
                  {5},
                  3},
        SpellCase{"Return", Spell::Return, {4, 9}, {6}, {2}, {4}, {6}, {2, 9}, 9},
        SpellCase{"Remove", Spell::Remove, {4}, {6, 8}, {2}, {4}, {6}, {2, 8}, 8},
        SpellCase{"Burn", Spell::Burn, {4}, {6, 8}, {2}, {4}, {6}, {2}, 8},
        SpellCase{"Exchange", Spell::Exchange, {4, 9}, {6, 2}, {1}, {4, 2}, {6, 9}, {1}, 9},
        SpellCase{"ChangeTheGoalUp", Spell::ChangeTheGoal, {10, 9}, {6}, {1}, {10, 9}, {6}, {1}, 24, 24},
        SpellCase{"ChangeTheGoalDown", Spell::ChangeTheGoal, {10, 5}, {6}, {1}, {10, 5}, {6}, {1}, 17, 17},
        SpellCase{
            "ChangeTheGoalRescue", Spell::ChangeTheGoal, {10, 9, 7}, {6}, {1}, {10, 9, 7}, {6}, {1}, 27, 27},
        SpellCase{
            "ChangeTheGoalTooFar", Spell::ChangeTheGoal, {10, 9, 9}, {6}, {1}, {10, 9, 9}, {6}, {1}, 27, 27},
        SpellCase{"BetUp", Spell::BetUp, {5}, {6}, {1}, {5}, {6}, {1}, 30}),
    [](const ::testing::TestParamInfo<SpellCase>& info) { return std::string(info.param.name); });

TEST(RulesSpellEffects, BetUpRaisesBothBetsAndTheLoserPaysTheRaisedBet) {
  MatchState s = Lay({10, 10}, {10, 5}, {1});
  ASSERT_TRUE(CastSpell(s, 0, Spell::BetUp, 0).ok());
  EXPECT_EQ(s.Hands[0].HealthBet, 30);
  // Both bets rise from 20 to 30, whoever casts. Player 1 then loses with 15 against 20 and pays
  // 30 of its 60 health.
  EXPECT_EQ(s.Hands[1].HealthBet, 30);
  ASSERT_TRUE(Stay(s, 0, 0).ok());
  ASSERT_TRUE(Stay(s, 1, 0).ok());
  EXPECT_EQ(s.Players[1].Health, 30);
}

TEST(RulesSpellEffects, ChangeTheGoalFromAnotherGoalCanReturnToTwentyOne) {
  MatchState s = Lay({10, 9}, {6}, {1});
  // With a total of 19, the goal of 21 is open again once it is no longer the current one.
  s.Goal = 24;
  ASSERT_TRUE(CastSpell(s, 0, Spell::ChangeTheGoal, 0).ok());
  EXPECT_EQ(s.Goal, 21);
}

TEST(RulesSpellEffects, ReCastShowsItselfFirstThenRepeatsTheLastSpell) {
  MatchState s = Lay({5}, {6}, {3, 9, 5});
  ASSERT_TRUE(CastSpell(s, 0, Spell::EliminateHigh, 0).ok());
  ASSERT_TRUE(CastSpell(s, 0, Spell::ReCast, 0).ok());
  // Casting ReCast only notes which spell is to be repeated; the deck still holds 3 and 5. This
  // gives the cast its own log entry, without a number, before the repeated spell has its effect.
  // Until ResolvePending runs, other actions are refused.
  EXPECT_EQ(s.PendingRecast, static_cast<int8_t>(Spell::EliminateHigh));
  EXPECT_EQ(Sorted(DeckOf(s)), (std::vector<int>{3, 5}));
  ASSERT_EQ(s.LogCount, 2);
  EXPECT_EQ(s.Log[1].SpellId, Spell::ReCast);
  EXPECT_EQ(s.Log[1].Effect, kNoNumber);
  EXPECT_EQ(Draw(s, 0, 0).Status, Code::FailedPrecondition) << "nothing else happens while it is pending";

  ResolvePending(s, 0);
  EXPECT_EQ(s.PendingRecast, -1);
  // The repeat works on the deck as it is now: the 9s are gone, so the highest number is 5.
  EXPECT_EQ(DeckOf(s), (std::vector<int>{3}));
  ASSERT_EQ(s.LogCount, 3);
  EXPECT_EQ(s.Log[2].SpellId, Spell::EliminateHigh);
  EXPECT_EQ(s.Log[2].Effect, 5);
  // Two casts were paid for, 100 - 10 - 10. The repeat costs nothing and adds a log entry but no
  // used spell.
  EXPECT_EQ(s.Players[0].Mana, 80);
  EXPECT_EQ(s.Hands[0].UsedCount, 2);
}

TEST(RulesSpellEffects, SpellsDrawingAndTakingCardsKeepTheFaceDownCardFirst) {
  // DrawLow makes the hand 7, 2. Replace then changes the 7 in slot 0 and leaves the 2 in slot 1.
  // Exchange swaps the last cards, 2 against 3, and the opponent's face-down 6 stays in slot 0.
  MatchState s = Lay({7}, {6, 3}, {2, 9, 4});
  ASSERT_TRUE(CastSpell(s, 0, Spell::DrawLow, 0).ok());
  ASSERT_TRUE(CastSpell(s, 0, Spell::Replace, 0).ok());
  EXPECT_EQ(s.Hands[0].Count, 2);
  EXPECT_EQ(s.Hands[0].Cards[1], 2);
  ASSERT_TRUE(CastSpell(s, 0, Spell::Exchange, 0).ok());
  EXPECT_EQ(s.Hands[0].Cards[1], 3);
  EXPECT_EQ(s.Hands[1].Cards[1], 2);
  EXPECT_EQ(s.Hands[1].Cards[0], 6);
}

// --- Refusals -----------------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  // Brings the state to the point of refusal. It runs before the snapshot, so its own changes are
  // not held against the action.
  std::function<void(MatchState&)> setup;
  std::function<Result(MatchState&)> action;
  const char* reason;  // the stable key the client shows its own text for
  // Most refusals depend on the state of the match. An argument that could not be right in any
  // state, such as player 2, is reported as InvalidArgument.
  Code expected = Code::FailedPrecondition;
};

class RulesRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RulesRefusal, IsRefusedWithAReasonAndChangesNothing) {
  const RefusalCase& c = GetParam();
  // Here player 0 is on turn with a total of 8, cards left to draw and a face-up card on both
  // sides. A setup therefore needs to change just the condition its case is about.
  MatchState s = Lay({5, 3}, {6, 2}, {1, 4, 9});
  c.setup(s);
  // Taken after setup and compared at the end. An action has to finish its checks before its first
  // change, or a refused one could leave mana spent or a log entry behind.
  const nlohmann::json before = SaveState(s);
  const Result r = c.action(s);
  EXPECT_EQ(r.Status, c.expected);
  EXPECT_STRNE(r.Message, "");
  EXPECT_STREQ(r.Reason, c.reason);
  EXPECT_EQ(SaveState(s), before);
}

// For cases that the starting state already refuses, such as acting out of turn.
void Nothing(MatchState&) {}

// Several values sit right at a limit: 9 mana against a spell cost of 10, 29 against a level cost
// of 30, a bet of 60 against 60 health. In the ReCast case without a target, the setup's Return
// takes the one face-up card, so the repeat is refused when ReCast is cast and not later, while it
// is pending.
INSTANTIATE_TEST_SUITE_P(
    EveryRule, RulesRefusal,
    ::testing::Values(
        RefusalCase{"DrawOutOfTurn", Nothing, [](MatchState& s) { return Draw(s, 1, 0); }, "notYourTurn"},
        RefusalCase{"StayOutOfTurn", Nothing, [](MatchState& s) { return Stay(s, 1, 0); }, "notYourTurn"},
        RefusalCase{"SpellOutOfTurn", Nothing,
                    [](MatchState& s) { return CastSpell(s, 1, Spell::BetUp, 0); }, "notYourTurn"},
        RefusalCase{"LevelUpOutOfTurn", Nothing, [](MatchState& s) { return LevelUp(s, 1, 0); }, "notYourTurn"},
        RefusalCase{"SurrenderOutOfTurn", Nothing, [](MatchState& s) { return Surrender(s, 1, 0); }, "notYourTurn"},
        RefusalCase{"UnknownPlayer", Nothing, [](MatchState& s) { return Draw(s, 2, 0); },
                    "unknownPlayer", Code::InvalidArgument},
        RefusalCase{"DrawAtTheGoal",
                    [](MatchState& s) { s.Hands[0].Cards[0] = 11, s.Hands[0].Cards[1] = 10; },
                    [](MatchState& s) { return Draw(s, 0, 0); }, "atGoal"},
        RefusalCase{"DrawAfterTheGameEnded", [](MatchState& s) { s.Stage = Phase::GameOver; },
                    [](MatchState& s) { return Draw(s, 0, 0); }, "gameOver"},
        RefusalCase{"StayAfterTheMatchEnded", [](MatchState& s) { s.Stage = Phase::MatchOver; },
                    [](MatchState& s) { return Stay(s, 0, 0); }, "matchOver"},
        RefusalCase{"RetireAfterTheMatchEnded", [](MatchState& s) { s.Stage = Phase::MatchOver; },
                    [](MatchState& s) { return Retire(s, 0); }, "matchOver"},
        RefusalCase{"SpellNotInTheCharactersSet",
                    [](MatchState& s) { s.Players[0].Spells = SpellBit(Spell::Burn); },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::BetUp, 0); }, "spellNotInSet"},
        RefusalCase{"SpellAboveTheLevel", [](MatchState& s) { s.Config.Spells[int(Spell::BetUp)].Level = 2; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::BetUp, 0); }, "levelTooLow"},
        RefusalCase{"SpellCastTwiceInAGame", [](MatchState& s) { CastSpell(s, 0, Spell::BetUp, 0); },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::BetUp, 0); }, "spellAlreadyCast"},
        RefusalCase{"SpellWithoutMana", [](MatchState& s) { s.Players[0].Mana = 9; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::BetUp, 0); }, "notEnoughMana"},
        RefusalCase{"ReturnWithOnlyTheFaceDownCard", [](MatchState& s) { s.Hands[0].Count = 1; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::Return, 0); }, "spellNoTarget"},
        RefusalCase{"RemoveWhenTheOpponentHasNoFaceUpCard", [](MatchState& s) { s.Hands[1].Count = 1; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::Remove, 0); }, "spellNoTarget"},
        RefusalCase{"BurnWhenTheOpponentHasNoFaceUpCard", [](MatchState& s) { s.Hands[1].Count = 1; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::Burn, 0); }, "spellNoTarget"},
        RefusalCase{"ExchangeWithoutAFaceUpCard", [](MatchState& s) { s.Hands[0].Count = 1; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::Exchange, 0); }, "spellNoTarget"},
        RefusalCase{"DrawSpellAtTheGoal",
                    [](MatchState& s) { s.Hands[0].Cards[0] = 11, s.Hands[0].Cards[1] = 10; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::PerfectDraw, 0); }, "atGoal"},
        RefusalCase{"ReCastWithoutAnEarlierSpell", Nothing,
                    [](MatchState& s) { return CastSpell(s, 0, Spell::ReCast, 0); }, "nothingToRecast"},
        RefusalCase{"ReCastOfASpellWithNothingLeftToActOn",
                    [](MatchState& s) { CastSpell(s, 0, Spell::Return, 0); },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::ReCast, 0); }, "spellNoTarget"},
        RefusalCase{"BetUpAtFullHealth",
                    [](MatchState& s) { s.Hands[0].HealthBet = s.Hands[1].HealthBet = 60; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::BetUp, 0); }, "betAtCap"},
        RefusalCase{"LevelUpWithoutMana", [](MatchState& s) { s.Players[0].Mana = 29; },
                    [](MatchState& s) { return LevelUp(s, 0, 0); }, "notEnoughMana"},
        RefusalCase{"SurrenderWithNoneLeft", [](MatchState& s) { s.Players[0].LeftOfSurrender = 0; },
                    [](MatchState& s) { return Surrender(s, 0, 0); }, "noSurrendersLeft"},
        RefusalCase{"SurrenderWhenOverTheGoal",
                    [](MatchState& s) { s.Hands[0].Cards[0] = 11, s.Hands[0].Cards[1] = 11; },
                    [](MatchState& s) { return Surrender(s, 0, 0); }, "cannotSurrender"},
        RefusalCase{"DrawFromAnEmptyDeck", [](MatchState& s) { s.DeckCount = 0; },
                    [](MatchState& s) { return Draw(s, 0, 0); }, "deckEmpty"},
        RefusalCase{"StayAgain", [](MatchState& s) { s.Hands[0].IsStay = true; },
                    [](MatchState& s) { return Stay(s, 0, 0); }, "alreadyStayed"},
        RefusalCase{"ActionWhileAReCastIsPending", [](MatchState& s) { s.PendingRecast = 0; },
                    [](MatchState& s) { return Draw(s, 0, 0); }, "spellInProgress"},
        RefusalCase{"LevelUpAtTheHighestLevel", [](MatchState& s) { s.Players[0].Level = s.Config.MaxLevel; },
                    [](MatchState& s) { return LevelUp(s, 0, 0); }, "maxLevel"},
        RefusalCase{"ChangeTheGoalWithNoOtherGoal", [](MatchState& s) { s.Config.GoalChoices = {21}; },
                    [](MatchState& s) { return CastSpell(s, 0, Spell::ChangeTheGoal, 0); }, "noOtherGoal"},
        RefusalCase{"NextGameWhileAGameIsRunning", Nothing,
                    [](MatchState& s) { return StartNextGame(s, 0); }, "gameNotOver"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// --- The turn clock -----------------------------------------------------------------------------

TEST(RulesClock, NoTurnExpiresBeforeTheMatchHasStarted) {
  MatchState s = Lay({5}, {6}, {1, 2});
  // StartClock has not been called, so even a very late time does not make the player stay.
  EXPECT_FALSE(ExpireTurn(s, 1'000'000'000));
  EXPECT_FALSE(s.Hands[0].IsStay);
}

TEST(RulesClock, APlayerWhoDoesNotActWithinTheLimitAndGraceStays) {
  MatchState s = Lay({5}, {6}, {1, 2, 3});
  StartClock(s, 1'000);
  // The first turn of the match: limit 30 + grace 10 + game start 12 + match start 10 seconds.
  EXPECT_EQ(s.TurnDeadline, 1'000 + 62'000);
  // The deadline itself already counts as expired: one millisecond earlier nothing happens, at
  // 63,000 the player stays.
  EXPECT_FALSE(ExpireTurn(s, 62'999));
  EXPECT_TRUE(ExpireTurn(s, 63'000));
  EXPECT_TRUE(s.Hands[0].IsStay);
  EXPECT_EQ(s.Log[0].Kind, ActionKind::Stay);
  EXPECT_EQ(s.Turn, 1);
  // A later turn: limit and grace only, counted from when the turn began.
  EXPECT_EQ(s.TurnDeadline, 63'000 + 40'000);
  ASSERT_TRUE(Draw(s, 1, 70'000).ok());
  EXPECT_EQ(s.TurnDeadline, 70'000 + 40'000) << "the opponent has stayed: a new turn for the same player";
  EXPECT_FALSE(ExpireTurn(s, 109'999));
  // Player 1 has run out of time as well, and its forced stay is the second one, so the game ends
  // here.
  EXPECT_TRUE(ExpireTurn(s, 110'000));
  EXPECT_TRUE(s.GameSet);
}

TEST(RulesClock, SpellsDoNotExtendTheTurn) {
  MatchState s = Lay({5, 2}, {6}, {1, 2, 3});
  StartClock(s, 0);
  // The deadline set at the start must survive both actions. If they renewed it, a player could
  // stretch a turn by casting and levelling.
  const Millis deadline = s.TurnDeadline;
  ASSERT_TRUE(CastSpell(s, 0, Spell::BetUp, 10'000).ok());
  ASSERT_TRUE(LevelUp(s, 0, 20'000).ok());
  EXPECT_EQ(s.TurnDeadline, deadline);
}

TEST(RulesClock, TheNextGamesFirstTurnHasTheGameStartAllowance) {
  MatchState s = Lay({10, 10}, {10, 9}, {1, 2});
  StartClock(s, 0);
  ASSERT_TRUE(Stay(s, 0, 0).ok());
  ASSERT_TRUE(Stay(s, 1, 0).ok());
  // Both have stayed and the next game has not started. The time asked for is far beyond the old
  // deadline, which must no longer act.
  EXPECT_FALSE(ExpireTurn(s, 1'000'000)) << "no turn runs between games";
  ASSERT_TRUE(StartNextGame(s, 5'000).ok());
  // 30 + 10 + 12 seconds: limit, grace and game start. The extra 10 seconds for the start of the
  // match are not granted again.
  EXPECT_EQ(s.TurnDeadline, 5'000 + 52'000);
}

// --- Next game and match end --------------------------------------------------------------------

TEST(RulesNextGame, TheNextGameIsDealtAfreshWithTheStartBonusOfEachLevel) {
  MatchState s = Lay({10, 10}, {10, 9}, {1, 2});
  s.Players[1].Level = 3;
  // Leaves a raised bet, a used spell and a log entry behind, so the checks below can tell a real
  // reset from values that were at their defaults all along.
  ASSERT_TRUE(CastSpell(s, 0, Spell::BetUp, 0).ok());
  ASSERT_TRUE(Stay(s, 0, 0).ok());
  ASSERT_TRUE(Stay(s, 1, 0).ok());
  // Taken after the game has ended, so the stay bonuses are already in and the difference is the
  // start bonus alone.
  const int mana0 = s.Players[0].Mana, mana1 = s.Players[1].Mana;
  ASSERT_TRUE(StartNextGame(s, 0).ok());
  EXPECT_EQ(s.GameCount, 2);
  EXPECT_EQ(s.Stage, Phase::Running);
  EXPECT_EQ(s.FirstPlayer, 1) << "the first player alternates";
  EXPECT_EQ(s.Turn, 1);
  EXPECT_EQ(s.Players[0].Mana, mana0 + 10);
  // The start bonus is 10 per level, so level 3 receives 30.
  EXPECT_EQ(s.Players[1].Mana, mana1 + 30);
  EXPECT_EQ(s.Players[1].GainMana, 30);
  EXPECT_EQ(s.Players[1].GainBonus, Bonus::Start);
  EXPECT_EQ(s.Goal, 21);
  EXPECT_EQ(s.LogCount, 0);
  for (const Hand& h : s.Hands) {
    EXPECT_EQ(h.Count, 1);
    EXPECT_EQ(h.HealthBet, 20);
    EXPECT_EQ(h.UsedCount, 0);
    EXPECT_FALSE(h.IsStay);
  }
  // Eleven numbers less the two face-down cards.
  EXPECT_EQ(s.DeckCount, 9);
}

// Health may go below zero and is compared as it stands. From 5 and 8 a drawn game takes 10 each,
// leaving -5 and -2, and player 1 wins; cutting both off at 0 would turn that into a drawn match.
// With 21 health a lost bet of 20 leaves 1, which is enough to go on.
TEST(RulesMatchEnd, TheMatchEndsWhenAPlayersHealthFallsBelowOne) {
  struct Case {
    int health0, health1;
    std::vector<int> mine, theirs;
    bool over;
    int8_t winner;
  } cases[] = {
      {60, 20, {10, 10}, {10, 9}, true, 0},          // the loser reaches 0
      {5, 5, {11, 11}, {11, 10, 2}, true, kNobody},  // a drawn game takes both below 1, evenly
      {5, 8, {11, 11}, {11, 10, 2}, true, 1},        // both below 1: the one with more health left wins
      {60, 21, {10, 10}, {10, 9}, false, kNobody},   // 1 health left: the match goes on
  };
  for (const Case& c : cases) {
    MatchState s = Lay(c.mine, c.theirs, {1, 2});
    s.Players[0].Health = c.health0;
    s.Players[1].Health = c.health1;
    ASSERT_TRUE(Stay(s, 0, 0).ok());
    ASSERT_TRUE(Stay(s, 1, 0).ok());
    EXPECT_EQ(s.Stage, c.over ? Phase::MatchOver : Phase::GameOver);
    if (!c.over) continue;
    EXPECT_EQ(s.MatchWinner, c.winner);
    // A finished match refuses a next game, where a finished game alone would allow it.
    EXPECT_EQ(StartNextGame(s, 0).Status, Code::FailedPrecondition);
  }
}

TEST(RulesMatchEnd, RetiringEndsTheMatchForTheRetiringPlayer) {
  MatchState s = Lay({5}, {6}, {1, 2});
  // It is player 0's turn, yet player 1 may retire: unlike drawing or surrendering, this does not
  // depend on the turn.
  ASSERT_TRUE(Retire(s, 1).ok());
  EXPECT_EQ(s.Stage, Phase::MatchOver);
  EXPECT_EQ(s.Retired, 1);
  EXPECT_EQ(s.RetireReason, RetireKind::Retired);
  EXPECT_EQ(s.MatchWinner, 0);
  EXPECT_EQ(s.Log[s.LogCount - 1].Kind, ActionKind::Retire);
  EXPECT_EQ(Draw(s, 0, 0).Status, Code::FailedPrecondition);
}

TEST(RulesMatchEnd, AForcedEndGivesTheMatchToThePlayerStillAnswering) {
  MatchState s = Lay({5}, {6}, {1, 2});
  // The argument names the player who stopped answering, so the other one wins. RetireReason is
  // what tells this apart from a player's own Retire, since both set Retired.
  ASSERT_TRUE(ForceEnd(s, 0).ok());
  EXPECT_EQ(s.Retired, 0);
  EXPECT_EQ(s.RetireReason, RetireKind::StoppedAnswering);
  EXPECT_EQ(s.MatchWinner, 1);
  // The match is already over, so a second call is refused and cannot replace the recorded result.
  EXPECT_EQ(ForceEnd(s, 0).Status, Code::FailedPrecondition);
}

}  // namespace
}  // namespace rules
