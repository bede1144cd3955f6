// Records the match manager publishes for the players' panels: both players' standing at each
// step, and the damage at the end of a game. Copies of the snapshot parts, built per publication.
#pragma once

#include <cstdint>

#include "match/common/game_phase.hpp"
#include "match/entities/match_entities.hpp"
#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Players {

// Both players' match and game status, with the limits the panels draw against.
struct PlayersStatusEntity {
  Entities::MatchStatusEntity PlayerMatchStatus;
  Entities::GameStatusEntity PlayerGameStatus;
  int32_t PlayerMaxHealth = 0;       // Config.MaxHealth
  int32_t MaxNumberOfSurrender = 0;  // Config.NumberOfSurrender
  Entities::MatchStatusEntity OpponentMatchStatus;
  Entities::GameStatusEntity OpponentGameStatus;
  int32_t OpponentMaxHealth = 0;  // Config.MaxHealth
};
ORVANE_RECORD(PlayersStatusEntity, PlayerMatchStatus, PlayerGameStatus, PlayerMaxHealth, MaxNumberOfSurrender,
              OpponentMatchStatus, OpponentGameStatus, OpponentMaxHealth)

// The end of a game: its result for the local player and what each player had at stake.
struct PlayersDamageEntity {
  Common::Result GameResult = Common::Result::Win;
  Entities::MatchStatusEntity PlayerMatchStatus;
  int32_t PlayerMaxHealth = 0;
  int32_t PlayerHealthBet = 0;
  Entities::MatchStatusEntity OpponentMatchStatus;
  int32_t OpponentMaxHealth = 0;
  int32_t OpponentHealthBet = 0;
  bool IsMatchSet = false;  // a player's health is gone: the match ends after this damage
};
ORVANE_RECORD(PlayersDamageEntity, GameResult, PlayerMatchStatus, PlayerMaxHealth, PlayerHealthBet,
              OpponentMatchStatus, OpponentMaxHealth, OpponentHealthBet, IsMatchSet)

}  // namespace Orvane::Scripts::Match::Players
