// Tests of the tutorial's rules: the match as built, draws, stays, spells, level-up, surrender,
// the end of a game and the next game.
#include "tutorial/generator/tutorial_data_generator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Orvane::Scripts::Match::Tutorial::TutorialDataGenerator;
using Orvane::Scripts::Match::Tutorial::TutorialMatch;
namespace Ent = Orvane::Scripts::Match::Entities;

using Gen = TutorialDataGenerator;

// Keeps only the numbers, in hand order, so a hand can be compared with a plain list. The face-up
// flag is dropped, so a test that cares about it must read IsFace itself.
std::vector<int32_t> Numbers(const std::vector<Ent::NumberCardEntity>& cards) {
  std::vector<int32_t> out;
  for (const auto& c : cards) out.push_back(c.Number);
  return out;
}

// Returns a reference into the match, so tests both read and overwrite the live record through it.
// The lookup's result is dereferenced unchecked, so id must be "you" or "opponent". These records
// belong to the current game.
Ent::GameStatusEntity& Hand(const TutorialMatch& m, const char* id) { return *m->Game->GetMyGameStatus(id); }
// Mana, health and level live here, outside the game, and carry over when CreateNewGame replaces
// the hands.
Ent::MatchStatusEntity& Status(const TutorialMatch& m, const char* id) { return *m->GetMatchStatus(id); }

// Gives a player a hand of face-up cards after the face-down one.
void SetHand(const TutorialMatch& m, const char* id, std::vector<int32_t> numbers) {
  std::vector<Ent::NumberCardEntity> cards;
  // The first number becomes the face-down card and the rest are face up: {10, 7} gives a hidden
  // 10 and a visible 7.
  for (size_t i = 0; i < numbers.size(); ++i) cards.push_back({numbers[i], i != 0});
  // Only the cards are replaced. CanDraw, the bet and NextDrawBonusMana keep their old values
  // until an operation recomputes them, so a test that depends on them sets them itself.
  Hand(m, id).NumberCards = cards;
}

// Holds copies, so the entries stay valid after the match changes. An absent Effect or SpellId is
// kept apart from an empty string.
struct LoggedAction {
  std::string UserId;
  std::string Name;
  std::optional<std::string> Effect;
  std::optional<std::string> SpellId;
};

// The action log flattened, one line per action with its run's player.
std::vector<LoggedAction> Log(const TutorialMatch& m) {
  std::vector<LoggedAction> out;
  // A game has no log at all before its first logged action. Turning that into an empty list lets
  // callers check the size without testing for the log first.
  if (!m->Game->ActionLog) return out;
  // Flattening loses the borders between runs, so tests about grouping count the runs in ActionLog
  // directly.
  for (const auto& run : *m->Game->ActionLog)
    for (const auto& a : run.Actions) out.push_back({run.UserId, a.Name, a.Effect, a.SpellId});
  return out;
}

