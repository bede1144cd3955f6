// The player's mana counter, and the small badge that shows a mana gain with its reason
// (GainManaPanel, also used by the card area and the dialogs).
#pragma once

#include <optional>
#include <string>

#include "match/players/players_view_entities.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class ManaPanel : public ui::Component {
 public:
  static constexpr double animationDuration = 0.4;

  ui::Ref<ui::Text> ManaText;

  // Adds the change from the last record shown to s and returns s: a rise plays the mana-bonus
  // sound and counts up while the number grows to 4 times its size and then shrinks back; a fall
  // only counts down; the same mana adds nothing. The record is remembered either way.
  tween::Sequence SetMana(tween::Sequence s, const PlayerManaViewEntity& viewEntity);
  // The last record shown (none before the first).
  const std::optional<PlayerManaViewEntity>& Shown() const { return _previousManaViewEntity; }

 private:
  std::optional<PlayerManaViewEntity> _previousManaViewEntity;
};

class GainManaPanel : public ui::Component {
 public:
  ui::Ref<ui::Text> BonusText;
  ui::Ref<Views::ManaPanel> ManaPanel;  // only its ManaText is used
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  // The bonus text and the amount, at once.
  void SetMana(const std::string& bonusManaText, int mana);
};

}  // namespace Orvane::Scripts::Match::Players::Views
