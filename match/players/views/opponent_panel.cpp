// The opponent's side of the players area.
#include "match/players/views/opponent_panel.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Players::Views {

// Sets up the opponent's side on top of the shared start, with its own outline colour, and lets
// the bubble show an ongoing activity. That text has no interval and shares the bubble with the
// action speeches, so a speech replaces it and hides the bubble when it ends.
void OpponentPanel::Start() {
  AvatarBasePanel::Start();
  if (auto* avatar = AvatarImage.Get()) avatar->SetOutlineColor(Scripts::Common::OrvaneColor::OpponentRed);
}

tween::Sequence OpponentPanel::ShowOpponentBehaviorText(const std::optional<std::string>& behaviorText) {
  tween::Sequence s;
  ui::Ref<Views::SpeechPanel> panel = SpeechPanel;
  const std::string text = behaviorText.value_or("");
  s.AppendCallback([panel, text] {
    Views::SpeechPanel* p = panel.Get();
    if (!p) return;
    if (text.empty()) {
      p->Hide();
    } else {
      p->Show(text);
    }
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
