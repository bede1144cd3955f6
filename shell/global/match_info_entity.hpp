// The description of the match that the match screen (or the tutorial screen) is to open, and
// one factory per way into a match, so every entry point writes the same values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Common {

struct MatchInfoEntity {
  std::string MatchType{};     // database root: "matches" (online), "single-matches" (solo), empty (tutorial)
  std::string MatchPath{};     // path of the match node in that database; empty for the tutorial
  bool IsOnlineMatch = false;  // true only for an online match against another person
  int32_t UserIndex = 0;       // online: the player's position in the match's Statuses; else 0
  bool IsTutorial = false;     // true for the tutorial

  // The database roots of the two kinds of backend match.
  static constexpr const char* OnlineMatchType = "matches";
  static constexpr const char* SoloMatchType = "single-matches";

  // An online match found by match making; userIndex as MatchEntity::GetUserIndex gives it.
  static MatchInfoEntity OnlineMatch(std::string matchPath, int32_t userIndex);
  // A solo match against the computer, at the path the match-making call returned.
  static MatchInfoEntity SoloMatch(std::string matchPath);
  // The tutorial, from the home screen or with the tutorial screen starting by itself.
  static MatchInfoEntity Tutorial();

  friend bool operator==(const MatchInfoEntity&, const MatchInfoEntity&) = default;
};
ORVANE_RECORD(MatchInfoEntity, MatchType, MatchPath, IsOnlineMatch, UserIndex, IsTutorial)

inline MatchInfoEntity MatchInfoEntity::OnlineMatch(std::string matchPath, int32_t userIndex) {
  return MatchInfoEntity{.MatchType = OnlineMatchType,
                         .MatchPath = std::move(matchPath),
                         .IsOnlineMatch = true,
                         .UserIndex = userIndex,
                         .IsTutorial = false};
}

inline MatchInfoEntity MatchInfoEntity::SoloMatch(std::string matchPath) {
  return MatchInfoEntity{.MatchType = SoloMatchType,
                         .MatchPath = std::move(matchPath),
                         .IsOnlineMatch = false,
                         .UserIndex = 0,
                         .IsTutorial = false};
}

inline MatchInfoEntity MatchInfoEntity::Tutorial() {
  return MatchInfoEntity{.MatchType = "", .MatchPath = "", .IsOnlineMatch = false, .UserIndex = 0, .IsTutorial = true};
}

}  // namespace Orvane::Scripts::Common
