// The display records of the players area: what the players view model makes of the match
// manager's records, and what the panels show. Plain records, built fresh for each update.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "match/common/game_phase.hpp"

namespace Orvane::Scripts::Match::Players {

// One health bar: the health left, the most there is, and this game's stake.
struct HealthBarViewEntity {
  int32_t CurrentHealth = 0;
  int32_t MaxHealth = 0;
  int32_t HealthBet = 0;  // the health bar sets it to 0 in the copy it keeps after a game's end
  friend bool operator==(const HealthBarViewEntity&, const HealthBarViewEntity&) = default;
};

// The player's mana and what the next draw and the last gain bring.
struct PlayerManaViewEntity {
  int32_t Mana = 0;
  int32_t NextDrawBonusMana = 0;
  int32_t GainMana = 0;
  std::optional<std::string> BonusManaText{};
  friend bool operator==(const PlayerManaViewEntity&, const PlayerManaViewEntity&) = default;
};

// The surrenders the player has left.
struct PlayerSurrenderViewEntity {
  int32_t LeftOfSurrender = 0;
  int32_t MaxNumberOfSurrender = 0;
  friend bool operator==(const PlayerSurrenderViewEntity&, const PlayerSurrenderViewEntity&) = default;
};

// One side of the players area; the opponent's has no surrender part.
struct PlayerViewEntity {
  std::optional<Players::PlayerSurrenderViewEntity> SurrenderViewEntity{};
  Players::PlayerManaViewEntity ManaViewEntity{};
  Players::HealthBarViewEntity HealthBarViewEntity{};
  friend bool operator==(const PlayerViewEntity&, const PlayerViewEntity&) = default;
};

struct PlayersViewEntity {
  Players::PlayerViewEntity PlayerViewEntity{};
  Players::PlayerViewEntity OpponentViewEntity{};
  friend bool operator==(const PlayersViewEntity&, const PlayersViewEntity&) = default;
};

// The end of a game as the panels show it.
struct PlayersDamageViewEntity {
  Common::Result GameResult = Common::Result::Win;  // from the player's side
  HealthBarViewEntity PlayerHealthBarViewEntity{};
  HealthBarViewEntity OpponentHealthBarViewEntity{};
  PlayerManaViewEntity ManaViewEntity{};  // the player's
  bool IsMatchSet = false;
  friend bool operator==(const PlayersDamageViewEntity&, const PlayersDamageViewEntity&) = default;
};

// Which of the four action buttons may be used.
struct PlayerButtonControlViewEntity {
  bool Drawable = false;
  bool Spellable = false;
  bool Stayable = false;
  bool Surrenderable = false;
  friend bool operator==(const PlayerButtonControlViewEntity&, const PlayerButtonControlViewEntity&) = default;
};

// The avatar picture names of both players.
struct PlayerAvatarsEntity {
  std::string PlayerAvatarImageName{};
  std::string OpponentAvatarImageName{};
  friend bool operator==(const PlayerAvatarsEntity&, const PlayerAvatarsEntity&) = default;
};

}  // namespace Orvane::Scripts::Match::Players
