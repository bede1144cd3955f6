// The answer of the initial load: the master data (spells and characters) and the home data.
#pragma once

#include <memory>
#include <vector>

#include "backend/entities/home_entities.hpp"
#include "match/master/master_entity.hpp"
#include "platform/record/record.hpp"

namespace Orvane::Scripts::Opening {

struct MasterDataEntity {
  std::vector<::Orvane::Scripts::Match::Spells::MasterEntity> SpellMasters;
  std::vector<::Orvane::Scripts::Home::Entities::CharacterEntity> Characters;
  friend bool operator==(const MasterDataEntity&, const MasterDataEntity&) = default;
};
ORVANE_RECORD(MasterDataEntity, SpellMasters, Characters)

// Both parts are shared records (the opening stores them as the process's global data); each is
// null when the answer lacks it.
struct InitialLoadEntity {
  std::shared_ptr<const MasterDataEntity> MasterData;
  std::shared_ptr<const ::Orvane::Scripts::Home::Entities::HomeEntity> Home;
};
ORVANE_RECORD(InitialLoadEntity, MasterData, Home)

}  // namespace Orvane::Scripts::Opening
