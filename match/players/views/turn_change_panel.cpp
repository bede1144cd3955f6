// The turn-change banner.
#include "match/players/views/turn_change_panel.hpp"

#include "match/players/views/panel_support.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Players::Views {

using Scripts::Common::OrvaneColor;

// Fades a banner in and out for each turn. Awake leaves it transparent and inactive, and Show ends
// in the same state, so the next fade starts from zero again.
void TurnChangePanel::Awake() {
  if (auto* group = CanvasGroup.Get()) group->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence TurnChangePanel::Show(bool isMyTurn) {
  tween::Sequence s;
  ui::Ref<TurnChangePanel> self(this);
  s.InsertCallback(0, [] { PlaySE(Scripts::Common::SEType::TurnChange); });
  // Activation waits for playback, and self is looked up again because the panel may be destroyed
  // before then.
  s.AppendCallback([self, isMyTurn] {
    TurnChangePanel* panel = self.Get();
    if (!panel) return;
    panel->GetNode().SetActive(true);
    if (ui::Node* message = panel->MessagePanel.Get()) {
      if (ui::Graphic* background = message->GetGraphic()) {
        background->SetColor(isMyTurn ? OrvaneColor::PlayerBlue : OrvaneColor::OpponentRed);
      }
    }
    if (auto* text = panel->MessageText.Get()) text->SetText(isMyTurn ? "Your Turn" : "Opponent Turn");
  });
  // 0.25 + 0.5 + 0.25 makes one second. Without a group there is no fade or wait, and the banner
  // is hidden straight after being shown.
  if (auto* group = CanvasGroup.Get()) {
    s.Append(tween::DOFade(*group, 1, _fadeDuration));
    s.AppendInterval(_intervalDuration);
    s.Append(tween::DOFade(*group, 0, _fadeDuration));
  }
  s.AppendCallback([self] {
    if (TurnChangePanel* panel = self.Get()) panel->GetNode().SetActive(false);
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