// Pins the starting values that the arithmetic in the later tests builds on: mana 10, a bet of 20,
// health 60 against 40, a goal of 21.
TEST(TutorialDataGenerator, BuildsTheFirstGameOfTheTutorialMatch) {
  TutorialMatch m = Gen::GenerateTutorialData();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GameCount, 1);
  EXPECT_FALSE(m->RetiredUserId);
  EXPECT_FALSE(m->Winner);

  ASSERT_EQ(m->Users.size(), 2u);
  EXPECT_EQ(m->Users[0].Id, "you");
  EXPECT_EQ(m->Users[0].Name, "You");
  EXPECT_EQ(m->Users[0].CharacterId, "honest");
  EXPECT_EQ(m->Users[0].AvatarImageName, "0");
  EXPECT_EQ(m->Users[1].Id, "opponent");
  EXPECT_EQ(m->Users[1].Name, "Mentor Sorcerer");
  EXPECT_EQ(m->Users[1].AvatarImageName, "2");

  ASSERT_EQ(m->Statuses.size(), 2u);
  // The two players start alike except for health. With a bet of 20, the opponent's 40 is used up
  // by two lost games, while the player's 60 would last for three.
  for (const auto& s : m->Statuses) {
    EXPECT_EQ(s.Level, 1);
    EXPECT_EQ(s.Mana, 10);
    EXPECT_EQ(s.LevelUpMana, 30);
    EXPECT_EQ(s.GainMana, 10);
    EXPECT_EQ(s.BonusManaText, "Draw Bonus");
    EXPECT_EQ(s.LeftOfSurrender, 2);
    EXPECT_EQ(s.NextLevelStartBonusMana, 20);
  }
  EXPECT_EQ(m->Statuses[0].UserId, "you");
  EXPECT_EQ(m->Statuses[0].CurrentHealth, 60);
  EXPECT_EQ(m->Statuses[1].UserId, "opponent");
  EXPECT_EQ(m->Statuses[1].CurrentHealth, 40);

  const Ent::MatchConfig& c = m->Config;
  EXPECT_EQ(c.TimeLimit, 60);
  EXPECT_EQ(c.MaxHealth, 60);
  EXPECT_EQ(c.HealthBet, 20);
  EXPECT_EQ(c.StartBonusMana, 10);
  EXPECT_EQ(c.DrawBonusMana, 10);
  EXPECT_EQ(c.GoalBonusMana, 30);
  EXPECT_EQ(c.StayBonusMana, 10);
  EXPECT_EQ(c.NumberOfSurrender, 2);

  ASSERT_TRUE(m->Game);
  const Ent::GameEntity& g = *m->Game;
  EXPECT_EQ(g.Goal, 21);
  EXPECT_EQ(g.TurnUserId, "you");
  // The order matters because draws take from the front. Together with the dealt 10 and 8, these
  // nine numbers make up 1 to 11 with no repeats.
  EXPECT_EQ(g.Deck, (std::vector<int32_t>{4, 5, 7, 2, 1, 6, 9, 11, 3}));
  EXPECT_FALSE(g.ActionLog);
  EXPECT_FALSE(g.IsGameSet);
  EXPECT_FALSE(g.Winner);
  EXPECT_FALSE(g.Surrenderer);
  ASSERT_EQ(g.Statuses.size(), 2u);
  EXPECT_EQ(g.Statuses[0].UserId, "you");
  EXPECT_EQ(g.Statuses[1].UserId, "opponent");
  for (const auto& hand : g.Statuses) {
    EXPECT_FALSE(hand.IsStay);
    EXPECT_TRUE(hand.CanDraw);
    EXPECT_EQ(hand.HealthBet, 20);
    EXPECT_EQ(hand.NextDrawBonusMana, 10);
    ASSERT_EQ(hand.NumberCards.size(), 1u);
    EXPECT_FALSE(hand.NumberCards[0].IsFace);
    // The list of used spells exists from the start and is empty, unlike the action log, which is
    // absent until something is logged.
    ASSERT_TRUE(hand.UsedSpells);
    EXPECT_TRUE(hand.UsedSpells->empty());
  }
  EXPECT_EQ(g.Statuses[0].NumberCards[0].Number, 10);
  EXPECT_EQ(g.Statuses[1].NumberCards[0].Number, 8);
}

// The match is held through a pointer, so these comparisons check identity and not equal content.
// The calls run on one match without regard to whose turn it is, which also shows that the
// operations don't refuse a move made out of turn.
TEST(TutorialDataGenerator, EveryOperationChangesAndReturnsTheSameMatch) {
  TutorialMatch m = Gen::GenerateTutorialData();
  EXPECT_EQ(Gen::PlayerDraw(m), m);
  EXPECT_EQ(Gen::OpponentDraw(m), m);
  EXPECT_EQ(Gen::CastSpell(m, "EliminateHigh", std::nullopt, 10), m);
  EXPECT_EQ(Gen::LevelUp(m), m);
  EXPECT_EQ(Gen::PlayerStay(m), m);
  EXPECT_EQ(Gen::OpponentStay(m), m);
  EXPECT_EQ(Gen::SetGameIfNeeded(m), m);
  EXPECT_EQ(Gen::SetGame(m), m);
  EXPECT_EQ(Gen::CreateNewGame(m), m);
  EXPECT_EQ(Gen::Surrender(m), m);
  EXPECT_EQ(Gen::SetMatch(m), m);
}

