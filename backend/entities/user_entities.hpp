// The player's user record, as the user functions answer it, and one row of the ranking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::User {

// The user's online match that is still running (told by the lookup to a client that starts again
// during it): its database, its path and the user's index in it.
struct RunningMatchEntity {
  std::string MatchType;
  std::string MatchPath;
  int32_t UserIndex = 0;
  friend bool operator==(const RunningMatchEntity&, const RunningMatchEntity&) = default;
};
ORVANE_RECORD(RunningMatchEntity, MatchType, MatchPath, UserIndex)

struct UserEntity {
  std::string Id;               // the signed-in backend user's id
  std::string Name;             // display name
  int32_t Rating = 0;
  int32_t Gold = 0;             // shown in the home header
  bool DidTutorial = false;     // the user has completed the tutorial
  std::string AvatarImageName;  // avatar picture key
  // Only in the lookup's answer, and only while the user's online match runs.
  std::optional<RunningMatchEntity> RunningMatch = std::nullopt;
  friend bool operator==(const UserEntity&, const UserEntity&) = default;
};
ORVANE_RECORD(UserEntity, Id, Name, Rating, Gold, DidTutorial, AvatarImageName, RunningMatch)

// One row of the ranking (the "ranking" database's root is a list of these, in display order).
struct RankingUserEntity {
  std::string Id;
  std::string Name;
  int32_t Rating = 0;
  std::string AvatarImageName;
  friend bool operator==(const RankingUserEntity&, const RankingUserEntity&) = default;
};
ORVANE_RECORD(RankingUserEntity, Id, Name, Rating, AvatarImageName)

}  // namespace Orvane::Scripts::User
