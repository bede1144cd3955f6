// The spell inventory overlay: a background that closes it when tapped, the window with the
// spell list, and the cast and level-up panels over it. It covers the screen above the action
// band, so the action buttons it is opened from stay visible and usable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/spells/inventory/views/level_up_panel.hpp"
#include "match/spells/inventory/views/spell_cast_panel.hpp"
#include "match/spells/inventory/views/spell_list_panel.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

class SpellRootPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.2;

  ui::Ref<Views::SpellListPanel> SpellListPanel;
  ui::Ref<ui::Button> BackGroundButton;
  ui::Ref<Views::SpellCastPanel> SpellCastPanel;
  ui::Ref<Views::LevelUpPanel> LevelUpPanel;
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  // Builds the inventory under parent (the match screen's root): hidden, alpha 0.
  static SpellRootPanel& Create(ui::Node& parent, const std::string& name = "SpellRootPanel");

  void Initialize(const LevelViewEntityMap& levelViewEntityMap);
  // Shows the panel with the list scrolled to level 1 (its bottom), then fades in.
  tween::Sequence ShowAnimation();
  // Fades out, then hides the panel.
  tween::Sequence HideAnimation();
  tween::Sequence SetInfo(const Entities::MatchStatusEntity& matchStatus,
                          const std::optional<std::vector<Entities::SpellEntity>>& usedSpells);
  // Tutorial: only one spell or one level-up button may be tapped, and the background does not
  // close the inventory; the cast panel cannot be cancelled.
  void ActivateSpell(const std::string& spellId);
  void ActivateLevelUp(int32_t level);
  void DisableCancelButton();

  float Alpha() const;

 private:
  // The fade in or out under way: a new one replaces it, so the latest toggle wins.
  tween::Sequence _fade;
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
