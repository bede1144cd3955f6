// The tutorial's spell catalogue.
#include "tutorial/manager/tutorial_spell_view_entity_factory.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

#include "platform/ui/resources.hpp"

namespace Orvane::Scripts::Match::Tutorial {

// Turns the spell resource into a catalogue: Load reads and parses the text, and Initialize
// rebuilds four containers that depend on each other. The view lists are derived from the records
// by id and from the id order, so all four must be rebuilt together. A failed Load also goes
// through Initialize, so nothing of an earlier catalogue remains.
bool TutorialSpellViewEntityFactory::Load() {
  const std::optional<std::string> text = ui::Resources::LoadText(ResourcePath);
  if (!text) {
    spdlog::error("TutorialSpellViewEntityFactory: the resource '{}' is missing under '{}'", ResourcePath,
                  ui::Resources::Root().string());
    Initialize({});
    return false;
  }
  try {
    Initialize(Spells::ReadMasterEntities(*text));
    return true;
  } catch (const std::exception& e) {
    spdlog::error("TutorialSpellViewEntityFactory: the resource '{}' can't be read: {}", ResourcePath, e.what());
    Initialize({});
    return false;
  }
}

void TutorialSpellViewEntityFactory::Initialize(const std::vector<Spells::MasterEntity>& entities) {
  _entityMap.clear();
  _idOrder.clear();
  _allViewEntities.clear();
  _levelViewEntityMap.clear();
  for (const Spells::MasterEntity& entity : entities) {
    // For ids A, B, A the order becomes A, B, and A holds its second record.
    auto [it, inserted] = _entityMap.insert_or_assign(entity.Id, std::make_shared<const Spells::MasterEntity>(entity));
    if (inserted) _idOrder.push_back(entity.Id);
  }
  // Runs once all records are in, so a repeated id gives one view, built from its last record.
  for (const std::string& id : _idOrder) {
    Entities::SpellEntity spell;
    spell.Id = id;
    _allViewEntities.push_back(
        std::make_shared<const Spells::ViewEntity>(Spells::ViewEntity::Initialize(*_entityMap.at(id), spell)));
  }
  std::stable_sort(_allViewEntities.begin(), _allViewEntities.end(),
                   [](const auto& a, const auto& b) { return a->Order < b->Order; });
  // Filled after the sort, so each level's list is in display order too.
  for (const auto& view : _allViewEntities) _levelViewEntityMap[view->Level].push_back(view);
}

std::shared_ptr<const Spells::MasterEntity> TutorialSpellViewEntityFactory::GetMasterEntity(
    std::string_view spellId) const {
  auto it = _entityMap.find(std::string(spellId));
  return it == _entityMap.end() ? nullptr : it->second;
}

std::vector<Spells::MasterEntity> TutorialSpellViewEntityFactory::MasterEntities() const {
  std::vector<Spells::MasterEntity> out;
  for (const std::string& id : _idOrder) out.push_back(*_entityMap.at(id));
  return out;
}

}  // namespace Orvane::Scripts::Match::Tutorial
