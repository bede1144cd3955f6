// The level-up panel.
#include "match/spells/inventory/views/level_up_panel.hpp"

#include "match/spells/inventory/views/inventory_look.hpp"
#include "match/spells/inventory/views/panel_frame.hpp"
#include "shell/localization/localization.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {
namespace {
// Builds the level-up panel on the shared frame and fades it in and out. Create lays out the texts
// and hands the panel its references. Show and Hide return tween sequences, so texts and
// visibility change when those run, not at the call. Show fills the texts and activates the node
// before the fade, while Hide fades first and deactivates last. Both keep _shown in step, which
// Start reads so that it does not hide a panel already opened.
ui::Node& TopBox(ui::Node& parent, const char* name, float top, ui::Vec2 size) {
  ui::Node& box = parent.AddChild(name);
  box.SetAnchors({0.5f, 1}, {0.5f, 1});
  box.SetPivot({0.5f, 1});
  box.Place({0, -top}, size);
  return box;
}
}  // namespace

// Boxes are measured down from the card's top edge: title 60 to 150, effect 200 to 460, mana row
// 520 to 600.
LevelUpPanel& LevelUpPanel::Create(ui::Node& parent, const std::string& name) {
  Look::PanelFrame frame =
      Look::MakePanelFrame(parent, name, "Level Up", Scripts::Common::ButtonPanel::ColorTypes::Purple);
  ui::Node& node = *frame.Node;

  auto& title = Look::AddText(TopBox(node, "TitleBox", 60, {820, 90}), "TitleText", 60, ui::Text::HAlign::Center);
  title.SetBold(true);
  title.SetWrap(false);
  title.SetAutoSize(true, 30);
  title.SetColor(Scripts::Common::OrvaneColor::LevelUpYellow);
  auto& effect = Look::AddText(TopBox(node, "EffectBox", 200, {800, 260}), "LevelUpEffectText", 40,
                               ui::Text::HAlign::Center);
  effect.SetAutoSize(true, 24);
  effect.SetLineSpacing(1.3f);

  ui::Node& manaRow = TopBox(node, "ManaRow", 520, {600, 80});
  ui::Node& gem = manaRow.AddChild("ManaIcon");
  gem.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  gem.Place({-110, 0}, {64, 64});
  gem.AddComponent<ui::Image>().SetSpritePath(Look::ManaSprite);
  ui::Node& costBox = manaRow.AddChild("CostBox");
  costBox.SetAnchors({0.5f, 0}, {0.5f, 1});
  costBox.SetPivot({0, 0.5f});
  // With a left pivot the box runs from 70 left of the row's middle to 50 right of it (-70 + 120),
  // exactly where the current mana box starts. Height 0 adds nothing to the full row height given
  // by the anchors.
  costBox.SetSizeDelta({120, 0});
  costBox.SetAnchoredPosition({-70, 0});
  auto& cost = Look::AddText(costBox, "LevelUpManaText", 56);
  cost.SetBold(true);
  cost.SetWrap(false);
  cost.SetAutoSize(true, 28);
  ui::Node& currentBox = manaRow.AddChild("CurrentBox");
  currentBox.SetAnchors({0.5f, 0}, {0.5f, 1});
  currentBox.SetPivot({0, 0.5f});
  currentBox.SetSizeDelta({160, 0});
  currentBox.SetAnchoredPosition({50, 0});
  auto& current = Look::AddText(currentBox, "CurrentManaText", 42);
  current.SetColor(ui::Color::FromRgba(0xB8C4C9FF));
  current.SetWrap(false);
  current.SetAutoSize(true, 24);

  auto& panel = node.AddComponent<LevelUpPanel>();
  panel.TitleText = title;
  panel.LevelUpEffectText = effect;
  panel.LevelUpManaText = cost;
  panel.CurrentManaText = current;
  // MakePanelFrame sets all four pointers on its single path, so they are dereferenced without a
  // check.
  panel.CanvasGroup = *frame.Group;
  panel.LevelUpButton = *frame.Confirm;
  panel.CancelButton = *frame.Cancel;
  return panel;
}

tween::Sequence LevelUpPanel::Show(SpellInventoryGroupPanel* groupPanel, int32_t currentLevel, int32_t currentMana,
                                   int32_t levelUpMana, int32_t nextStartBonusMana) {
  // Set at the call, before the sequence runs; the texts wait for the callback.
  GroupPanel = groupPanel;
  tween::Sequence s;
  // The numbers are captured by value, so the panel shows those of the call even if the sequence
  // plays later.
  s.AppendCallback([this, currentLevel, currentMana, levelUpMana, nextStartBonusMana] {
    using Scripts::Common::Localization;
    if (auto* text = TitleText.Get()) {
      // Level 2 gives "Level Up 2 > 3".
      text->SetText("Level Up " + std::to_string(currentLevel) + " > " + std::to_string(currentLevel + 1));
    }
    if (auto* text = LevelUpEffectText.Get()) {
      text->SetText(Localization::GetWithNumber("matchLevelupBenefit1", nextStartBonusMana) + "\r\n" +
                    Localization::GetWithNumber("matchLevelupBenefit2", currentLevel + 1));
    }
    if (auto* text = LevelUpManaText.Get()) text->SetText(std::to_string(levelUpMana));
    // A cost of 20 with 35 mana reads "20" and "/35". The amounts are not compared here;
    // SetCurrentLevel of the group panel does that for its own button.
    if (auto* text = CurrentManaText.Get()) text->SetText("/" + std::to_string(currentMana));
    // Must be true by the time Start runs, or Start would hide the panel again.
    _shown = true;
    GetNode().SetActive(true);
  });
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 1, _fadeDuration));
  s.SetLink(*this);
  return s;
}

void LevelUpPanel::Start() {
  if (_shown) return;
  if (ui::CanvasGroup* group = CanvasGroup.Get()) group->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence LevelUpPanel::Hide() {
  tween::Sequence s;
  if (ui::CanvasGroup* group = CanvasGroup.Get()) s.Append(tween::DOFade(*group, 0, _fadeDuration));
  // Runs after the fade, since deactivating earlier would cut the fade-out from view.
  s.AppendCallback([this] {
    _shown = false;
    GetNode().SetActive(false);
  });
  s.SetLink(*this);
  return s;
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
