// The dialogs' mana-gain badge.
#include "match/dialog/views/gain_mana_badge.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::OrvaneColor;

GainManaPanel& GainManaPanel::Create(ui::Node& parent, const std::string& name, ui::Vec2 position) {
  ui::Node& node = parent.AddChild(name);
  node.Place(position, {320, 150});
  auto& group = node.AddComponent<ui::CanvasGroup>();
  auto& back = node.AddComponent<ui::Image>(OrvaneColor::SpellBlack);
  back.SetCornerRadii({28, 28, 28, 28});
  back.SetOutline(4, OrvaneColor::LevelUpYellow);
  back.SetRaycastTarget(false);
  ui::Text& bonus = MakeText(node, "BonusText", {0, 38}, {290, 56}, 36, OrvaneColor::LevelUpYellow, true);
  ui::Text& mana = MakeText(node, "ManaText", {0, -30}, {290, 72}, 60, tween::Color{1, 1, 1, 1}, true);
  auto& panel = node.AddComponent<GainManaPanel>();
  panel.BonusText = bonus;
  panel.ManaText = mana;
  panel.CanvasGroup = group;
  return panel;
}

void GainManaPanel::SetMana(const std::string& bonusManaText, int mana) {
  if (ui::Text* t = BonusText.Get()) t->SetText(bonusManaText);
  if (ui::Text* t = ManaText.Get()) t->SetText("+" + std::to_string(mana));
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
