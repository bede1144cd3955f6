// The time-limit panel.
#include "match/players/views/time_limit_panel.hpp"

#include <string>

#include "match/players/views/panel_support.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Players::Views {

using Scripts::Common::OrvaneColor;

// Shows a countdown as a number, a bar and a flourish for the last seconds. SetTimeLimit has to be
// called before the ticks, because SetCurrentTime reads the stored limit and side while it builds
// its sequence. Start hides the flourish, and each flourish hides itself again when done.
void TimeLimitPanel::Start() {
  if (auto* text = ExpansionTimeLimitText.Get()) {
    text->GetNode().SetActive(false);
    text->SetRaycastTarget(false);
  }
  if (auto* shine = ShineImage.Get()) shine->GetNode().SetActive(false);
}

tween::Sequence TimeLimitPanel::SetTimeLimit(int timeLimit, bool isPlayerTurn) {
  // Stored at once rather than in the callback, so a tick built before this sequence plays already
  // uses the new limit.
  _maxTime = timeLimit;
  _isPlayerTurn = isPlayerTurn;
  tween::Sequence s;
  ui::Ref<ui::Image> bar = TimeImage;
  ui::Ref<ui::Text> text = TimeLimitText;
  s.AppendCallback([bar, text, timeLimit, isPlayerTurn] {
    if (ui::Image* b = bar.Get()) {
      b->SetColor(isPlayerTurn ? OrvaneColor::PlayerBlue : OrvaneColor::OpponentRed);
      b->SetFillAmount(1);
    }
    if (ui::Text* t = text.Get()) t->SetText(std::to_string(timeLimit));
  });
  return s;
}

tween::Sequence TimeLimitPanel::SetCurrentTime(int currentTime) {
  tween::Sequence s;
  ui::Ref<ui::Text> text = TimeLimitText;
  s.AppendCallback([text, currentTime] {
    if (ui::Text* t = text.Get()) t->SetText(std::to_string(currentTime));
  });
  if (ui::Image* bar = TimeImage.Get()) {
    // With a limit of 60, 45 seconds left gives 0.75; the casts keep the division from dropping
    // the fraction. A limit of 0 gives a full bar instead of dividing by zero.
    const float share = _maxTime > 0 ? static_cast<float>(currentTime) / static_cast<float>(_maxTime) : 1.0f;
    s.Join(tween::DOFillAmount(*bar, share, 1).SetEase(tween::Ease::Linear));
  }
  ui::Text* large = ExpansionTimeLimitText.Get();
  ui::Image* shine = ShineImage.Get();
  // 10 itself is included, and the opponent's turn gets no flourish.
  if (currentTime <= 10 && _isPlayerTurn && large && shine) {
    ui::Ref<ui::Text> largeRef(large);
    ui::Ref<ui::Image> shineRef(shine);
    // The previous flourish left both objects enlarged, transparent and hidden, so each one starts
    // by resetting them.
    s.InsertCallback(0, [largeRef, shineRef, currentTime] {
      if (ui::Text* l = largeRef.Get()) {
        l->SetText(std::to_string(currentTime));
        l->GetNode().SetActive(true);
        l->SetAlpha(1);
        l->GetNode().SetLocalScale({1, 1, 1});
      }
      if (ui::Image* sh = shineRef.Get()) {
        sh->GetNode().SetActive(true);
        sh->SetAlpha(1);
        sh->GetNode().SetLocalScale({1, 1, 1});
      }
      PlaySE(Scripts::Common::SEType::ClockTick);
    });
    s.Join(tween::DOScaleX(shine->GetNode(), 50, 1).SetEase(tween::Ease::OutExpo));
    s.Join(tween::DOFade(*shine, 0, 1).SetEase(tween::Ease::OutExpo));
    s.Join(tween::DOScale(large->GetNode(), 20.0f, 1).SetEase(tween::Ease::OutSine));
    s.Join(tween::DOFade(*large, 0, 1).SetEase(tween::Ease::OutSine));
    s.AppendCallback([largeRef, shineRef] {
      if (ui::Text* l = largeRef.Get()) l->GetNode().SetActive(false);
      if (ui::Image* sh = shineRef.Get()) sh->GetNode().SetActive(false);
    });
  }
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
