// The spell inventory overlay.
#include "match/spells/inventory/views/spell_root_panel.hpp"

#include "match/spells/inventory/views/inventory_look.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

// Lays out the inventory overlay and forwards calls to the list and cast panels inside it. Create
// adds the children from back to front, dim background, window, then panels, and leaves the
// overlay hidden. Initialize fills the list, and SetInfo refreshes it from the match status.
// ShowAnimation and HideAnimation share _fade, and each kills the fade before it. The tutorial
// calls narrow what can be tapped, here and in the list.
SpellRootPanel& SpellRootPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch(0, Look::ActionBandHeight, 0, 0);
  auto& group = node.AddComponent<ui::CanvasGroup>();
  group.SetIgnoreTapsWhenTransparent(true);

  ui::Node& backgroundNode = node.AddChild("BackGroundButton");
  backgroundNode.Stretch();
  auto& background = backgroundNode.AddComponent<ui::Image>(ui::Color::FromRgba(0x0000008C));
  auto& backgroundButton = backgroundNode.AddComponent<ui::Button>();
  backgroundButton.SetTargetGraphic(&background);
  backgroundButton.SetTinting(false);

  ui::Node& window = node.AddChild("Window");
  // Half of the width left over from 1080 goes to each side, which centres the window. A
  // WindowWidth of 1000, for example, would leave 40 on the left and 40 on the right.
  window.Stretch((1080 - Look::WindowWidth) / 2, Look::WindowBottom, (1080 - Look::WindowWidth) / 2, Look::WindowTop);
  auto& windowImage = window.AddComponent<ui::Image>(ui::Color::FromRgba(0x1B2124F2));
  windowImage.SetCornerRadii({36, 36, 36, 36});
  windowImage.SetOutline(6, ui::Color::FromRgba(0x772BD8FF));
  ui::Node& titleBox = window.AddChild("TitleBox");
  titleBox.SetAnchors({0, 1}, {1, 1});
  titleBox.SetPivot({0.5f, 1});
  // The box starts 8 below the window's top and is TitleHeight - 8 high, so it ends at
  // TitleHeight, exactly where ListArea begins. With stretched anchors, -60 leaves 30 free on each
  // side.
  titleBox.SetSizeDelta({-60, Look::TitleHeight - 8});
  titleBox.SetAnchoredPosition({0, -8});
  auto& title = Look::AddText(titleBox, "TitleText", Look::TitleFont, ui::Text::HAlign::Center);
  title.SetBold(true);
  title.SetText("Spells");
  title.SetColor(Scripts::Common::OrvaneColor::LevelUpYellow);
  ui::Node& listArea = window.AddChild("ListArea");
  listArea.Stretch(10, 14, 10, Look::TitleHeight);
  auto& list = SpellListPanel::Create(listArea, "SpellListPanel");

  // The cast and level-up panels lie over the window's middle.
  ui::Node& panels = node.AddChild("Panels");
  panels.Stretch(0, 0, 0, 0);
  auto& cast = SpellCastPanel::Create(panels, "SpellCastPanel");
  auto& levelUp = LevelUpPanel::Create(panels, "LevelUpPanel");

  auto& root = node.AddComponent<SpellRootPanel>();
  root.SpellListPanel = list;
  root.BackGroundButton = backgroundButton;
  root.SpellCastPanel = cast;
  root.LevelUpPanel = levelUp;
  root.CanvasGroup = group;
  group.SetAlpha(0);
  node.SetActive(false);
  return root;
}

// Without a canvas group the result is 0, the same value as for a hidden panel.
float SpellRootPanel::Alpha() const {
  ui::CanvasGroup* group = CanvasGroup.Get();
  return group ? group->GetAlpha() : 0;
}

void SpellRootPanel::Initialize(const LevelViewEntityMap& levelViewEntityMap) {
  if (auto* list = SpellListPanel.Get()) list->Initialize(levelViewEntityMap);
}

// The old fade must be killed first: a HideAnimation still running would end by deactivating the
// node that has just been shown. Activation is a step of the sequence, so the node appears when
// the sequence plays, not when this method is called.
tween::Sequence SpellRootPanel::ShowAnimation() {
  _fade.Kill();
  tween::Sequence s;
  s.AppendCallback([this] {
    GetNode().SetActive(true);
    if (auto* list = SpellListPanel.Get(); list && list->ScrollRect) {
      // Stops leftover scrolling first, which could otherwise carry the list away from the
      // position set next.
      list->ScrollRect->StopMovement();
      list->ScrollRect->SetVerticalNormalizedPosition(0);
    }
  });
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 1, _fadeDuration));
  // The callback captures this, so the sequence is linked to the panel and must not outlive it.
  s.SetLink(*this);
  _fade = s;
  return s;
}

tween::Sequence SpellRootPanel::HideAnimation() {
  _fade.Kill();
  tween::Sequence s;
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 0, _fadeDuration));
  // Deactivation comes after the fade, or the panel would vanish at once. Without a canvas group
  // there is no fade and this is the only step.
  s.AppendCallback([this] { GetNode().SetActive(false); });
  s.SetLink(*this);
  _fade = s;
  return s;
}

tween::Sequence SpellRootPanel::SetInfo(const Entities::MatchStatusEntity& matchStatus,
                                        const std::optional<std::vector<Entities::SpellEntity>>& usedSpells) {
  auto* list = SpellListPanel.Get();
  // ControlCells takes the same two arguments in the opposite order. Without a list the caller
  // still receives a sequence, an empty one.
  return list ? list->ControlCells(usedSpells, matchStatus) : tween::Sequence();
}

void SpellRootPanel::ActivateSpell(const std::string& spellId) {
  // The list disables only its own cells and level-up buttons. The background lies outside it and
  // has to be switched off here.
  if (auto* button = BackGroundButton.Get()) button->SetInteractable(false);
  if (auto* list = SpellListPanel.Get()) list->ActivateSpell(spellId);
}

void SpellRootPanel::ActivateLevelUp(int32_t level) {
  if (auto* button = BackGroundButton.Get()) button->SetInteractable(false);
  if (auto* list = SpellListPanel.Get()) list->ActivateLevelUp(level);
}

void SpellRootPanel::DisableCancelButton() {
  if (auto* cast = SpellCastPanel.Get(); cast && cast->CancelButton) cast->CancelButton->SetInteractable(false);
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
