// The shared spell catalogue: master records by id, view entities in display order and grouped
// by spell level. Built from the spell master data of the initial load.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "match/master/master_entity.hpp"
#include "match/master/view_entity.hpp"

namespace Orvane::Scripts::Match::Spells {

using ViewEntityList = std::vector<std::shared_ptr<const ViewEntity>>;
// Spell level (ascending) to the view entities of that level in display order.
using LevelViewEntityMap = std::map<int32_t, ViewEntityList>;

class ViewEntityFactory {
 public:
  // The one shared factory, created at first use. Empty until InitializeMasterData.
  static ViewEntityFactory& Instance();

  ViewEntityFactory();
  ViewEntityFactory(const ViewEntityFactory&) = delete;
  ViewEntityFactory& operator=(const ViewEntityFactory&) = delete;

  // Rebuilds everything from the master data. A repeated id keeps the position of its first
  // record and the content of its last. Entities and maps handed out earlier stay as they were.
  void InitializeMasterData(const std::vector<MasterEntity>& entities);

  // The view entity of spellId, built without an argument; nullptr when no spell has that id.
  std::shared_ptr<const ViewEntity> GetViewEntity(std::string_view spellId) const;
  // The master record of spellId (raw Name, placeholder included); nullptr when unknown.
  std::shared_ptr<const MasterEntity> GetMasterEntity(std::string_view spellId) const;
  // A new map with every level of the level map, each a new list of those entities of the level
  // whose Characters hold character (exact comparison), in display order; empty levels stay.
  LevelViewEntityMap GetLevelViewEntityMap(std::string_view character) const;

  // Every view entity, ordered by Order (equal Order: master-data order).
  ViewEntityList GetAllViewEntities() const;
  // Every view entity grouped by level.
  LevelViewEntityMap GetLevelViewEntityMap() const;

 private:
  struct Catalogue;
  std::shared_ptr<const Catalogue> Current() const;

  mutable std::mutex _mutex;  // guards _catalogue: the initial load may land off the main thread
  std::shared_ptr<const Catalogue> _catalogue;
};

}  // namespace Orvane::Scripts::Match::Spells
