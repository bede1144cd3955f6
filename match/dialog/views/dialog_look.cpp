// The dialog panels' shared look.
#include "match/dialog/views/dialog_look.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

// Small builders that give the dialog panels their common settings: each sets up a node, adds one
// component and returns that component, from which the caller reaches the node through GetNode().
ui::CanvasGroup& MakeLayer(ui::Node& node, float alpha) {
  node.Stretch();
  auto& group = node.AddComponent<ui::CanvasGroup>();
  group.SetAlpha(alpha);
  group.SetIgnoreTapsWhenTransparent(true);
  return group;
}

ui::Text& MakeText(ui::Node& parent, const std::string& name, ui::Vec2 position, ui::Vec2 size, float fontSize,
                   tween::Color color, bool bold, float minSize) {
  ui::Node& node = parent.AddChild(name);
  node.Place(position, size);
  // Starts empty for the caller to fill; fontSize is the upper limit, since auto-sizing goes down
  // from it to minSize.
  auto& text = node.AddComponent<ui::Text>("", fontSize);
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetColor(color);
  text.SetBold(bold);
  text.SetAutoSize(true, minSize);
  // Labels lie on top of buttons and boxes and must not take their taps.
  text.SetRaycastTarget(false);
  return text;
}

ui::Image& MakeBox(ui::Node& parent, const std::string& name, ui::Vec2 position, ui::Vec2 size, tween::Color color,
                   float radius) {
  ui::Node& node = parent.AddChild(name);
  node.Place(position, size);
  auto& image = node.AddComponent<ui::Image>(color);
  image.SetCornerRadii({radius, radius, radius, radius});
  return image;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