TEST(TutorialDataGenerator, RefusesAMatchThatIsNullOrHasNoGame) {
  EXPECT_THROW(Gen::PlayerDraw(nullptr), std::invalid_argument);
  TutorialMatch m = Gen::GenerateTutorialData();
  // The match object itself stays valid here and only its game is gone, which is a different
  // precondition from the null match above.
  m->Game.reset();
  EXPECT_THROW(Gen::PlayerStay(m), std::invalid_argument);
  EXPECT_THROW(Gen::CreateNewGame(m), std::invalid_argument);
}

TEST(TutorialDataGenerator, DrawsTheFirstNumberAndPassesTheTurn) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Gen::PlayerDraw(m);
  EXPECT_EQ(Numbers(Hand(m, "you").NumberCards), (std::vector<int32_t>{10, 4}));
  EXPECT_TRUE(Hand(m, "you").NumberCards[1].IsFace);
  EXPECT_EQ(m->Game->Deck, (std::vector<int32_t>{5, 7, 2, 1, 6, 9, 11, 3}));
  EXPECT_EQ(m->Game->TurnUserId, "opponent");
  // The gain is the draw bonus as it stood before the draw, and only then is the bonus raised: 10
  // is paid, mana goes from 10 to 20, and the next draw is worth 20.
  EXPECT_EQ(Status(m, "you").GainMana, 10);
  EXPECT_EQ(Status(m, "you").Mana, 20);
  EXPECT_EQ(Status(m, "you").BonusManaText, "Draw Bonus");
  EXPECT_EQ(Hand(m, "you").NextDrawBonusMana, 20);

  Gen::OpponentDraw(m);
  EXPECT_EQ(Numbers(Hand(m, "opponent").NumberCards), (std::vector<int32_t>{8, 5}));
  EXPECT_EQ(m->Game->TurnUserId, "you");
  EXPECT_EQ(Status(m, "opponent").Mana, 20);

  // The turn passes after every draw, even to a player who has stayed.
  Gen::PlayerStay(m);
  Gen::OpponentDraw(m);
  EXPECT_EQ(m->Game->TurnUserId, "you");
}

// CanDraw is judged on the whole hand, face-down card included, and stays true only while the sum
// is below the goal. 10 + 11 = 21 closes drawing at a goal of 21 but leaves it open at 24.
TEST(TutorialDataGenerator, DrawStopsAtTheGoalAndBeyondIt) {
  struct Case {
    std::vector<int32_t> hand;
    int32_t next;
    int32_t goal;
    bool canDraw;
  };
  const Case cases[] = {
      {{10}, 11, 21, false},    // exactly on the goal
      {{10, 7}, 5, 21, false},  // over the goal
      {{10}, 10, 21, true},     // one below
      {{10}, 11, 24, true},     // a raised goal
  };
  for (const Case& c : cases) {
    TutorialMatch m = Gen::GenerateTutorialData();
    SetHand(m, "you", c.hand);
    // The spare 1 keeps the deck from running out, so the result depends on the hand's sum alone.
    m->Game->Deck = std::vector<int32_t>{c.next, 1};
    m->Game->Goal = c.goal;
    Gen::PlayerDraw(m);
    EXPECT_EQ(Hand(m, "you").CanDraw, c.canDraw) << "hand " << c.hand.size() << " cards, next " << c.next;
  }
}

