// The home header's look and its texts.
#include "home/views/header_view.hpp"

#include "platform/ui/image.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Home::Views {


// Assembles the header as a tree of nodes under the given parent and later fills in its texts.
// Create() hangs the name and edit button from the left edge and the coin and gold from the right,
// so the two groups keep their margins at different parent widths. It stores the parts that change
// or react in the component's refs, which SetUser() then writes through.
HeaderView& HeaderView::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.SetPivot({0.5f, 1});
  node.SetAnchors({0, 1}, {1, 1});
  node.SetSizeDelta({0, Height});
  node.SetAnchoredPosition({0, 0});
  node.AddComponent<ui::Image>(tween::Color{0.06f, 0.08f, 0.22f, 0.88f});
  auto& header = node.AddComponent<HeaderView>();

  ui::Node& nameNode = node.AddChild("NameText");
  nameNode.SetPivot({0, 0.5f});
  nameNode.SetAnchors({0, 0}, {0, 1});
  // The height is relative to the vertically stretched anchors: 200 - 40 leaves 160.
  nameNode.SetSizeDelta({560, -40});
  nameNode.SetAnchoredPosition({48, 0});
  auto& nameText = nameNode.AddComponent<ui::Text>("", 52);
  nameText.SetBold(true);
  nameText.SetColor(tween::Color{1, 1, 1, 1});
  nameText.SetAlignment(ui::Text::HAlign::Left, ui::Text::VAlign::Middle);
  // With wrapping off and auto size on, a long name shrinks to fit its line.
  nameText.SetWrap(false);
  nameText.SetAutoSize(true, 24);
  header.NameText = nameText;

  ui::Node& editNode = node.AddChild("EditNameButton");
  editNode.SetAnchors({0, 0.5f}, {0, 0.5f});
  editNode.Place({660, 0}, {96, 96});
  auto& editImage = editNode.AddComponent<ui::Image>(tween::Color{1, 1, 1, 0.9f});
  editImage.SetSpritePath("Sprites/Common/Icons/edit");
  editImage.SetPreserveAspect(true);
  header.EditNameButton = editNode.AddComponent<ui::Button>();

  ui::Node& coinNode = node.AddChild("Coin");
  coinNode.SetAnchors({1, 0.5f}, {1, 0.5f});
  coinNode.Place({-300, 0}, {84, 84});
  auto& coin = coinNode.AddComponent<ui::Image>();
  coin.SetSpritePath("Sprites/Common/Icons/coin");
  coin.SetPreserveAspect(true);

  ui::Node& goldNode = node.AddChild("GoldText");
  goldNode.SetPivot({1, 0.5f});
  goldNode.SetAnchors({1, 0}, {1, 1});
  goldNode.SetSizeDelta({220, -40});
  goldNode.SetAnchoredPosition({-48, 0});
  // Shows "0" until SetUser() supplies the amount.
  auto& gold = goldNode.AddComponent<ui::Text>("0", 52);
  gold.SetBold(true);
  gold.SetColor(Scripts::Common::OrvaneColor::HealthBetYellow);
  gold.SetAlignment(ui::Text::HAlign::Right, ui::Text::VAlign::Middle);
  gold.SetWrap(false);
  gold.SetAutoSize(true, 24);
  header.GoldText = gold;
  return header;
}

void HeaderView::SetUser(const User::UserEntity& user) {
  // Needs GoldText and NameText to be set, as Create() does. The texts are not bound to the user,
  // so a later change shows only after another call.
  GoldText->SetText(std::to_string(user.Gold));
  NameText->SetText(user.Name);
}

}  // namespace Orvane::Scripts::Home::Views
