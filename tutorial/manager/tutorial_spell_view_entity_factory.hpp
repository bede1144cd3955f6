// The tutorial's own spell catalogue, read from the text resource "Text/Json/Spells" (a JSON
// array of spell master records) instead of the initial load: master records by id, view
// entities in display order, and view entities grouped by level.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "match/master/view_entity_factory.hpp"

namespace Orvane::Scripts::Match::Tutorial {

class TutorialSpellViewEntityFactory {
 public:
  // The resource the catalogue is read from.
  static constexpr std::string_view ResourcePath = "Text/Json/Spells";

  // Reads the resource. A missing or unreadable resource is logged and leaves the catalogue
  // empty; returns whether it was read.
  bool Load();
  // Rebuilds the catalogue from master records (a repeated id keeps its first position and its
  // last content). Each view entity is built with a spell that carries only the spell's id.
  void Initialize(const std::vector<Spells::MasterEntity>& entities);

  // The master record of spellId; nullptr when unknown.
  std::shared_ptr<const Spells::MasterEntity> GetMasterEntity(std::string_view spellId) const;
  // Every view entity, ordered by Order (equal Order: the resource's order).
  const Spells::ViewEntityList& AllViewEntities() const { return _allViewEntities; }
  // The view entities grouped by level, ascending.
  const Spells::LevelViewEntityMap& LevelViewEntityMap() const { return _levelViewEntityMap; }
  // The master records in the resource's order (each id once).
  std::vector<Spells::MasterEntity> MasterEntities() const;

 private:
  std::unordered_map<std::string, std::shared_ptr<const Spells::MasterEntity>> _entityMap;
  std::vector<std::string> _idOrder;
  Spells::ViewEntityList _allViewEntities;
  Spells::LevelViewEntityMap _levelViewEntityMap;
};

}  // namespace Orvane::Scripts::Match::Tutorial