// Mana runs 10, 20, 40, 70. The second draw makes 10 + 4 + 7 = 21 and closes CanDraw, yet the
// third still deals a card: PlayerDraw doesn't check the flag, so holding the player back is up to
// the caller.
TEST(TutorialDataGenerator, EachDrawOfAGameIsWorthTenMoreThanThePrevious) {
  TutorialMatch m = Gen::GenerateTutorialData();
  const int32_t gains[] = {10, 20, 30};
  int32_t mana = 10;
  for (int32_t gain : gains) {
    Gen::PlayerDraw(m);
    mana += gain;
    EXPECT_EQ(Status(m, "you").GainMana, gain);
    EXPECT_EQ(Status(m, "you").Mana, mana);
    // The opponent's draws take every second card but leave the player's bonus alone, because each
    // hand counts its own.
    Gen::OpponentDraw(m);
  }
  EXPECT_EQ(Hand(m, "you").NumberCards.size(), 4u);
  EXPECT_EQ(Hand(m, "you").NextDrawBonusMana, 40);
}

TEST(TutorialDataGenerator, DrawingFromAnEmptyDeckChangesNothing) {
  TutorialMatch m = Gen::GenerateTutorialData();
  // Nine draws use up the nine-card deck, five by the player and four by the opponent.
  for (int i = 0; i < 9; ++i) (i % 2 == 0 ? Gen::PlayerDraw(m) : Gen::OpponentDraw(m));
  ASSERT_TRUE(m->Game->Deck);
  EXPECT_TRUE(m->Game->Deck->empty());  // an emptied deck stays a list
  // Comparing the dump of the whole match also catches a passed turn, added mana or a new log
  // entry, not just a changed hand.
  const std::string before = rec::Dump(*m);
  Gen::OpponentDraw(m);
  EXPECT_EQ(rec::Dump(*m), before);
  // An absent deck must behave like an empty one.
  m->Game->Deck.reset();
  const std::string withoutDeck = rec::Dump(*m);
  Gen::PlayerDraw(m);
  EXPECT_EQ(rec::Dump(*m), withoutDeck);
}

// A new run opens only when the acting player differs from the one of the last run. Five actions
// therefore give three runs: spell and draw, draw and stay, then a single stay.
TEST(TutorialDataGenerator, ConsecutiveActionsOfOnePlayerFormOneRun) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Gen::CastSpell(m, "EliminateHigh", std::nullopt, 10);  // logs a spell of "you"
  Gen::PlayerDraw(m);                                    // joins the run of "you"
  Gen::OpponentDraw(m);
  Gen::OpponentStay(m);
  Gen::PlayerStay(m);
  const auto& log = *m->Game->ActionLog;
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].UserId, "you");
  EXPECT_EQ(log[0].Actions.size(), 2u);
  EXPECT_EQ(log[1].UserId, "opponent");
  EXPECT_EQ(log[1].Actions.size(), 2u);
  EXPECT_EQ(log[2].UserId, "you");

  const auto actions = Log(m);
  ASSERT_EQ(actions.size(), 5u);
  EXPECT_EQ(actions[0].Name, "Spell");
  EXPECT_EQ(actions[0].Effect, "9");
  EXPECT_EQ(actions[0].SpellId, "EliminateHigh");
  EXPECT_EQ(actions[1].Name, "Draw");
  EXPECT_EQ(actions[1].Effect, "4");
  EXPECT_FALSE(actions[1].SpellId);
  EXPECT_EQ(actions[2].Effect, "5");
  EXPECT_EQ(actions[3].Name, "Stay");
  // A stay has no card to report, so it logs "0".
  EXPECT_EQ(actions[3].Effect, "0");
  EXPECT_EQ(actions[4].Name, "Stay");
}

