// The match snapshot: the records rooted in MatchEntity, their JSON field tables, the two
// enumerations whose description texts travel inside a snapshot, and the lookup methods.
//
// A snapshot is read with the record layer (keys matched to field names without regard to case)
// and handed around as std::shared_ptr<const MatchEntity>; nullptr is the empty match node.
// Fields that may be null in a snapshot are std::optional; an empty list stays an empty list.
// Every member has a default initializer, so designated initializers ({.UserId = "a"}) build
// without missing-initializer warnings.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Entities {

// Where a mana gain came from; travels as its description text ("Draw Bonus").
enum class BonusManaText { Start = 0, Draw = 1, Stay = 2, Goal = 3 };
ORVANE_ENUM(BonusManaText, Start, Draw, Stay, Goal)
ORVANE_ENUM_DESCRIPTIONS(BonusManaText, (Start, "Start Bonus"), (Draw, "Draw Bonus"), (Stay, "Stay Bonus"),
                         (Goal, "Goal Bonus"))

// One card.
struct NumberCardEntity {
  int32_t Number = 0;
  bool IsFace = false;  // true: face up; false: face down, hidden from the opponent
  bool operator==(const NumberCardEntity&) const = default;
};
ORVANE_RECORD(NumberCardEntity, Number, IsFace)

// One spell of a player.
struct SpellEntity {
  std::string Id{};                       // key of the spell master data
  std::optional<std::string> Argument{};  // replaces "%N" in the spell's texts
  int32_t Mana = 0;
  bool operator==(const SpellEntity&) const = default;
};
ORVANE_RECORD(SpellEntity, Id, Argument, Mana)

// One action of a player.
struct UserActionEntity {
  // The kind of an action; Name holds the member's description text ("Level Up").
  enum class UserActionNames { Draw = 0, Stay = 1, Spell = 2, LevelUp = 3, Surrender = 4, Retire = 5 };

  std::string Name{};                    // description text of a UserActionNames member
  std::optional<std::string> SpellId{};  // for a spell, its id
  std::optional<std::string> Effect{};   // the number the action produced, as decimal text

  // The member whose description text equals Name exactly; none for an unknown name.
  std::optional<UserActionNames> GetActionName() const;
  // Name is the description text of kind.
  bool IsAction(UserActionNames kind) const;
  bool operator==(const UserActionEntity&) const = default;
};
ORVANE_RECORD(UserActionEntity, Name, SpellId, Effect)
ORVANE_ENUM(UserActionEntity::UserActionNames, Draw, Stay, Spell, LevelUp, Surrender, Retire)
ORVANE_ENUM_DESCRIPTIONS(UserActionEntity::UserActionNames, (Draw, "Draw"), (Stay, "Stay"), (Spell, "Spell"),
                         (LevelUp, "Level Up"), (Surrender, "Surrender"), (Retire, "Retire"))
using UserActionNames = UserActionEntity::UserActionNames;

// One player's run of consecutive actions in a game.
struct UserActionsEntity {
  std::string UserId{};
  std::vector<UserActionEntity> Actions{};
  bool operator==(const UserActionsEntity&) const = default;
};
ORVANE_RECORD(UserActionsEntity, UserId, Actions)

// One player within one game.
struct GameStatusEntity {
  std::string UserId{};
  bool IsStay = false;
  std::vector<NumberCardEntity> NumberCards{};           // in the order received; the first is face down
  std::optional<std::vector<SpellEntity>> UsedSpells{};  // null until a spell is cast
  int32_t NextDrawBonusMana = 0;
  int32_t HealthBet = 0;
  bool CanDraw = false;
  bool operator==(const GameStatusEntity&) const = default;
};
ORVANE_RECORD(GameStatusEntity, UserId, IsStay, NumberCards, UsedSpells, NextDrawBonusMana, HealthBet,
              CanDraw)

// One player across the match.
struct MatchStatusEntity {
  std::string UserId{};
  int32_t Level = 0;
  int32_t CurrentHealth = 0;
  int32_t Mana = 0;
  int32_t LevelUpMana = 0;
  int32_t GainMana = 0;
  std::optional<std::string> BonusManaText{};  // description text of a BonusManaText member, or null
  int32_t LeftOfSurrender = 0;
  int32_t NextLevelStartBonusMana = 0;
  bool operator==(const MatchStatusEntity&) const = default;
};
ORVANE_RECORD(MatchStatusEntity, UserId, Level, CurrentHealth, Mana, LevelUpMana, GainMana, BonusManaText,
              LeftOfSurrender, NextLevelStartBonusMana)

