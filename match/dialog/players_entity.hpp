// The two players as the match-start dialog shows them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Dialog {

// One player: name, rating and avatar picture name.
struct PlayerEntity {
  std::string Name{};
  int32_t Rating = 0;
  std::string AvatarImageName{};
  bool operator==(const PlayerEntity&) const = default;
};
ORVANE_RECORD(PlayerEntity, Name, Rating, AvatarImageName)

// The local player and the opponent.
struct PlayersEntity {
  Dialog::PlayerEntity PlayerEntity{};
  Dialog::PlayerEntity OpponentEntity{};
  bool operator==(const PlayersEntity&) const = default;
};
ORVANE_RECORD(PlayersEntity, PlayerEntity, OpponentEntity)

}  // namespace Orvane::Scripts::Match::Dialog