TEST(TutorialDataGenerator, StaysPassTheTurnUntilBothHaveStayed) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Gen::PlayerStay(m);
  EXPECT_TRUE(Hand(m, "you").IsStay);
  EXPECT_EQ(m->Game->TurnUserId, "opponent");
  EXPECT_EQ(Status(m, "you").GainMana, 10);
  EXPECT_EQ(Status(m, "you").Mana, 20);
  EXPECT_EQ(Status(m, "you").BonusManaText, "Stay Bonus");
  // One stay is not enough to end the game. This step only raises IsGameSet; taking health is left
  // to SetGame, which has to be called after it.
  Gen::SetGameIfNeeded(m);
  EXPECT_FALSE(m->Game->IsGameSet);

  // This must be a copy. Status returns a reference, and a reference would be compared with itself
  // after the stay.
  const Ent::MatchStatusEntity opponentBefore = Status(m, "opponent");
  Gen::OpponentStay(m);
  EXPECT_EQ(m->Game->TurnUserId, "opponent");  // the second stay leaves the turn
  EXPECT_EQ(rec::Dump(Status(m, "opponent")), rec::Dump(opponentBefore));  // no stay bonus for the opponent
  Gen::SetGameIfNeeded(m);
  EXPECT_TRUE(m->Game->IsGameSet);
}

TEST(TutorialDataGenerator, TheOpponentsStayHandsTheTurnBack) {
  TutorialMatch m = Gen::GenerateTutorialData();
  // A fresh match already has the turn on "you", so without this line the check would pass even if
  // the stay did nothing.
  m->Game->TurnUserId = "opponent";
  Gen::OpponentStay(m);
  EXPECT_EQ(m->Game->TurnUserId, "you");
}

// A hand over the goal loses to one that isn't, and two hands over it draw whatever their sums.
// The loser pays the full bet of 20, so the opponent falls from 40 to 20; a draw costs each player
// 10. The goal bonus depends on hitting 21 exactly, not on winning, so in a 21 to 21 draw both get
// it.
TEST(TutorialDataGenerator, SetGameDecidesTheWinnerTakesHealthAndGivesTheGoalBonus) {
  struct Case {
    std::vector<int32_t> you;
    std::vector<int32_t> opponent;
    std::optional<std::string> winner;
    int32_t youHealth;
    int32_t opponentHealth;
    bool youGoal;
    bool opponentGoal;
  };
  const Case cases[] = {
      {{10, 10}, {10, 9}, "you", 60, 20, false, false},             // 20 against 19
      {{10, 9}, {10, 10}, "opponent", 40, 40, false, false},        // 19 against 20
      {{10, 9, 3}, {10, 9}, "opponent", 40, 40, false, false},      // 22 against 19
      {{10, 9, 3}, {10, 9, 4}, std::nullopt, 50, 30, false, false}, // both over: drawn
      {{10, 10}, {9, 11}, std::nullopt, 50, 30, false, false},      // 20 against 20: drawn
      {{10, 11}, {10, 8}, "you", 60, 20, true, false},              // exactly on the goal
      {{10, 11}, {9, 8, 4}, std::nullopt, 50, 30, true, true},      // both on the goal
      {{10, 7, 5}, {3, 8, 10}, "opponent", 40, 40, false, true},    // over against on the goal
  };
  for (const Case& c : cases) {
    TutorialMatch m = Gen::GenerateTutorialData();
    SetHand(m, "you", c.you);
    SetHand(m, "opponent", c.opponent);
    Gen::SetGame(m);
    SCOPED_TRACE(rec::Dump(m->Game->Statuses));
    EXPECT_EQ(m->Game->Winner, c.winner);
    EXPECT_EQ(Status(m, "you").CurrentHealth, c.youHealth);
    EXPECT_EQ(Status(m, "opponent").CurrentHealth, c.opponentHealth);
    const std::pair<const char*, bool> goals[] = {{"you", c.youGoal}, {"opponent", c.opponentGoal}};
    for (const auto& [id, goal] : goals) {
      // A player who missed the goal gets a gain of 0 and no text, which clears the "Draw Bonus"
      // and 10 left from the start. With the bonus, mana is 10 + 30 = 40.
      EXPECT_EQ(Status(m, id).GainMana, goal ? 30 : 0) << id;
      EXPECT_EQ(Status(m, id).Mana, goal ? 40 : 10) << id;
      EXPECT_EQ(Status(m, id).BonusManaText, goal ? std::optional<std::string>("Goal Bonus") : std::nullopt) << id;
    }
  }
}

