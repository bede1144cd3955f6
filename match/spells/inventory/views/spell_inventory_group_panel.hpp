// One spell level of the inventory's list: a header (level title, unlocked fill, level-up
// button with its colour loop) over a grid of two cells per row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "match/master/view_entity_factory.hpp"
#include "match/spells/inventory/views/spell_inventory_cell.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

class SpellInventoryGroupPanel : public ui::Component {
 public:
  ui::Ref<ui::Image> HeaderBasePanel;
  ui::Ref<ui::Image> ActivatedHeaderPanel;  // horizontal fill: the group is unlocked
  ui::Ref<ui::Text> LevelText;
  ui::Ref<ui::Button> ShowLevelUpPanelButton;
  ui::Ref<ui::Text> UnlockButtonText;
  ui::Ref<ui::Image> ButtonBackgroundImage;
  ui::Ref<ui::Image> GridPanel;  // over the cells: dims a locked group
  ui::Ref<ui::Node> CellsNode;   // the grid the cells are placed in
  ui::Ref<ui::Node> InventoryCellTemplate;
  ui::Ref<ui::LayoutElement> LayoutElement;
  std::vector<ui::Ref<SpellInventoryCell>> CellObjects;

  // Builds the standard look under parent (the list's group template), with its cell template.
  static SpellInventoryGroupPanel& Create(ui::Node& parent, const std::string& name);

  // Remembers the level, titles the group and creates one cell per spell, in order; the height
  // becomes ceil(count / 2) rows of 100 plus the 100 of the header.
  void AddCells(int32_t level, const ViewEntityList& viewEntities);
  // Follows the player's level and mana: locked (dimmed, with the level-up button on the next
  // level only, usable with enough mana) or unlocked (clear, header filled). Returns s.
  tween::Sequence SetCurrentLevel(tween::Sequence s, int32_t currentLevel, int32_t levelUpMana, int32_t currentMana);
  // The header fills in 0.3 s (played when the player confirms a level-up).
  tween::Sequence UnlockNextLevel();
  // Tutorial: the level-up button usable with its colour loop playing, or not usable and paused.
  void ActivateLevelUpButton();
  void InactivateLevelUpButton();
  void StartColorChangeAnimation();
  void StopColorChangeAnimation();
  bool IsColorLoopPlaying() const { return _colorSequence.IsPlaying(); }

  int32_t Level() const { return _level; }
  int32_t LevelUpMana() const { return _levelUpMana; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  int32_t _level = 0;
  int32_t _levelUpMana = 0;
  tween::Sequence _colorSequence;  // built when the group awakes, stopped
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
