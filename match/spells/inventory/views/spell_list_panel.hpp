// The scrolling list of the spell inventory: one group per spell level, the highest level at the
// top. Used in a match (following the player's level, mana and used spells) and on the home
// screen's character detail (everything unlocked).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/entities/match_entities.hpp"
#include "match/master/view_entity_factory.hpp"
#include "match/spells/inventory/views/spell_inventory_group_panel.hpp"
#include "platform/rx/subscription.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/scroll.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

class SpellListPanel : public ui::Component {
 public:
  ui::Ref<ui::ScrollRect> ScrollRect;
  ui::Ref<ui::Node> ScrollView;  // the content that receives the groups, top to bottom
  ui::Ref<ui::Node> InventoryGroupTemplate;
  std::vector<ui::Ref<SpellInventoryGroupPanel>> GroupPanelObjects;

  // Builds the standard look under parent, stretched over it, with its group template.
  static SpellListPanel& Create(ui::Node& parent, const std::string& name);

  // Destroys every group.
  void Clear();
  // Rebuilds the list: one group per level of the map, highest level first.
  void Initialize(const LevelViewEntityMap& levelViewEntityMap);
  // Every cell usable, each group following the match status, and the cells of spells already
  // used this game inactive. Returns a new, empty sequence.
  tween::Sequence ControlCells(const std::optional<std::vector<Entities::SpellEntity>>& usedSpells,
                               const Entities::MatchStatusEntity& matchStatus);
  // Outside a match: every group unlocked without level-up buttons, every cell usable.
  void DisplayMode();

  // Tutorial: only the cell of spellId (highlighted) or only the level-up button of level may
  // be tapped; the next tap on it publishes the tutorial's tap message once.
  void ActivateSpell(const std::string& spellId);
  void ActivateLevelUp(int32_t level);
  void DisableAllButtons();

  // Every cell of every group, top to bottom.
  std::vector<SpellInventoryCell*> AllCells() const;
  SpellInventoryGroupPanel* GroupOfLevel(int32_t level) const;

 protected:
  void OnDestroy() override { _tutorialTaps.Dispose(); }

 private:
  rx::CompositeDisposable _tutorialTaps;  // the armed tutorial tap, if any
  void ArmTutorialTaps();
  std::optional<std::string> _tutorialSpellId;
  std::optional<int32_t> _tutorialLevel;
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