// Halving is integer division: 30 / 2 = 15 leaves 60 - 15 = 45, and 7 / 2 = 3 leaves 40 - 3 = 37.
TEST(TutorialDataGenerator, ADrawnGameCostsEachPlayerHalfOfItsOwnBet) {
  TutorialMatch m = Gen::GenerateTutorialData();
  SetHand(m, "you", {10, 10});
  SetHand(m, "opponent", {9, 11});
  Hand(m, "you").HealthBet = 30;
  Hand(m, "opponent").HealthBet = 7;
  Gen::SetGame(m);
  EXPECT_EQ(Status(m, "you").CurrentHealth, 45);
  EXPECT_EQ(Status(m, "opponent").CurrentHealth, 37);
}

// The bet is halved first, from 20 to 10, and that amount comes off the player's health: 60 - 10 =
// 50. IsGameSet stays false, so code that looks for a surrendered game has to check Surrenderer or
// Winner.
TEST(TutorialDataGenerator, SurrenderLosesHalfTheBetAndGivesTheGameToTheOpponent) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Gen::PlayerDraw(m);
  Gen::Surrender(m);
  EXPECT_EQ(m->Game->Surrenderer, "you");
  EXPECT_EQ(m->Game->Winner, "opponent");
  EXPECT_FALSE(m->Game->IsGameSet);
  EXPECT_EQ(Hand(m, "you").HealthBet, 10);
  EXPECT_EQ(Hand(m, "opponent").HealthBet, 20);
  EXPECT_EQ(Status(m, "you").CurrentHealth, 50);
  EXPECT_EQ(Status(m, "opponent").CurrentHealth, 40);
  EXPECT_EQ(Status(m, "you").GainMana, 0);
  EXPECT_FALSE(Status(m, "you").BonusManaText);
  EXPECT_EQ(Status(m, "you").LeftOfSurrender, 1);
  // The 10 earned by the draw is kept; surrendering clears only the displayed gain and its text.
  EXPECT_EQ(Status(m, "you").Mana, 20);
  const auto actions = Log(m);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[1].Name, "Surrender");
  EXPECT_EQ(actions[1].Effect, "0");
  EXPECT_EQ(m->Game->ActionLog->size(), 1u);  // joined the run of the draw
}

