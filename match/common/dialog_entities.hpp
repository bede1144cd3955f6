// Records the match manager publishes for the match dialogs: game start, game set, game result
// and match result. Each is built new for each publication and holds copies of snapshot parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "match/common/game_phase.hpp"
#include "match/entities/match_entities.hpp"
#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Dialog {

// A game is starting: its number and what the local player gained and bets.
struct GameStartEntity {
  int32_t GameCount = 0;                     // MatchEntity.GameCount
  int32_t GainMana = 0;                      // the local player's latest mana gain
  int32_t HealthBet = 0;                     // the local player's stake in this game
  std::optional<std::string> BonusManaText;  // the label of that gain, or null
};
ORVANE_RECORD(GameStartEntity, GameCount, GainMana, HealthBet, BonusManaText)

// A game has ended: how.
struct GameSetEntity {
  bool IsDeckOut = false;                      // the deck ran out
  std::optional<std::string> SurrenderUserId;  // who surrendered, or null
  int32_t GameCount = 0;
};
ORVANE_RECORD(GameSetEntity, IsDeckOut, SurrenderUserId, GameCount)

// The result of a game for the local player, with the mana that player gained.
struct GameResultDialogEntity {
  Common::Result Result = Common::Result::Win;
  int32_t GainMana = 0;
  std::optional<std::string> BonusManaText;
};
ORVANE_RECORD(GameResultDialogEntity, Result, GainMana, BonusManaText)

// The result of the whole match for the local player.
struct MatchResultEntity {
  Common::Result Result = Common::Result::Win;
  Entities::MatchUserEntity User;     // the local player's entry of Users
  std::optional<std::string> Reason;  // RetireReason for a retired match; null otherwise
};
ORVANE_RECORD(MatchResultEntity, Result, User, Reason)

}  // namespace Orvane::Scripts::Match::Dialog
