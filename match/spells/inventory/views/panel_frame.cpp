// The frame of the cast and level-up panels.
#include "match/spells/inventory/views/panel_frame.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look {

// Builds the card, its fading group and the two bottom buttons, and returns plain pointers to
// them. The nodes hang in the tree under parent; the frame owns nothing and is only used to pass
// the parts to the calling panel, which adds its own content and component to Node.
PanelFrame MakePanelFrame(ui::Node& parent, const std::string& name, const std::string& confirmTitle,
                          Scripts::Common::ButtonPanel::ColorTypes confirmColor) {
  using Scripts::Common::ButtonPanel;
  PanelFrame frame;
  ui::Node& node = parent.AddChild(name);
  node.Place({0, 0}, {PanelWidth, PanelHeight});
  auto& card = node.AddComponent<ui::Image>(Scripts::Common::OrvaneColor::SpellBlack);
  card.SetCornerRadii({36, 36, 36, 36});
  card.SetOutline(6, ui::Color::FromRgba(0xFFFFFF40));
  auto& group = node.AddComponent<ui::CanvasGroup>();
  group.SetAlpha(0);
  // Goes with the alpha of 0: the card is already in the tree before the panel hides it, and must
  // not catch taps unseen.
  group.SetIgnoreTapsWhenTransparent(true);

  auto& confirm = ButtonPanel::Create(node, "ConfirmButton", {380, 120}, confirmColor, confirmTitle);
  confirm.GetNode().SetAnchors({0.5f, 0}, {0.5f, 0});
  confirm.GetNode().SetAnchoredPosition({210, 100});
  auto& cancel = ButtonPanel::Create(node, "CancelButton", {380, 120}, ButtonPanel::ColorTypes::Gray, "Cancel");
  cancel.GetNode().SetAnchors({0.5f, 0}, {0.5f, 0});
  // Offsets of 210 either side put the buttons 420 apart; at 380 wide that leaves a gap of 40.
  cancel.GetNode().SetAnchoredPosition({-210, 100});

  frame.Node = &node;
  frame.Group = &group;
  frame.Confirm = &confirm;
  frame.Cancel = &cancel;
  return frame;
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look
