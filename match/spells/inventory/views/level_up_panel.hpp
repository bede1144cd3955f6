// The level-up panel of the spell inventory: the next level, what it brings, its cost against
// the player's mana, and the level-up and cancel buttons.
#pragma once

#include <cstdint>
#include <string>

#include "match/spells/inventory/views/spell_inventory_group_panel.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

class LevelUpPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.2;

  ui::Ref<ui::Text> TitleText;
  ui::Ref<ui::Text> LevelUpEffectText;
  ui::Ref<ui::Text> LevelUpManaText;
  ui::Ref<ui::Text> CurrentManaText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<Scripts::Common::ButtonPanel> LevelUpButton;
  ui::Ref<Scripts::Common::ButtonPanel> CancelButton;
  // The group the panel was opened for.
  ui::Ref<SpellInventoryGroupPanel> GroupPanel;

  // Builds the standard look under parent, centred, with alpha 0; hidden once it starts.
  static LevelUpPanel& Create(ui::Node& parent, const std::string& name);

  tween::Sequence Show(SpellInventoryGroupPanel* groupPanel, int32_t currentLevel, int32_t currentMana,
                       int32_t levelUpMana, int32_t nextStartBonusMana);
  tween::Sequence Hide();

 protected:
  // Alpha 0 and hidden.
  void Start() override;

 private:
  bool _shown = false;  // shown by Show() and not hidden since
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
