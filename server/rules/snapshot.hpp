// Turning a match state into the match snapshot that clients read, and saving and restoring the
// complete state (deck order and random generator included) for the server's private storage.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/rules/state.hpp"

namespace rules {

// One player of the match as the snapshot names it.
struct MatchUser {
  std::string Id;
  std::string Name;
  std::string CharacterId;
  std::string AvatarImageName;
  int Rating = 0;
  bool IsJoined = false;
  std::optional<int> RatingAfterMatch;  // set once a rated match has ended
};

// What the snapshot carries besides the rules state.
struct SnapshotInfo {
  std::string Id;         // the match id
  std::string ConfigId;   // the configuration's id
  int64_t UpdatedAt = 0;  // milliseconds since the epoch
  std::array<MatchUser, 2> Users;
  std::string RetireReason;  // shown on the result of a retired match
  // false (the default): the deck's numbers are listed in ascending order, so a client cannot read
  // the draw order; true: in draw order, the next card first.
  bool RevealDeckOrder = false;
};

// The snapshot (the match node's value). Empty lists and absent values are left out.
nlohmann::json ToSnapshot(const MatchState& s, const SnapshotInfo& info);

// The complete state, for storage. LoadState answers none for a value it cannot read.
nlohmann::json SaveState(const MatchState& s);
std::optional<MatchState> LoadState(const nlohmann::json& j);

}  // namespace rules
