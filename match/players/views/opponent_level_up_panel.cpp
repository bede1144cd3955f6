// The opponent's level-up banner.
#include "match/players/views/opponent_level_up_panel.hpp"

#include <string>

#include "match/players/views/panel_support.hpp"

namespace Orvane::Scripts::Match::Players::Views {

// Shows a passing banner for the opponent's new level. Start leaves it transparent and inactive;
// Show adds steps that switch it on, fade it in and out, and put it back in that resting state for
// the next time.
void OpponentLevelUpPanel::Start() {
  if (auto* group = CanvasGroup.Get()) group->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence OpponentLevelUpPanel::Show(tween::Sequence s, int currentLevel) {
  ui::Ref<OpponentLevelUpPanel> self(this);
  const std::string text = FormatText("The Opponent Level Up \r\n{0} > {1}",
                                      {std::to_string(currentLevel - 1), std::to_string(currentLevel)});
  s.AppendCallback([self, text] {
    OpponentLevelUpPanel* panel = self.Get();
    if (!panel) return;
    panel->GetNode().SetActive(true);
    if (auto* t = panel->Text.Get()) t->SetText(text);
  });
  if (auto* group = CanvasGroup.Get()) {
    s.Append(tween::DOFade(*group, 1, _duration));
    // Joined to the fade-in but three times as long, so growth lasts 1.5 seconds and the fade-out
    // follows it, ending at 2 seconds.
    s.Join(tween::DOScale(GetNode(), 1.3f, _duration * 3));
    s.Append(tween::DOFade(*group, 0, _duration));
  }
  s.AppendCallback([self] {
    if (OpponentLevelUpPanel* panel = self.Get()) {
      panel->GetNode().SetActive(false);
      // Without this the next banner would start at 1.3 and not grow.
      panel->GetNode().SetLocalScale({1, 1, 1});
    }
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
