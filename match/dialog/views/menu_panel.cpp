// The match menu.
#include "match/dialog/views/menu_panel.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "shell/localization/localization.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::ButtonPanel;
using Scripts::Common::OrvaneColor;

// Builds the menu as a box with two buttons over a dimmed backdrop that is itself a button, and
// offers one sequence to show it and one to hide it. No click action is attached here; the three
// buttons are exposed as members for that. Both sequences work on the same alpha and the same
// active state, so one should end before the other plays: a hide that ends late would turn off a
// menu just shown.
MenuPanel& MenuPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  ui::CanvasGroup& group = MakeLayer(node, 1);
  // Added before the box, so the box is drawn over it and the backdrop is left to take the taps
  // around the menu.
  ui::Node& backNode = node.AddChild("BackGroundButton");
  backNode.Stretch();
  backNode.AddComponent<ui::Image>(tween::Color{0, 0, 0, 0.6f});
  auto& back = backNode.AddComponent<ui::Button>();
  // Without tinting the dimmed area keeps its colour while it is pressed.
  back.SetTinting(false);

  ui::Image& box = MakeBox(node, "Box", {0, 0}, {840, 640}, tween::Color{1, 1, 1, 1}, 48);
  ui::Node& b = box.GetNode();
  ui::Text& title = MakeText(b, "TitleText", {0, 210}, {760, 110}, 60, OrvaneColor::SpellBlack, true, 26);
  // The localized texts are looked up once, while the menu is built; this class does not refresh
  // them later.
  title.SetText(Scripts::Common::Localization::Get("matchMenuTitle"));
  ui::Text& note = MakeText(b, "NoteText", {0, 95}, {760, 110}, 38, OrvaneColor::ButtonGray, false, 20);
  note.SetText(Scripts::Common::Localization::Get("matchMenuRetireNote"));
  ButtonPanel& retire = ButtonPanel::Create(b, "RetireButton", {660, 140}, ButtonPanel::ColorTypes::Red,
                                            Scripts::Common::Localization::Get("matchMenuRetire"),
                                            ButtonPanel::RoundTypes::Both, 50);
  retire.GetNode().SetAnchoredPosition({0, -60});
  ButtonPanel& cancel = ButtonPanel::Create(b, "CancelButton", {660, 140}, ButtonPanel::ColorTypes::Gray,
                                            Scripts::Common::Localization::Get("matchMenuCancel"),
                                            ButtonPanel::RoundTypes::Both, 50);
  cancel.GetNode().SetAnchoredPosition({0, -230});

  auto& panel = node.AddComponent<MenuPanel>();
  panel.CanvasGroup = group;
  panel.BackGroundButton = back;
  panel.RetireButton = retire;
  panel.CancelButton = cancel;
  return panel;
}

// Hides the menu in Start, where the other dialogs use Awake. With the alpha at 0 the first
// ShowAnimation has a full fade to run.
void MenuPanel::Start() {
  if (ui::CanvasGroup* g = CanvasGroup.Get()) g->SetAlpha(0);
  GetNode().SetActive(false);
}

// The node is turned on before the fade, since a fade on an inactive node would not be seen.
tween::Sequence MenuPanel::ShowAnimation() {
  tween::Sequence s;
  s.SetLink(*this);
  s.AppendCallback([this] { GetNode().SetActive(true); });
  s.Append(tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  return s;
}

// The reverse order of ShowAnimation: the node stays on until the fade has ended.
tween::Sequence MenuPanel::HideAnimation() {
  tween::Sequence s;
  s.SetLink(*this);
  s.Append(tween::DOFade(*CanvasGroup, 0, _fadeDuration));
  s.AppendCallback([this] { GetNode().SetActive(false); });
  return s;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