// Casting costs mana even when it finds nothing to act on, as with no 9 in the deck or an empty
// hand. A spell the generator doesn't act on is added to the used spells but costs nothing and
// isn't logged.
TEST(TutorialDataGenerator, SpellsActOnTheDeckOrTheHandOrAreOnlyRecorded) {
  struct Case {
    const char* name;
    std::string spellId;
    std::vector<int32_t> deck;
    std::vector<int32_t> hand;
    std::vector<int32_t> deckAfter;
    std::vector<int32_t> handAfter;
    int32_t manaAfter;                  // from 50, the spell costing 20
    std::optional<std::string> effect;  // the logged number; none when nothing is logged
    bool canDrawAfter;
  };
  const Case cases[] = {
      {"eliminate removes every 9", "EliminateHigh", {9, 4, 9, 2}, {10}, {4, 2}, {10}, 30, "9", true},
      {"eliminate without a 9 still costs", "EliminateHigh", {4, 2}, {10}, {4, 2}, {10}, 30, "9", true},
      {"return puts the last card at the deck's end", "Return", {8, 9}, {7, 5, 11}, {8, 9, 11}, {7, 5}, 30, "11",
       true},
      {"return of the face-down card", "Return", {8}, {7}, {8, 7}, {}, 30, "7", true},
      {"return keeps drawing closed at the goal", "Return", {}, {10, 11, 4}, {4}, {10, 11}, 30, "4", false},
      {"return with an empty hand", "Return", {8}, {}, {8}, {}, 30, "0", true},
      {"another spell is only recorded", "BetUp", {9, 4}, {10, 11}, {9, 4}, {10, 11}, 50, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TutorialMatch m = Gen::GenerateTutorialData();
    m->Game->Deck = c.deck;
    SetHand(m, "you", c.hand);
    // CanDraw starts true for the Return cases, so the false expected with {10, 11} left shows
    // that Return recomputes it from the shortened hand.
    Hand(m, "you").CanDraw = c.spellId != "BetUp";  // an unknown spell must leave it alone
    Status(m, "you").Mana = 50;
    // A fresh match says "Draw Bonus", so a different text is set here to make Return's reset of
    // it visible.
    Status(m, "you").BonusManaText = "Stay Bonus";
    Status(m, "you").GainMana = 10;
    Gen::CastSpell(m, c.spellId, std::string("ignored"), 20);

    EXPECT_EQ(m->Game->Deck, c.deckAfter);
    EXPECT_EQ(Numbers(Hand(m, "you").NumberCards), c.handAfter);
    EXPECT_EQ(Status(m, "you").Mana, c.manaAfter);
    EXPECT_EQ(Status(m, "you").GainMana, 10);
    EXPECT_EQ(Hand(m, "you").CanDraw, c.canDrawAfter);
    ASSERT_TRUE(Hand(m, "you").UsedSpells);
    ASSERT_EQ(Hand(m, "you").UsedSpells->size(), 1u);
    EXPECT_EQ(Hand(m, "you").UsedSpells->at(0).Id, c.spellId);
    EXPECT_EQ(Hand(m, "you").UsedSpells->at(0).Mana, 20);
    // The argument passed in is not kept in the record.
    EXPECT_FALSE(Hand(m, "you").UsedSpells->at(0).Argument);
    // Casting does not pass the turn, so a player can cast and then still draw or stay.
    EXPECT_EQ(m->Game->TurnUserId, "you");
    const auto actions = Log(m);
    if (c.effect) {
      ASSERT_EQ(actions.size(), 1u);
      EXPECT_EQ(actions[0].Name, "Spell");
      EXPECT_EQ(actions[0].Effect, c.effect);
      EXPECT_EQ(actions[0].SpellId, c.spellId);
    } else {
      EXPECT_TRUE(actions.empty());
    }
    if (c.spellId == "Return") {
      EXPECT_EQ(Status(m, "you").BonusManaText, "Draw Bonus");
      // The bonus follows the number of cards left, as if the returned card had never been drawn:
      // {7, 5} gives 20, and an empty hand gives 0.
      EXPECT_EQ(Hand(m, "you").NextDrawBonusMana, 10 * static_cast<int32_t>(c.handAfter.size()));
    } else {
      EXPECT_EQ(Status(m, "you").BonusManaText, "Stay Bonus");
    }
  }
}

// The current cost is paid before it rises: 90 - 30 = 60 and the cost becomes 50, then 60 - 50 =
// 10.
TEST(TutorialDataGenerator, LevelUpCostsTheLevelUpManaAndRaisesTheNextCost) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Status(m, "you").Mana = 90;
  Gen::LevelUp(m);
  EXPECT_EQ(Status(m, "you").Level, 2);
  EXPECT_EQ(Status(m, "you").Mana, 60);
  EXPECT_EQ(Status(m, "you").LevelUpMana, 50);
  Gen::LevelUp(m);
  EXPECT_EQ(Status(m, "you").Level, 3);
  EXPECT_EQ(Status(m, "you").Mana, 10);
  EXPECT_FALSE(m->Game->ActionLog);
  EXPECT_EQ(Status(m, "opponent").Level, 1);
}

