// The mana-gain badge of the game-start and game-result dialogs, built in the dialogs' look.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

// A bonus text over a mana amount, with its own fading group.
class GainManaPanel : public ui::Component {
 public:
  ui::Ref<ui::Text> BonusText;
  ui::Ref<ui::Text> ManaText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  // Builds the badge (320 x 150) under parent at the given position.
  static GainManaPanel& Create(ui::Node& parent, const std::string& name, ui::Vec2 position);

  // The bonus text and the amount, at once.
  void SetMana(const std::string& bonusManaText, int mana);
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
