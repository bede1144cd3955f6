// One spell of the spell master data, as the backend and the tutorial resource send it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Spells {

struct MasterEntity {
  std::string Id{};                       // spell id, the key everywhere
  int32_t Level = 0;                      // the player level from which the spell can be cast
  std::string Name{};                     // display name; may hold "%N"
  std::string Effect{};                   // effect text; may hold "%N"
  std::string ImgName{};                  // picture name below "Sprites/Match/Spells/"
  int32_t Mana = 0;                       // cost of casting
  int32_t Order = 0;                      // display order, ascending
  std::vector<std::string> Characters{};  // ids of the characters whose spell sets hold the spell
  bool operator==(const MasterEntity&) const = default;
};
ORVANE_RECORD(MasterEntity, Id, Level, Name, Effect, ImgName, Mana, Order, Characters)

// Reads spell master data: a JSON array of spell objects. Throws rec::ReadError.
std::vector<MasterEntity> ReadMasterEntities(std::string_view jsonText);

}  // namespace Orvane::Scripts::Match::Spells
