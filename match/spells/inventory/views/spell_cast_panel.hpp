// The cast panel of the spell inventory: the chosen spell with its effect and cost, the player's
// mana, why it cannot be cast (level or mana) and the cast and cancel buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "match/master/view_entity.hpp"
#include "match/spells/views/spell_icon.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

class SpellCastPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.2;

  ui::Ref<Spells::Views::SpellIcon> SpellObject;
  ui::Ref<ui::Text> SpellNameText;
  ui::Ref<ui::Text> SpellEffectText;
  ui::Ref<ui::Text> SpellManaText;
  ui::Ref<ui::Text> CurrentManaText;
  ui::Ref<ui::Text> RequiredText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<Scripts::Common::ButtonPanel> CastButton;
  ui::Ref<Scripts::Common::ButtonPanel> CancelButton;
  // The spell shown; null while hidden.
  std::shared_ptr<const Spells::ViewEntity> ViewEntity;

  // Builds the standard look under parent, centred, with alpha 0; hidden once it starts.
  static SpellCastPanel& Create(ui::Node& parent, const std::string& name);

  // Shows the spell: the cast button is usable only from the spell's level and with its mana.
  tween::Sequence Show(std::shared_ptr<const Spells::ViewEntity> viewEntity, int32_t currentLevel, int32_t currentMana);
  // Forgets the spell at once and fades out.
  tween::Sequence Hide();

 protected:
  // Alpha 0 and hidden.
  void Start() override;

 private:
  bool _shown = false;  // shown by Show() and not hidden since
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
