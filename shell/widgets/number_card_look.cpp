// The shown-only number card: its parts, its two looks and its face switch.
#include "shell/widgets/number_card_look.hpp"

#include "shell/widgets/orvane_color.hpp"
#include "shell/widgets/widget_sprites.hpp"

namespace Orvane::Scripts::Common {
namespace {

// Builds a display card and switches its number, colours and visible face. Create assembles the
// node tree and stores references to the parts; the setters work through those references and skip
// a part that is missing. LateUpdate chooses the face from the way the node is turned, so code
// that spins the card has nothing to call here. Pictures and texts ignore raycasts.
ui::Image& AddSprite(ui::Node& node, const char* path) {
  auto& image = node.AddComponent<ui::Image>();
  image.SetSpritePath(path);
  image.SetRaycastTarget(false);
  return image;
}

}  // namespace

NumberCardLook& NumberCardLook::Create(ui::Node& parent, const std::string& name, ui::Vec2 size) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);
  // Measures are written for a card 240 wide. At a width of 120 unit is 0.5, so the circles are 32
  // across and the centre text starts from size 75.
  const float unit = size.x / 240.0f;

  ui::Node& front = node.AddChild("CardFront");
  front.Stretch();
  AddSprite(front, WidgetSprites::CardFront);

  ui::Node& stroke = front.AddChild("Stroke");
  stroke.Stretch();
  auto& strokeImage = AddSprite(stroke, WidgetSprites::CardStrokeBase);

  const ui::Vec2 circleSize{64 * unit, 64 * unit};
  ui::Node& leftTop = front.AddChild("LeftTopCircle");
  leftTop.SetAnchors({0, 1}, {0, 1});
  // The offset counts from the anchored corner with y pointing up, so the negative y leads down
  // into the card. The opposite circle mirrors both signs.
  leftTop.Place({44 * unit, -44 * unit}, circleSize);
  auto& leftTopImage = AddSprite(leftTop, WidgetSprites::CardCircle);

  ui::Node& rightBottom = front.AddChild("RightBottomCircle");
  rightBottom.SetAnchors({1, 0}, {1, 0});
  rightBottom.Place({-44 * unit, 44 * unit}, circleSize);
  auto& rightBottomImage = AddSprite(rightBottom, WidgetSprites::CardCircle);

  // The texts start empty and are filled by SetNumber. Neither look sets their colour, so it stays
  // the same when the look changes.
  auto cornerText = [&](ui::Node& circle) -> ui::Text& {
    ui::Node& t = circle.AddChild("Number");
    t.Stretch();
    auto& text = t.AddComponent<ui::Text>("", 34 * unit);
    text.SetBold(true);
    text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
    text.SetWrap(false);
    text.SetRaycastTarget(false);
    return text;
  };
  ui::Text& leftTopText = cornerText(leftTop);
  ui::Text& rightBottomText = cornerText(rightBottom);

  ui::Node& center = front.AddChild("CenterNumber");
  center.Stretch(8 * unit, 40 * unit, 8 * unit, 40 * unit);
  auto& centerText = center.AddComponent<ui::Text>("", 150 * unit);
  // Two digits at full size are wider than the face: they shrink to fit.
  centerText.SetAutoSize(true, 60 * unit);
  centerText.SetBold(true);
  centerText.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  centerText.SetWrap(false);
  centerText.SetRaycastTarget(false);

  // The back is a sibling of the front, not its child, so hiding the front with its frame, circles
  // and numbers leaves the back free to show.
  ui::Node& back = node.AddChild("CardBack");
  back.Stretch();
  AddSprite(back, WidgetSprites::CardBack);
  back.SetActive(false);

  auto& look = node.AddComponent<NumberCardLook>();
  look.CardFront = front;
  look.CardBack = back;
  look.StrokeImage = strokeImage;
  look.LeftTopCircleImage = leftTopImage;
  look.RightBottomCircleImage = rightBottomImage;
  look.CenterNumberText = centerText;
  // The centre text is listed here for its number and also kept in CenterNumberText, because the
  // looks recolour it alone.
  look.NumberTexts = {ui::Ref<ui::Text>(centerText), ui::Ref<ui::Text>(leftTopText), ui::Ref<ui::Text>(rightBottomText)};
  // Must follow the assignments above: the look is applied through these references.
  look.SetBaseColor();
  return look;
}

void NumberCardLook::SetNumber(int number) {
  _number = number;
  const std::string text = std::to_string(number);
  for (const auto& t : NumberTexts) {
    if (ui::Text* p = t.Get()) p->SetText(text);
  }
}

void NumberCardLook::SetBaseColor() {
  _rainbow = false;
  if (ui::Image* i = StrokeImage.Get()) i->SetSpritePath(WidgetSprites::CardStrokeBase);
  if (ui::Image* i = LeftTopCircleImage.Get()) i->SetColor(OrvaneColor::CardBaseBlue);
  if (ui::Image* i = RightBottomCircleImage.Get()) i->SetColor(OrvaneColor::CardBaseBlue);
  if (ui::Text* t = CenterNumberText.Get()) {
    t->SetColor(OrvaneColor::CardDarkBlue);
    t->SetGradientEnabled(false);
  }
}

void NumberCardLook::SetRainbowColor() {
  _rainbow = true;
  if (ui::Image* i = StrokeImage.Get()) i->SetSpritePath(WidgetSprites::CardStrokeRainbow);
  if (ui::Image* i = LeftTopCircleImage.Get()) i->SetColor(OrvaneColor::CardRainbowLeftTop);
  if (ui::Image* i = RightBottomCircleImage.Get()) i->SetColor(OrvaneColor::CardRainbowRightBottom);
  if (ui::Text* t = CenterNumberText.Get()) {
    // The base look leaves the text dark blue, so the colour is reset as well as the gradient
    // switched on.
    t->SetColor(tween::Color{1, 1, 1, 1});
    t->SetGradient(OrvaneColor::RainbowGradient());
    t->SetGradientEnabled(true);
  }
}

void NumberCardLook::LateUpdate(double) {
  const bool back = GetNode().IsShowingBack();
  ui::Node* front = CardFront.Get();
  ui::Node* backNode = CardBack.Get();
  // SetActive is called just on a change. When the card turns away, back is true: an active front
  // is hidden here and the inactive back is shown below.
  if (front && front->IsActiveSelf() == back) front->SetActive(!back);
  if (backNode && backNode->IsActiveSelf() != back) backNode->SetActive(back);
}

}  // namespace Orvane::Scripts::Common
