// The dialogs' mana-gain badge.
#include "match/dialog/views/gain_mana_badge.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::OrvaneColor;

// Builds one node that carries the fade group, the outlined box and both texts, and hands these
// parts to a GainManaPanel on that same node, so that a caller can fill, fade, move or copy the
// whole badge through the returned reference.
GainManaPanel& BuildGainManaBadge(ui::Node& parent, const std::string& name, ui::Vec2 position) {
  ui::Node& node = parent.AddChild(name);
  node.Place(position, {320, 150});
  auto& group = node.AddComponent<ui::CanvasGroup>();
  // The badge is for display only: its group and its box both stay out of raycasts, so a tap on it
  // goes to what lies behind.
  group.SetBlocksRaycasts(false);
  auto& back = node.AddComponent<ui::Image>(OrvaneColor::SpellBlack);
  back.SetCornerRadii({28, 28, 28, 28});
  back.SetOutline(4, OrvaneColor::LevelUpYellow);
  back.SetRaycastTarget(false);
  ui::Text& bonus = MakeText(node, "BonusText", {0, 38}, {290, 56}, 36, OrvaneColor::LevelUpYellow, true);
  ui::Node& manaNode = node.AddChild("ManaPanel");
  manaNode.Place({0, -30}, {290, 72});
  auto& mana = manaNode.AddComponent<Players::Views::ManaPanel>();
  mana.ManaText = MakeText(manaNode, "ManaText", {0, 0}, {290, 72}, 60, tween::Color{1, 1, 1, 1}, true);
  auto& panel = node.AddComponent<GainManaPanel>();
  panel.BonusText = bonus;
  panel.ManaPanel = mana;
  panel.CanvasGroup = group;
  return panel;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
