// The mana counter and the mana-gain badge.
#include "match/players/views/mana_panel.hpp"

#include "match/players/views/panel_support.hpp"

namespace Orvane::Scripts::Match::Players::Views {

// Animates the mana counter by comparing each new record with the one before it, and fills the
// mana-gain badge directly. The counter's steps go into the caller's sequence, so they play along
// with whatever that already holds.
tween::Sequence ManaPanel::SetMana(tween::Sequence s, const PlayerManaViewEntity& viewEntity) {
  const int from = _previousManaViewEntity ? _previousManaViewEntity->Mana : 0;
  const bool same = _previousManaViewEntity && _previousManaViewEntity->Mana == viewEntity.Mana;
  _previousManaViewEntity = viewEntity;
  ui::Text* text = ManaText.Get();
  // The first record counts from 0, so a first value of 0 adds nothing either.
  if (same || !text) return s;
  const int to = viewEntity.Mana;
  if (to > from) {
    s.AppendCallback([] { PlaySE(Scripts::Common::SEType::ManaBonus); });
    s.Join(tween::DOTextInt(*text, from, to, animationDuration));
    s.Join(tween::DOScale(text->GetNode(), 4.0f, animationDuration));
    // Appended after the joined count and growth: 0.4 seconds up, then 0.4 back.
    s.Append(tween::DOScale(text->GetNode(), 1.0f, animationDuration));
  } else if (to < from) {
    s.Join(tween::DOTextInt(*text, from, to, animationDuration));
  }
  return s;
}

void GainManaPanel::SetMana(const std::string& bonusManaText, int mana) {
  if (auto* t = BonusText.Get()) t->SetText(bonusManaText);
  if (auto* panel = ManaPanel.Get()) {
    // Written straight to the text, so the badge gets no count, sound or remembered record.
    if (auto* t = panel->ManaText.Get()) t->SetText(std::to_string(mana));
  }
}

}  // namespace Orvane::Scripts::Match::Players::Views