// One player of the match.
struct MatchUserEntity {
  std::string Id{};
  bool IsJoined = false;
  int32_t Rating = 0;
  std::string Name{};
  std::optional<std::string> RatingAfterMatch{};  // present once a rated match has ended
  std::string CharacterId{};
  std::string AvatarImageName{};
  bool operator==(const MatchUserEntity&) const = default;
};
ORVANE_RECORD(MatchUserEntity, Id, IsJoined, Rating, Name, RatingAfterMatch, CharacterId, AvatarImageName)

// The rules of a match.
struct MatchConfig {
  std::string Id{};
  int32_t TimeLimit = 0;  // seconds per turn
  int32_t MaxHealth = 0;
  int32_t HealthBet = 0;
  int32_t StartBonusMana = 0;
  int32_t DrawBonusMana = 0;
  int32_t GoalBonusMana = 0;
  int32_t StayBonusMana = 0;
  int32_t NumberOfSurrender = 0;
  bool operator==(const MatchConfig&) const = default;
};
ORVANE_RECORD(MatchConfig, Id, TimeLimit, MaxHealth, HealthBet, StartBonusMana, DrawBonusMana, GoalBonusMana,
              StayBonusMana, NumberOfSurrender)

// One game.
struct GameEntity {
  int32_t Goal = 0;
  std::string TurnUserId{};
  std::optional<std::vector<int32_t>> Deck{};  // in draw order; null once the deck is out
  std::vector<GameStatusEntity> Statuses{};
  std::optional<std::string> Winner{};  // null for a drawn or running game
  bool IsGameSet = false;
  std::optional<std::vector<UserActionsEntity>> ActionLog{};  // null until the first action
  std::optional<std::string> Surrenderer{};

  // The entry of Statuses for myId; nullptr if none.
  const GameStatusEntity* GetMyGameStatus(std::string_view myId) const;
  GameStatusEntity* GetMyGameStatus(std::string_view myId);
  // The first entry of Statuses whose UserId differs from myId; nullptr if none.
  const GameStatusEntity* GetOpponentGameStatus(std::string_view myId) const;
  GameStatusEntity* GetOpponentGameStatus(std::string_view myId);
  // TurnUserId equals myId.
  bool IsMyTurn(std::string_view myId) const;
  bool operator==(const GameEntity&) const = default;
};
ORVANE_RECORD(GameEntity, Goal, TurnUserId, Deck, Statuses, Winner, IsGameSet, ActionLog, Surrenderer)

// The match: the whole snapshot.
struct MatchEntity {
  std::string Id{};
  std::optional<std::string> RetiredUserId{};  // set once a player has retired
  std::optional<std::string> RetireReason{};
  int64_t UpdatedAt = 0;
  std::vector<MatchUserEntity> Users{};
  std::optional<GameEntity> Game{};  // snapshots without a game are ignored by the managers
  int32_t GameCount = 0;
  std::vector<MatchStatusEntity> Statuses{};
  std::optional<std::string> Winner{};  // null for a drawn or running match
  MatchConfig Config{};

  // Some player's CurrentHealth is below 1.
  bool IsMatchSet() const;
  // The entry of Statuses for id; nullptr if none.
  const MatchStatusEntity* GetMatchStatus(std::string_view id) const;
  MatchStatusEntity* GetMatchStatus(std::string_view id);
  // The first entry of Statuses whose UserId differs from myId; nullptr if none.
  const MatchStatusEntity* GetOpponentMatchStatus(std::string_view myId) const;
  MatchStatusEntity* GetOpponentMatchStatus(std::string_view myId);
  // The position within Statuses (not Users) of myId's entry; none if absent.
  std::optional<int32_t> GetUserIndex(std::string_view myId) const;
  // The entry of Users whose Id equals myId; nullptr if none.
  const MatchUserEntity* GetUser(std::string_view myId) const;
  MatchUserEntity* GetUser(std::string_view myId);
  bool operator==(const MatchEntity&) const = default;
};
ORVANE_RECORD(MatchEntity, Id, RetiredUserId, RetireReason, UpdatedAt, Users, Game, GameCount, Statuses,
              Winner, Config)

// Reads a match node's value; JSON null gives nullptr. Throws rec::ReadError.
std::shared_ptr<MatchEntity> ReadMatch(const nlohmann::json& value);
// Parses and reads a match node's JSON text; "null" gives nullptr. Throws rec::ReadError.
std::shared_ptr<MatchEntity> ReadMatch(std::string_view jsonText);

}  // namespace Orvane::Scripts::Match::Entities
