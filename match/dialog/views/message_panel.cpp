// The message dialog.
#include "match/dialog/views/message_panel.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

// Shows a short text on a band for a time the caller chooses. Awake keeps the panel hidden until
// the sequence from ShowMessageAnimation turns it on, and that sequence turns it off again at its
// end.
MessagePanel& MessagePanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  ui::CanvasGroup& group = MakeLayer(node);
  ui::Image& band = MakeBox(node, "Band", {0, 0}, {1080, 420}, tween::Color{0, 0, 0, 0.78f}, 0);
  band.SetRaycastTarget(false);
  ui::Text& text = MakeText(band.GetNode(), "MessageText", {0, 0}, {980, 360}, 72, tween::Color{1, 1, 1, 1}, true, 30);
  text.SetLineSpacing(1.1f);
  auto& panel = node.AddComponent<MessagePanel>();
  panel.CanvasGroup = group;
  panel.MessageText = text;
  return panel;
}

void MessagePanel::Awake() {
  if (ui::CanvasGroup* g = CanvasGroup.Get()) g->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence MessagePanel::ShowMessageAnimation(const std::string& message, double duration) {
  tween::Sequence s;
  s.SetLink(*this);
  // The text is set when the sequence plays, not when it is made, so message is captured by value.
  s.AppendCallback([this, message] {
    GetNode().SetActive(true);
    if (MessageText) MessageText->SetText(message);
  });
  s.Append(tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  // The duration counts only the time at full alpha: 1 gives 0.25 + 1 + 0.25 = 1.5 s in all, and 0
  // still leaves both fades.
  s.AppendInterval(duration);
  s.Append(tween::DOFade(*CanvasGroup, 0, _fadeDuration));
  s.AppendCallback([this] { GetNode().SetActive(false); });
  return s;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
