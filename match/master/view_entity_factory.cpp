// The shared spell catalogue.
#include "match/master/view_entity_factory.hpp"

#include <algorithm>
#include <unordered_map>

namespace Orvane::Scripts::Match::Spells {

// One immutable build of the catalogue; a rebuild makes a new one, so readers holding the old
// one keep a consistent view.
struct ViewEntityFactory::Catalogue {
  std::unordered_map<std::string, std::shared_ptr<const MasterEntity>> Masters;
  std::unordered_map<std::string, std::shared_ptr<const ViewEntity>> Views;
  // All and Levels share the pointers held in Views, so a spell has one view object per build.
  ViewEntityList All;
  LevelViewEntityMap Levels;
};

ViewEntityFactory& ViewEntityFactory::Instance() {
  static ViewEntityFactory instance;
  return instance;
}

// Starting with an empty catalogue instead of a null pointer lets the lookups dereference
// Current() without a check, even before any master data is loaded.
ViewEntityFactory::ViewEntityFactory() : _catalogue(std::make_shared<const Catalogue>()) {}

std::shared_ptr<const ViewEntityFactory::Catalogue> ViewEntityFactory::Current() const {
  // The lock covers only the copy of the pointer; the copy keeps that build alive while the caller
  // reads it unlocked.
  std::lock_guard lock(_mutex);
  return _catalogue;
}

void ViewEntityFactory::InitializeMasterData(const std::vector<MasterEntity>& entities) {
  auto next = std::make_shared<Catalogue>();

  // The master map, remembering the order in which ids first appear.
  std::vector<std::string> idOrder;
  for (const MasterEntity& entity : entities) {
    // For ids A, B, A the map ends with the last A record, while idOrder is A, B because only a
    // new key is pushed.
    auto [it, inserted] =
        next->Masters.insert_or_assign(entity.Id, std::make_shared<const MasterEntity>(entity));
    if (inserted) idOrder.push_back(entity.Id);
  }

  // One view entity per spell, without an argument, then a stable sort by Order.
  next->All.reserve(idOrder.size());
  for (const std::string& id : idOrder) {
    Entities::SpellEntity spell;
    spell.Id = id;
    auto view = std::make_shared<const ViewEntity>(ViewEntity::Initialize(*next->Masters.at(id), spell));
    next->Views.emplace(id, view);
    next->All.push_back(std::move(view));
  }
  std::stable_sort(next->All.begin(), next->All.end(),
                   [](const auto& a, const auto& b) { return a->Order < b->Order; });

  // Must follow the sort: walking the sorted list is what puts each level's list in display order.
  for (const auto& view : next->All) next->Levels[view->Level].push_back(view);

  // Everything above worked on a private build, so readers wait only for the pointer swap and see
  // either the old catalogue or the complete new one.
  std::lock_guard lock(_mutex);
  _catalogue = std::move(next);
}

std::shared_ptr<const ViewEntity> ViewEntityFactory::GetViewEntity(std::string_view spellId) const {
  const auto catalogue = Current();
  const auto it = catalogue->Views.find(std::string(spellId));
  return it == catalogue->Views.end() ? nullptr : it->second;
}

std::shared_ptr<const MasterEntity> ViewEntityFactory::GetMasterEntity(std::string_view spellId) const {
  const auto catalogue = Current();
  const auto it = catalogue->Masters.find(std::string(spellId));
  return it == catalogue->Masters.end() ? nullptr : it->second;
}

LevelViewEntityMap ViewEntityFactory::GetLevelViewEntityMap(std::string_view character) const {
  const auto catalogue = Current();
  LevelViewEntityMap out;
  for (const auto& [level, views] : catalogue->Levels) {
    // Taking the list before filtering creates the entry, which keeps a level that has no spell
    // for this character.
    ViewEntityList& list = out[level];
    for (const auto& view : views)
      if (std::find(view->Characters.begin(), view->Characters.end(), character) != view->Characters.end())
        list.push_back(view);
  }
  return out;
}

ViewEntityList ViewEntityFactory::GetAllViewEntities() const { return Current()->All; }

LevelViewEntityMap ViewEntityFactory::GetLevelViewEntityMap() const { return Current()->Levels; }

}  // namespace Orvane::Scripts::Match::Spells
