// The health bar.
#include "match/players/views/health_bar.hpp"

#include <algorithm>
#include <string>

#include "platform/ui/stage.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Players::Views {

using Scripts::Common::OrvaneColor;

// Turns health records into bar animations. InitBar sets up the marks and numbers; SetHealth,
// TakeDamage and RecoverBet then each build a sequence towards a new record. They store that
// record while building, not while playing, so sequences built one after another continue from
// each other and belong in that order.
void HealthBar::Start() {
  ui::Image* strip = HealthBetImage.Get();
  if (!strip) return;
  // Built stopped; only SetHealth plays and pauses it.
  _colorSequence = tween::Sequence();
  _colorSequence.Append(tween::DOColor(*strip, OrvaneColor::ScoreBustRed, 0.5))
      .Append(tween::DOColor(*strip, OrvaneColor::HealthBetYellow, 0.5))
      .SetLoops(-1);
}

// The loop has no end of its own, so it is killed together with the bar.
void HealthBar::OnDestroy() { _colorSequence.Kill(); }

float HealthBar::Share(int part, int whole) {
  if (whole <= 0) return 0;
  // The cast comes before the division because 30 / 100 in integers is 0, not 0.3. A stake above
  // the health left gives a negative part, which the clamp turns into an empty layer.
  return std::clamp(static_cast<float>(part) / static_cast<float>(whole), 0.0f, 1.0f);
}

void HealthBar::InitBar(int maxHealth, int defaultHealthBet) {
  for (auto& mark : _marks) {
    if (ui::Node* n = mark.Get()) n->Destroy();
  }
  _marks.clear();
  int marks = 0;
  // Integer division: 100 with a bet of 25 gives 4 parts and so 3 marks, at 0.25, 0.5 and 0.75 of
  // the way. A remainder is dropped.
  if (defaultHealthBet > 0 && maxHealth / defaultHealthBet >= 2) marks = maxHealth / defaultHealthBet - 1;
  ui::Node* mark = ScalePanel.Get();
  ui::Node* parent = BaseBar.Get();
  ui::Node* left = LeftPoint.Get();
  ui::Node* right = RightPoint.Get();
  if (mark && parent && left && right) {
    const ui::Vec3 a = left->GetPosition();
    const ui::Vec3 b = right->GetPosition();
    for (int i = 0; i < marks; ++i) {
      const float t = static_cast<float>(i + 1) / static_cast<float>(marks + 1);
      ui::Node& copy = GetStage().Instantiate(*mark, *parent);
      copy.SetName("Scale" + std::to_string(i));
      // The mark being copied is kept inactive, so each copy has to be switched on.
      copy.SetActive(true);
      copy.SetPosition({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), 0});
      _marks.emplace_back(copy);
    }
  }
  if (auto* t = CurrentHealthText.Get()) t->SetText(std::to_string(maxHealth));
  if (auto* t = MaxHealthText.Get()) t->SetText("/" + std::to_string(maxHealth));
}

tween::Sequence HealthBar::SetHealth(const HealthBarViewEntity& next) {
  tween::Sequence s;
  const int oldHealth = _healthViewEntity ? _healthViewEntity->CurrentHealth : 0;
  const int oldBet = _healthViewEntity ? _healthViewEntity->HealthBet : 0;
  if (oldHealth != next.CurrentHealth) {
    if (auto* t = CurrentHealthText.Get()) s.Append(tween::DOTextInt(*t, oldHealth, next.CurrentHealth, animationDuration));
    if (auto* i = HealthBetImage.Get()) {
      s.Join(tween::DOFillAmount(*i, Share(next.CurrentHealth, next.MaxHealth), animationDuration));
    }
  }
  // Appended, so the upper layer moves after the count. Going from 100 of 100 to 80 with a new bet
  // of 10, the lower layer drops to 0.8, then the upper one to 0.7.
  if (oldBet != next.HealthBet) {
    if (auto* i = HealthImage.Get()) {
      s.Append(tween::DOFillAmount(*i, Share(next.CurrentHealth - next.HealthBet, next.MaxHealth), animationDuration));
    }
    if (next.CurrentHealth - next.HealthBet <= 0) {
      _colorSequence.Play();
    } else {
      // Pausing can leave the strip at a colour between red and yellow, so yellow is set again.
      _colorSequence.Pause();
      if (auto* i = HealthBetImage.Get()) i->SetColor(OrvaneColor::HealthBetYellow);
    }
  }
  _healthViewEntity = next;
  return s;
}

tween::Sequence HealthBar::TakeDamage(const HealthBarViewEntity& next) {
  tween::Sequence s;
  const int oldHealth = _healthViewEntity ? _healthViewEntity->CurrentHealth : 0;
  if (auto* t = CurrentHealthText.Get()) s.Append(tween::DOTextInt(*t, oldHealth, next.CurrentHealth, animationDuration));
  if (auto* i = HealthBetImage.Get()) {
    s.Join(tween::DOFillAmount(*i, Share(next.CurrentHealth, next.MaxHealth), animationDuration));
  }
  _healthViewEntity = next;
  // The stake is settled. With 0 remembered, the next SetHealth sees even an equally large bet as
  // a change and moves the upper layer.
  _healthViewEntity->HealthBet = 0;
  return s;
}

tween::Sequence HealthBar::RecoverBet(const HealthBarViewEntity& next) {
  tween::Sequence s;
  if (auto* i = HealthImage.Get()) {
    s.Append(tween::DOFillAmount(*i, Share(next.CurrentHealth, next.MaxHealth), animationDuration));
  }
  _healthViewEntity = next;
  _healthViewEntity->HealthBet = 0;
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