TEST(TutorialDataGenerator, CreateNewGameDealsTheNextGameOfTheTable) {
  struct Case {
    int32_t gameCount;
    std::vector<int32_t> deck;
    int32_t youCard;
    int32_t opponentCard;
  };
  const Case cases[] = {
      {1, {9, 11, 1, 2, 3, 4, 5, 6, 8}, 7, 10},
      {2, {5, 6, 11, 8, 9, 1, 2, 4, 10}, 7, 3},
  };
  for (const Case& c : cases) {
    TutorialMatch m = Gen::GenerateTutorialData();
    // The next deal is chosen by the count before it is raised, so setting it to 2 reaches the
    // third game without playing the second.
    m->GameCount = c.gameCount;
    // The draw and the stay leave a log, a longer hand and a set IsStay, so the checks below prove
    // that these are reset.
    Gen::PlayerDraw(m);
    Gen::PlayerStay(m);
    Gen::CreateNewGame(m);
    EXPECT_EQ(m->GameCount, c.gameCount + 1);
    const Ent::GameEntity& g = *m->Game;
    EXPECT_EQ(g.Deck, c.deck);
    EXPECT_EQ(g.TurnUserId, "you");
    EXPECT_EQ(g.Goal, 21);
    EXPECT_FALSE(g.ActionLog);
    EXPECT_FALSE(g.IsGameSet);
    EXPECT_EQ(Numbers(Hand(m, "you").NumberCards), std::vector<int32_t>{c.youCard});
    EXPECT_EQ(Numbers(Hand(m, "opponent").NumberCards), std::vector<int32_t>{c.opponentCard});
    EXPECT_FALSE(Hand(m, "you").IsStay);
    EXPECT_EQ(Hand(m, "you").HealthBet, 20);
  }
}

// The level at the moment of the new game counts, so a level-up just before it pays at once: 0 + 2
// x 10 = 20 for the player, and 10 + 1 x 10 = 20 for the opponent at level 1.
TEST(TutorialDataGenerator, TheNextGameGivesTenManaPerLevel) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Status(m, "you").Mana = 30;
  Gen::LevelUp(m);  // level 2, mana 0
  Gen::CreateNewGame(m);
  EXPECT_EQ(Status(m, "you").GainMana, 20);
  EXPECT_EQ(Status(m, "you").Mana, 20);
  EXPECT_EQ(Status(m, "you").BonusManaText, "Draw Bonus");
  EXPECT_EQ(Status(m, "opponent").GainMana, 10);
  EXPECT_EQ(Status(m, "opponent").Mana, 20);
}

// The table holds three games. A further call still raises the count and hands the turn to the
// player, but deals nothing. The two stays leave the turn with the opponent, which is why the dump
// differs in that one field.
TEST(TutorialDataGenerator, AfterTheThirdGameTheFinishedGameStays) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Gen::CreateNewGame(m);
  Gen::CreateNewGame(m);
  Gen::PlayerStay(m);
  Gen::OpponentStay(m);
  Gen::SetGameIfNeeded(m);
  const std::string game = rec::Dump(*m->Game);
  Gen::CreateNewGame(m);
  EXPECT_EQ(m->GameCount, 4);
  EXPECT_EQ(m->Game->TurnUserId, "you");
  m->Game->TurnUserId = "opponent";  // the only change to the kept game
  EXPECT_EQ(rec::Dump(*m->Game), game);
}

// Both players still have health here, so SetMatch doesn't check that the match is decided. The
// caller must establish that first.
TEST(TutorialDataGenerator, SetMatchGivesTheMatchToThePlayer) {
  TutorialMatch m = Gen::GenerateTutorialData();
  Gen::SetMatch(m);
  EXPECT_EQ(m->Winner, "you");
}

}  // namespace
