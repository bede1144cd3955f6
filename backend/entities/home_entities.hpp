// The home screen's data: the season, the solo difficulties, the user, and the characters of the
// master data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/entities/user_entities.hpp"
#include "platform/record/record.hpp"

namespace Orvane::Scripts::Home::Entities {

// A character the player can choose; its spells are those of the spell master data naming it.
struct CharacterEntity {
  std::string Id;           // used as CharacterId in matches
  std::string name;         // lower-case, as the backend sends it
  std::string description;  // lower-case, as the backend sends it
  friend bool operator==(const CharacterEntity&, const CharacterEntity&) = default;
};
ORVANE_RECORD(CharacterEntity, Id, name, description)

struct SeasonEntity {
  std::string Id;      // shown after "Season "
  std::string EndsIn;  // a ready-made text of the time left
  friend bool operator==(const SeasonEntity&, const SeasonEntity&) = default;
};
ORVANE_RECORD(SeasonEntity, Id, EndsIn)

struct SoloDifficultyEntity {
  std::string Id;             // sent when a solo match is made
  std::string Name;
  int32_t Reward = 0;         // shown on the row
  bool IsCleared = false;     // the player has beaten this difficulty
  bool canChallenge = false;  // open to the player; lower-case first letter, as the backend sends it
  friend bool operator==(const SoloDifficultyEntity&, const SoloDifficultyEntity&) = default;
};
ORVANE_RECORD(SoloDifficultyEntity, Id, Name, Reward, IsCleared, canChallenge)

struct HomeEntity {
  SeasonEntity Season;
  std::vector<SoloDifficultyEntity> SoloDifficulties;
  ::Orvane::Scripts::User::UserEntity User;
  friend bool operator==(const HomeEntity&, const HomeEntity&) = default;
};
ORVANE_RECORD(HomeEntity, Season, SoloDifficulties, User)

}  // namespace Orvane::Scripts::Home::Entities
