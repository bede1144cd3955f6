// The tutorial's rules: builds the tutorial match and applies each action to it in place.
#include "tutorial/generator/tutorial_data_generator.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "match/entities/enum_extensions.hpp"

namespace Orvane::Scripts::Match::Tutorial {

namespace {

using Entities::BonusManaText;
using Entities::GameEntity;
using Entities::GameStatusEntity;
using Entities::MatchEntity;
using Entities::MatchStatusEntity;
using Entities::NumberCardEntity;
using Entities::SpellEntity;
using Entities::UserActionEntity;
using Entities::UserActionsEntity;
using Names = Entities::UserActionEntity::UserActionNames;

// Plays a three-game card match from a fixed table, where the hand closest to 21 without going
// over wins. GenerateTutorialData makes the match; the operations that take a match pointer go
// through Checked, change the object it points to and hand the same pointer back. Hands, deck,
// turn and log belong to the current game and go away when CreateNewGame puts in the next one,
// while health, mana and level sit in the match statuses and carry over. Draws, spells and stays
// lead up to both players having stayed, after which SetGame settles the game; Surrender settles
// it by itself.
constexpr int32_t kHealthBet = 20;
// Feeds both a new hand's first draw bonus and Config.DrawBonusMana, from which later bonuses are
// computed as this value times the cards held. With one card that gives 10 as well, so the two
// uses agree.
constexpr int32_t kDrawBonusMana = 10;
constexpr int32_t kLevelUpManaAfterFirst = 50;
constexpr int32_t kEliminatedNumber = 9;
constexpr int32_t kGoal = 21;

// One game of the tutorial's fixed table.
struct TutorialGame {
  // In draw order: the front element is drawn first, and CastReturn adds at the back.
  std::array<int32_t, 9> Deck;
  int32_t PlayerCard;
  int32_t OpponentCard;
};

// Each row, its deck and two starting cards together, holds every number from 1 to 11 exactly
// once. CastReturn relies on this, because it finds the card to take out by its number.
constexpr std::array<TutorialGame, 3> kGames{{
    {{4, 5, 7, 2, 1, 6, 9, 11, 3}, 10, 8},
    {{9, 11, 1, 2, 3, 4, 5, 6, 8}, 7, 10},
    {{5, 6, 11, 8, 9, 1, 2, 4, 10}, 7, 3},
}};

// The index is zero-based, so game 1 is row 0; an index past the last row makes at() throw
// std::out_of_range.
GameEntity CreateTableGame(size_t index, std::string_view startPlayer) {
  const TutorialGame& g = kGames.at(index);
  return TutorialDataGenerator::CreateGame(startPlayer, std::vector<int32_t>(g.Deck.begin(), g.Deck.end()),
                                           g.PlayerCard, g.OpponentCard);
}

std::string Text(BonusManaText value) { return std::string(Common::EnumExtensions::GetDescription(value)); }

// The match itself; a null match or one without a game is a caller's mistake.
MatchEntity& Checked(const TutorialMatch& matchEntity) {
  if (!matchEntity) throw std::invalid_argument("tutorial match is null");
  if (!matchEntity->Game) throw std::invalid_argument("tutorial match has no game");
  return *matchEntity;
}

GameStatusEntity& HandOf(GameEntity& game, std::string_view playerId) {
  if (GameStatusEntity* hand = game.GetMyGameStatus(playerId)) return *hand;
  throw std::invalid_argument("tutorial game has no hand for \"" + std::string(playerId) + "\"");
}

MatchStatusEntity& StatusOf(MatchEntity& match, std::string_view playerId) {
  if (MatchStatusEntity* status = match.GetMatchStatus(playerId)) return *status;
  throw std::invalid_argument("tutorial match has no status for \"" + std::string(playerId) + "\"");
}

// Any id other than UserId counts as the opponent and yields UserId.
std::string_view OtherOf(std::string_view playerId) {
  return playerId == TutorialDataGenerator::UserId ? TutorialDataGenerator::OpponentId
                                                   : TutorialDataGenerator::UserId;
}

bool BothStayed(const GameEntity& game) {
  // all_of is true for an empty range, so without this test a game without hands would count as
  // finished.
  return !game.Statuses.empty() &&
         std::all_of(game.Statuses.begin(), game.Statuses.end(), [](const GameStatusEntity& s) { return s.IsStay; });
}

// Steps 1 to 3 of a stay, shared by both players.
void Stay(GameEntity& game, std::string_view playerId) {
  HandOf(game, playerId).IsStay = true;
  // The flag must be set before this test. On the second stay BothStayed is then already true, and
  // the turn remains with the player who stayed last.
  if (!BothStayed(game)) game.TurnUserId = std::string(OtherOf(playerId));
  TutorialDataGenerator::AddActionLog(game, playerId, Names::Stay, 0, std::nullopt);
}

}  // namespace

// ---- Building ----

TutorialMatch TutorialDataGenerator::GenerateTutorialData() {
  auto match = std::make_shared<MatchEntity>();
  match->GameCount = 1;
  match->Game = CreateTableGame(0, UserId);

  Entities::MatchUserEntity you;
  you.Id = std::string(UserId);
  you.Name = std::string(UserName);
  you.CharacterId = "honest";
  you.AvatarImageName = "0";
  Entities::MatchUserEntity opponent;
  opponent.Id = std::string(OpponentId);
  opponent.Name = std::string(OpponentName);
  opponent.CharacterId = "honest";
  opponent.AvatarImageName = "2";
  match->Users = {you, opponent};

  MatchStatusEntity status;
  status.Level = 1;
  status.CurrentHealth = MaxHealth;
  status.Mana = 10;
  status.LevelUpMana = 30;
  status.GainMana = 10;
  status.BonusManaText = Text(BonusManaText::Draw);
  status.LeftOfSurrender = NumberOfSurrender;
  status.NextLevelStartBonusMana = 20;
  // Copied before the ids are set, so both players share level, mana and costs; only the id and
  // the opponent's lower health of 40 differ.
  MatchStatusEntity opponentStatus = status;
  status.UserId = std::string(UserId);
  opponentStatus.UserId = std::string(OpponentId);
  opponentStatus.CurrentHealth = OpponentStartHealth;
  match->Statuses = {status, opponentStatus};

  match->Config.TimeLimit = 60;
  match->Config.MaxHealth = MaxHealth;
  // Hands take their bet from the same constant when they are created, and CalculateHealth reads
  // the hand's bet, not this entry. Changing this entry alone would not change the health lost.
  match->Config.HealthBet = kHealthBet;
  match->Config.StartBonusMana = 10;
  match->Config.DrawBonusMana = kDrawBonusMana;
  match->Config.GoalBonusMana = 30;
  match->Config.StayBonusMana = 10;
  match->Config.NumberOfSurrender = NumberOfSurrender;
  return match;
}

Entities::GameEntity TutorialDataGenerator::CreateGame(std::string_view startPlayer, std::vector<int32_t> deck,
                                                       int32_t playerCardNumber, int32_t opponentCardNumber) {
  GameEntity game;
  game.Goal = kGoal;
  game.TurnUserId = std::string(startPlayer);
  game.Deck = std::move(deck);
  game.Statuses = {CreateGameStatus(UserId, playerCardNumber), CreateGameStatus(OpponentId, opponentCardNumber)};
  game.ActionLog = std::nullopt;
  game.IsGameSet = false;
  game.Winner = std::nullopt;
  game.Surrenderer = std::nullopt;
  return game;
}

Entities::GameStatusEntity TutorialDataGenerator::CreateGameStatus(std::string_view playerId, int32_t cardNumber) {
  GameStatusEntity status;
  status.UserId = std::string(playerId);
  status.IsStay = false;
  status.CanDraw = true;
  status.HealthBet = kHealthBet;
  status.NextDrawBonusMana = kDrawBonusMana;
  NumberCardEntity card;
  card.Number = cardNumber;
  card.IsFace = false;
  status.NumberCards = {card};
  status.UsedSpells = std::vector<SpellEntity>{};
  return status;
}

int32_t TutorialDataGenerator::SumOf(const Entities::GameStatusEntity& gameStatus) {
  int32_t sum = 0;
  for (const NumberCardEntity& card : gameStatus.NumberCards) sum += card.Number;
  return sum;
}

// ---- Actions ----

bool TutorialDataGenerator::Draw(Entities::MatchEntity& matchEntity, std::string_view playerId) {
  if (!matchEntity.Game) throw std::invalid_argument("tutorial match has no game");
  GameEntity& game = *matchEntity.Game;
  // An empty deck has nothing to give: the draw is refused and nothing changes.
  if (!game.Deck || game.Deck->empty()) return false;
  // Both lookups come before the first change, so a missing hand or status throws with the match
  // still untouched.
  GameStatusEntity& hand = HandOf(game, playerId);
  MatchStatusEntity& status = StatusOf(matchEntity, playerId);

  const int32_t number = game.Deck->front();
  std::vector<NumberCardEntity> cards = hand.NumberCards;
  NumberCardEntity card;
  card.Number = number;
  card.IsFace = true;
  cards.push_back(card);
  hand.NumberCards = std::move(cards);
  // Computed from the hand with the new card in it. Holding 10 and drawing 4 gives 14, so another
  // draw is open; reaching 21 or more closes it.
  hand.CanDraw = SumOf(hand) < game.Goal;

  // Skipping the first element is valid only because an empty deck has already returned above.
  game.Deck = std::vector<int32_t>(game.Deck->begin() + 1, game.Deck->end());

  status.GainMana = hand.NextDrawBonusMana;
  status.Mana += hand.NextDrawBonusMana;
  status.BonusManaText = Text(BonusManaText::Draw);
  // Must follow both the payout and the new card: this draw pays the bonus promised earlier, and
  // the larger hand sets the next one. Successive draws in a game pay 10, 20, 30, as the hand
  // holds one, two, then three cards beforehand.
  hand.NextDrawBonusMana = matchEntity.Config.DrawBonusMana * static_cast<int32_t>(hand.NumberCards.size());

  AddActionLog(game, playerId, Names::Draw, number, std::nullopt);
  return true;
}

TutorialMatch TutorialDataGenerator::PlayerDraw(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  // Draw leaves the turn alone, so passing it depends on its result; after a refused draw the same
  // player is still to move.
  if (Draw(match, UserId)) match.Game->TurnUserId = std::string(OpponentId);
  return matchEntity;
}

TutorialMatch TutorialDataGenerator::OpponentDraw(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  if (Draw(match, OpponentId)) match.Game->TurnUserId = std::string(UserId);
  return matchEntity;
}

TutorialMatch TutorialDataGenerator::PlayerStay(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  // Only the turn, the stay flag and the log are handled by Stay; the mana is added here because
  // OpponentStay shares that helper but pays nothing.
  Stay(*match.Game, UserId);
  MatchStatusEntity& status = StatusOf(match, UserId);
  status.GainMana = match.Config.StayBonusMana;
  status.BonusManaText = Text(BonusManaText::Stay);
  status.Mana += match.Config.StayBonusMana;
  return matchEntity;
}

TutorialMatch TutorialDataGenerator::OpponentStay(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  Stay(*match.Game, OpponentId);
  return matchEntity;
}

void TutorialDataGenerator::AddActionLog(Entities::GameEntity& gameEntity, std::string_view playerId,
                                         Entities::UserActionEntity::UserActionNames name, int32_t effect,
                                         const std::optional<std::string>& spellId) {
  UserActionEntity action;
  action.Name = std::string(Common::EnumExtensions::GetDescription(name));
  action.Effect = std::to_string(effect);
  action.SpellId = spellId;

  std::vector<UserActionsEntity> log = gameEntity.ActionLog.value_or(std::vector<UserActionsEntity>{});
  // Only the last run is looked at, so the log keeps the order of play. If "you" casts a spell and
  // then draws, that is one run of two actions; if "opponent" acts in between, a later action of
  // "you" opens a new run.
  if (!log.empty() && log.back().UserId == playerId) {
    std::vector<UserActionEntity> actions = log.back().Actions;
    actions.push_back(std::move(action));
    log.back().Actions = std::move(actions);
  } else {
    UserActionsEntity run;
    run.UserId = std::string(playerId);
    run.Actions = {std::move(action)};
    log.push_back(std::move(run));
  }
  gameEntity.ActionLog = std::move(log);
}

void TutorialDataGenerator::AddUsedSpell(Entities::MatchEntity& matchEntity, const std::string& spellId, int32_t mana,
                                         std::string_view playerId) {
  if (!matchEntity.Game) throw std::invalid_argument("tutorial match has no game");
  GameStatusEntity& hand = HandOf(*matchEntity.Game, playerId);
  std::vector<SpellEntity> spells = hand.UsedSpells.value_or(std::vector<SpellEntity>{});
  SpellEntity spell;
  spell.Id = spellId;
  spell.Argument = std::nullopt;
  spell.Mana = mana;
  spells.push_back(std::move(spell));
  hand.UsedSpells = std::move(spells);
}

TutorialMatch TutorialDataGenerator::CastSpell(const TutorialMatch& matchEntity, const std::string& spellId,
                                               const std::optional<std::string>& /*spellArg*/, int32_t spellMana) {
  MatchEntity& match = Checked(matchEntity);
  // Recorded before the id is examined, so an unknown spell still appears in the used spells, but
  // costs no mana and adds nothing to the action log.
  AddUsedSpell(match, spellId, spellMana, UserId);
  if (spellId == "EliminateHigh") CastEliminateHigh(match, spellId, spellMana);
  else if (spellId == "Return") CastReturn(match, spellId, spellMana);
  return matchEntity;
}

void TutorialDataGenerator::CastEliminateHigh(Entities::MatchEntity& matchEntity, const std::string& spellId,
                                              int32_t spellMana) {
  if (!matchEntity.Game) throw std::invalid_argument("tutorial match has no game");
  GameEntity& game = *matchEntity.Game;
  std::vector<int32_t> deck = game.Deck.value_or(std::vector<int32_t>{});
  // Removes by value and keeps the order of the rest: 7, 2, 1, 6, 9, 11, 3 becomes 7, 2, 1, 6, 11,
  // 3.
  std::erase(deck, kEliminatedNumber);
  // An absent deck stays absent; a present one is replaced by the filtered copy.
  if (game.Deck) game.Deck = std::move(deck);
  StatusOf(matchEntity, UserId).Mana -= spellMana;
  // The logged effect is 9 whether or not the deck still held one.
  AddActionLog(game, UserId, Names::Spell, kEliminatedNumber, spellId);
}

void TutorialDataGenerator::CastReturn(Entities::MatchEntity& matchEntity, const std::string& spellId,
                                       int32_t spellMana) {
  if (!matchEntity.Game) throw std::invalid_argument("tutorial match has no game");
  GameEntity& game = *matchEntity.Game;
  GameStatusEntity& hand = HandOf(game, UserId);
  MatchStatusEntity& status = StatusOf(matchEntity, UserId);

  // With no card in hand there is nothing to return: the spell is paid and logged with 0, like an
  // eliminate that finds nothing, and the deck and hand stay as they are.
  int32_t returned = 0;
  if (!hand.NumberCards.empty()) {
    // The last card is the most recently drawn one, or the face-down starting card if it is the
    // only one left.
    returned = hand.NumberCards.back().Number;
    std::vector<NumberCardEntity> cards;
    // Drops every card with the returned number, which is a single card as long as numbers are
    // unique within a game.
    for (const NumberCardEntity& card : hand.NumberCards)
      if (card.Number != returned) cards.push_back(card);
    hand.NumberCards = std::move(cards);
    std::vector<int32_t> deck = game.Deck.value_or(std::vector<int32_t>{});
    deck.push_back(returned);
    game.Deck = std::move(deck);
  }

  status.Mana -= spellMana;
  status.BonusManaText = Text(BonusManaText::Draw);
  // Bonus and CanDraw are worked out again from the smaller hand, so they must follow the removal.
  // Holding 10, 4, 5, 7 (26) and returning the 7 leaves 19: drawing is open again and the next
  // draw pays 30.
  hand.NextDrawBonusMana = matchEntity.Config.DrawBonusMana * static_cast<int32_t>(hand.NumberCards.size());
  hand.CanDraw = SumOf(hand) < game.Goal;
  AddActionLog(game, UserId, Names::Spell, returned, spellId);
}

TutorialMatch TutorialDataGenerator::LevelUp(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  MatchStatusEntity& status = StatusOf(match, UserId);
  // The current price has to be paid before it is overwritten below: the first level-up costs 30,
  // later ones 50.
  status.Mana -= status.LevelUpMana;
  status.Level += 1;
  status.LevelUpMana = kLevelUpManaAfterFirst;
  return matchEntity;
}

TutorialMatch TutorialDataGenerator::Surrender(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  GameEntity& game = *match.Game;
  MatchStatusEntity& status = StatusOf(match, UserId);
  status.GainMana = 0;
  status.LeftOfSurrender -= 1;
  status.BonusManaText = std::nullopt;
  game.Surrenderer = std::string(UserId);
  GameStatusEntity& hand = HandOf(game, UserId);
  // The bet must be halved and the winner set before CalculateHealth runs. It then takes 10 of the
  // 20 from "you" and nothing from "opponent"; with no winner set it would treat the game as drawn
  // and charge both.
  hand.HealthBet /= 2;
  game.Winner = std::string(OpponentId);
  CalculateHealth(match);
  AddActionLog(game, UserId, Names::Surrender, 0, std::nullopt);
  return matchEntity;
}

// ---- End of a game, of the match, next game ----

TutorialMatch TutorialDataGenerator::SetGameIfNeeded(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  // Assigned on each call, so it also writes false while a player can still act. A surrender alone
  // does not set it, since only the stay flags count.
  match.Game->IsGameSet = BothStayed(*match.Game);
  return matchEntity;
}

TutorialMatch TutorialDataGenerator::SetGame(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  // The winner comes first because CalculateHealth reads it. Call this once per game and not after
  // Surrender: a further call takes health again, and the winner is decided anew from the hands.
  match.Game->Winner = GetWinnerId(*match.Game);
  CalculateHealth(match);
  AddGoalBonus(match);
  return matchEntity;
}

TutorialMatch TutorialDataGenerator::SetMatch(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  // Health and past games are not consulted; the call itself decides the result.
  match.Winner = std::string(UserId);
  return matchEntity;
}

TutorialMatch TutorialDataGenerator::CreateNewGame(const TutorialMatch& matchEntity) {
  MatchEntity& match = Checked(matchEntity);
  // GameCount still holds the number of the game just finished, which equals the zero-based row of
  // the next one, so it is raised only afterwards.
  if (match.GameCount == 1) match.Game = CreateTableGame(1, OpponentId);
  else if (match.GameCount == 2) match.Game = CreateTableGame(2, OpponentId);
  match.Game->TurnUserId = std::string(UserId);
  match.GameCount += 1;
  for (MatchStatusEntity& status : match.Statuses) {
    // Grows with each player's own level: 10 at level 1, 20 at level 2.
    const int32_t bonus = match.Config.DrawBonusMana * status.Level;
    status.BonusManaText = Text(BonusManaText::Draw);
    status.GainMana = bonus;
    status.Mana += bonus;
  }
  return matchEntity;
}

std::optional<std::string> TutorialDataGenerator::GetWinnerId(const Entities::GameEntity& gameEntity) {
  if (gameEntity.Statuses.size() < 2) return std::nullopt;
  const GameStatusEntity& a = gameEntity.Statuses[0];
  const GameStatusEntity& b = gameEntity.Statuses[1];
  const int32_t da = gameEntity.Goal - SumOf(a);
  const int32_t db = gameEntity.Goal - SumOf(b);
  // Hands over the goal are sorted out before distances are compared, because a negative distance
  // would otherwise look closest: 24 gives -3, which is less than the 2 of a hand of 19.
  const bool aOver = da < 0;
  const bool bOver = db < 0;
  if (aOver && bOver) return std::nullopt;
  if (aOver) return b.UserId;
  if (bOver) return a.UserId;
  // Neither hand is over here, so the smaller distance wins: 19 against 15 is 2 against 6. Equal
  // sums have no winner.
  if (da == db) return std::nullopt;
  return da < db ? a.UserId : b.UserId;
}

void TutorialDataGenerator::CalculateHealth(Entities::MatchEntity& matchEntity) {
  if (!matchEntity.Game) throw std::invalid_argument("tutorial match has no game");
  GameEntity& game = *matchEntity.Game;
  for (MatchStatusEntity& status : matchEntity.Statuses) {
    const GameStatusEntity& hand = HandOf(game, status.UserId);
    // An empty winner means a drawn game, where a bet of 20 costs each player 10. Otherwise only
    // the loser pays, so "opponent" drops from 40 to 20 on a full loss.
    if (!game.Winner) status.CurrentHealth -= hand.HealthBet / 2;
    else if (status.UserId != *game.Winner) status.CurrentHealth -= hand.HealthBet;
  }
}

void TutorialDataGenerator::AddGoalBonus(Entities::MatchEntity& matchEntity) {
  if (!matchEntity.Game) throw std::invalid_argument("tutorial match has no game");
  GameEntity& game = *matchEntity.Game;
  for (MatchStatusEntity& status : matchEntity.Statuses) {
    // Looks at the sum alone, not at the winner: if both hands make 21 the game is drawn, yet both
    // players receive the bonus.
    if (SumOf(HandOf(game, status.UserId)) == game.Goal) {
      status.Mana += matchEntity.Config.GoalBonusMana;
      status.GainMana = matchEntity.Config.GoalBonusMana;
      status.BonusManaText = Text(BonusManaText::Goal);
    } else {
      // Clears what the last draw or stay left behind, so the gain shown belongs to the end of the
      // game; the mana itself is kept.
      status.GainMana = 0;
      status.BonusManaText = std::nullopt;
    }
  }
}

}  // namespace Orvane::Scripts::Match::Tutorial
