// What lives across screen changes: the home data, the master data and the description of the
// match the next screen is to open. One copy per process; all three start empty and keep their
// values until they are replaced.
#pragma once

#include <memory>
#include <optional>

#include "backend/entities/home_entities.hpp"
#include "backend/entities/opening_entities.hpp"
#include "shell/global/match_info_entity.hpp"

namespace Orvane::Scripts::Common {

// Thread-safe: the initial load may store its answer on the backend's completion thread.
// The records are shared read-only; a setter replaces the whole record.
class GlobalVariables {
 public:
  GlobalVariables() = delete;

  // The home screen's data (user, season, solo difficulties); null until the opening loads it.
  static std::shared_ptr<const Home::Entities::HomeEntity> HomeEntity();
  static void SetHomeEntity(std::shared_ptr<const Home::Entities::HomeEntity> value);

  // The master data (characters, spells); null until the opening loads it.
  static std::shared_ptr<const Opening::MasterDataEntity> MasterDataEntity();
  static void SetMasterDataEntity(std::shared_ptr<const Opening::MasterDataEntity> value);

  // The match the match screen or the tutorial screen is to open; empty until an entry point
  // sets it.
  static std::optional<MatchInfoEntity> MatchInfo();
  static void SetMatchInfo(std::optional<MatchInfoEntity> value);

 private:
  struct State;
  static State& Current();
};

}  // namespace Orvane::Scripts::Common
