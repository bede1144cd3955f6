// The number card: parts, schemes, glow, badge and face switch.
#include "match/numbercard/views/number_card_view.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {
namespace {

using Orvane::Scripts::Common::OrvaneColor;

// Joins the folder and a bare picture name: "front" becomes "Sprites/Match/Numbers/Cards/front".
std::string Path(const char* name) { return std::string(NumberCardView::_imgFilePath) + name; }

// Pictures ignore the pointer unless raycast is passed as true, so layers drawn over one another
// do not catch clicks meant for the back button.
ui::Image& AddPicture(ui::Node& node, const std::string& path, bool raycast = false) {
  auto& image = node.AddComponent<ui::Image>();
  image.SetSpritePath(path);
  image.SetRaycastTarget(raycast);
  return image;
}

// The text starts empty; SetNumber writes the digits once the view holds a reference to it.
ui::Text& AddNumberText(ui::Node& node, float size) {
  auto& text = node.AddComponent<ui::Text>("", size);
  text.SetBold(true);
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetWrap(false);
  text.SetRaycastTarget(false);
  return text;
}

}  // namespace

// Compares the wanted face with the real active state of both nodes, not with the previous
// showingBack. A face that other code switched is therefore put right on the next frame, and
// SetActive is called just where something differs.
void CardRotation::Refresh() {
  const bool back = GetNode().IsShowingBack();
  if (back != showingBack) showingBack = back;
  if (ui::Node* f = CardFront.Get(); f && f->IsActiveSelf() == showingBack) f->SetActive(!showingBack);
  if (ui::Node* b = CardBack.Get(); b && b->IsActiveSelf() != showingBack) b->SetActive(showingBack);
}

// Builds the node tree first, then the components that refer to it, and returns the node still
// inactive. Callers copy it and activate the copy. A new part needs its reference set on the view
// below, and in the copy constructor as well.
ui::Node& NumberCardView::BuildTemplate(ui::Node& parent, const std::string& name, ui::Vec2 size) {
  ui::Node& node = parent.AddChild(name);
  node.SetActive(false);
  node.SetSize(size);
  // Measures below are multiplied by this factor, which depends on the width alone. At the default
  // width of 150 it is 0.625, so a 64-unit circle is 40 wide and its 34-unit digits are 21.25
  // high.
  const float unit = size.x / 240.0f;
  auto& group = node.AddComponent<ui::CanvasGroup>();

  ui::Node& body = node.AddChild("CardBodyPanel");
  body.Stretch();

  ui::Node& front = body.AddChild("CardFront");
  front.Stretch();
  AddPicture(front, Path("front"));
  ui::Node& stroke = front.AddChild("Stroke");
  stroke.Stretch();
  auto& strokeImage = AddPicture(stroke, Path("stroke-base"));
  const ui::Vec2 circleSize{64 * unit, 64 * unit};
  ui::Node& leftTop = front.AddChild("LeftTopCircle");
  leftTop.SetAnchors({0, 1}, {0, 1});
  // Placed from the corner the anchors name: at the default size 27.5 to the right and 27.5 down.
  // The other circle mirrors this from the bottom right with the signs swapped.
  leftTop.Place({44 * unit, -44 * unit}, circleSize);
  auto& leftTopImage = AddPicture(leftTop, Path("circle"));
  ui::Node& rightBottom = front.AddChild("RightBottomCircle");
  rightBottom.SetAnchors({1, 0}, {1, 0});
  rightBottom.Place({-44 * unit, 44 * unit}, circleSize);
  auto& rightBottomImage = AddPicture(rightBottom, Path("circle"));
  ui::Node& leftTopNumber = leftTop.AddChild("Number");
  leftTopNumber.Stretch();
  auto& leftTopText = AddNumberText(leftTopNumber, 34 * unit);
  ui::Node& rightBottomNumber = rightBottom.AddChild("Number");
  rightBottomNumber.Stretch();
  auto& rightBottomText = AddNumberText(rightBottomNumber, 34 * unit);
  ui::Node& center = front.AddChild("CenterNumber");
  center.Stretch(8 * unit, 40 * unit, 8 * unit, 40 * unit);
  auto& centerText = AddNumberText(center, 135 * unit);
  centerText.SetAutoSize(true, 60 * unit);

  ui::Node& back = body.AddChild("CardBack");
  back.Stretch();
  // Matches the initial showingBack of false; CardRotation then corrects both faces by the card's
  // real rotation when it awakes.
  back.SetActive(false);
  ui::Node& backButtonNode = back.AddChild("BackButton");
  backButtonNode.Stretch();
  // The one picture built here that receives the pointer; without it the button on the same node
  // would have nothing to be hit on.
  AddPicture(backButtonNode, Path("back"), true);
  auto& backButton = backButtonNode.AddComponent<ui::Button>();
  // The back number sits on a darker, slightly see-through plate over the back's emblem, and is
  // drawn turned, so it reads right while the card is face down.
  ui::Node& plate = back.AddChild("BackNumberPlate");
  plate.Place({0, 0}, {176 * unit, 132 * unit});
  tween::Color plateColor = OrvaneColor::CardDarkBlue;
  plateColor.a = 0.88f;
  auto& plateImage = plate.AddComponent<ui::Image>(plateColor);
  plateImage.SetCornerRadii({30 * unit, 30 * unit, 30 * unit, 30 * unit});
  plateImage.SetOutline(3 * unit, tween::Color{1, 1, 1, 0.55f});
  plateImage.SetRaycastTarget(false);
  ui::Node& backNumber = back.AddChild("BackNumber");
  backNumber.Place({0, 0}, {156 * unit, 116 * unit});
  backNumber.SetLocalEulerAngles({0, 180, 0});
  auto& backText = AddNumberText(backNumber, 100 * unit);
  backText.SetAutoSize(true, 60 * unit);
  backText.SetColor(tween::Color{1, 1, 1, 1});

  ui::Node& glow = node.AddChild("Glow");
  // Negative margins push the glow past the card's edges, by 18.75 on each side at the default
  // size.
  glow.Stretch(-30 * unit, -30 * unit, -30 * unit, -30 * unit);
  auto& glowImage = AddPicture(glow, Path("glow"));
  glowImage.SetAlpha(0);

  ui::Node& badge = node.AddChild("GainManaPanel");
  badge.SetAnchors({0.5f, 1}, {0.5f, 1});
  // Hangs from the middle of the top edge, 25 above it at the default size. It is 187.5 wide
  // there, so it reaches beyond the 150 of the card.
  badge.Place({0, 40 * unit}, {300 * unit, 70 * unit});
  auto& badgeGroup = badge.AddComponent<ui::CanvasGroup>();
  auto& badgeImage = badge.AddComponent<ui::Image>(tween::Color(OrvaneColor::ButtonPurple));
  badgeImage.SetCornerRadii({35 * unit, 35 * unit, 35 * unit, 35 * unit});
  badgeImage.SetRaycastTarget(false);
  ui::Node& badgeLabel = badge.AddChild("Label");
  badgeLabel.Stretch(12 * unit, 4 * unit, 12 * unit, 4 * unit);
  auto& badgeText = badgeLabel.AddComponent<ui::Text>("", 40 * unit);
  badgeText.SetBold(true);
  badgeText.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  badgeText.SetWrap(false);
  badgeText.SetAutoSize(true, 16 * unit);
  badgeText.SetRaycastTarget(false);

  auto& rotation = node.AddComponent<CardRotation>();
  rotation.CardFront = front;
  rotation.CardBack = back;

  auto& view = node.AddComponent<NumberCardView>();
  view.CanvasGroup = group;
  view.CenterNumberText = centerText;
  // The centre text is listed here as well as in CenterNumberText: the list serves SetNumber, the
  // single reference serves the colour schemes. The back number stays out of the list and is
  // written separately.
  view.NumberTexts = {ui::Ref<ui::Text>(centerText), ui::Ref<ui::Text>(leftTopText),
                      ui::Ref<ui::Text>(rightBottomText)};
  view.BackNumberText = backText;
  view.BackNumberPlate = plateImage;
  view.StrokeImage = strokeImage;
  view.LeftTopCircleImage = leftTopImage;
  view.RightBottomCircleImage = rightBottomImage;
  view.GlowImage = glowImage;
  view.BackButton = backButton;
  view.GainManaPanel = badge;
  view.GainManaCanvasGroup = badgeGroup;
  view.GainManaText = badgeText;
  // Must come after the references are set, because the scheme skips parts whose reference is
  // still empty.
  view.SetBaseColor();
  return node;
}

// Leaves out _glowing, _glowAnimation and _glowBuilt, so they take their defaults and Awake builds
// a fresh glow for the copy. Sharing the source's sequence would fade the wrong card's image. A
// new field that a copy should keep has to be added to this list by hand.
NumberCardView::NumberCardView(const NumberCardView& other)
    : ui::Component(other),
      CanvasGroup(other.CanvasGroup),
      CenterNumberText(other.CenterNumberText),
      NumberTexts(other.NumberTexts),
      BackNumberText(other.BackNumberText),
      BackNumberPlate(other.BackNumberPlate),
      StrokeImage(other.StrokeImage),
      LeftTopCircleImage(other.LeftTopCircleImage),
      RightBottomCircleImage(other.RightBottomCircleImage),
      GlowImage(other.GlowImage),
      BackButton(other.BackButton),
      GainManaPanel(other.GainManaPanel),
      GainManaCanvasGroup(other.GainManaCanvasGroup),
      GainManaText(other.GainManaText),
      _number(other._number),
      _rainbow(other._rainbow) {}

// Puts the optional parts into their hidden state, whatever the template looked like: back number,
// glow and badge. Callers that want one of them shown must do so after the card has awoken.
void NumberCardView::Awake() {
  ShowBackNumber(false);
  if (ui::Image* g = GlowImage.Get()) {
    g->GetNode().SetActive(false);
    g->SetAlpha(0);
  }
  if (ui::Node* badge = GainManaPanel.Get()) badge->SetActive(false);
  if (ui::CanvasGroup* group = GainManaCanvasGroup.Get()) group->SetAlpha(0);
  // Guards against a second glow sequence should Awake run again on the same card.
  if (!_glowBuilt) {
    _glowBuilt = true;
    if (ui::Image* g = GlowImage.Get()) {
      _glowAnimation = tween::Sequence();
      // One second in and one second out, repeated without end. Nothing is started here;
      // StartGlowing and StopGlowing play and pause it.
      _glowAnimation.Append(tween::DOFade(*g, 1, 1)).Append(tween::DOFade(*g, 0, 1)).SetLoops(-1);
    }
  }
}

// The stored number is what deck and hand look-ups compare, so changing a text directly would
// leave the card findable under its old number.
void NumberCardView::SetNumber(int number) {
  _number = number;
  const std::string text = std::to_string(number);
  for (const auto& t : NumberTexts) {
    if (ui::Text* p = t.Get()) p->SetText(text);
  }
  if (ui::Text* b = BackNumberText.Get()) b->SetText(text);
}

void NumberCardView::ShowBackNumber(bool shown) {
  if (ui::Text* t = BackNumberText.Get()) t->GetNode().SetActive(shown);
  if (ui::Image* p = BackNumberPlate.Get()) p->GetNode().SetActive(shown);
}

// Needs an awake card: before Awake the sequence is empty and Awake hides the glow node again.
void NumberCardView::StartGlowing() {
  _glowing = true;
  if (ui::Image* g = GlowImage.Get()) g->GetNode().SetActive(true);
  _glowAnimation.Play();
}

// Pauses the sequence instead of ending it, so the next StartGlowing can use the same one. Calling
// this on a card that does not glow leaves it dark.
void NumberCardView::StopGlowing() {
  _glowing = false;
  if (ui::Image* g = GlowImage.Get()) g->GetNode().SetActive(false);
  _glowAnimation.Pause();
}

// Sets the same parts as SetRainbowColor, so either scheme fully replaces the other. A part added
// to one must be added to both.
void NumberCardView::SetBaseColor() {
  _rainbow = false;
  if (ui::Image* i = StrokeImage.Get()) i->SetSpritePath(Path("stroke-base"));
  if (ui::Image* i = LeftTopCircleImage.Get()) i->SetColor(OrvaneColor::CardBaseBlue);
  if (ui::Image* i = RightBottomCircleImage.Get()) i->SetColor(OrvaneColor::CardBaseBlue);
  if (ui::Text* t = CenterNumberText.Get()) {
    t->SetColor(OrvaneColor::CardDarkBlue);
    // Without this a card that was rainbow before would keep its gradient over the blue.
    t->SetGradientEnabled(false);
  }
}

void NumberCardView::SetRainbowColor() {
  _rainbow = true;
  if (ui::Image* i = StrokeImage.Get()) i->SetSpritePath(Path("stroke-rainbow"));
  if (ui::Image* i = LeftTopCircleImage.Get()) i->SetColor(OrvaneColor::CardRainbowLeftTop);
  if (ui::Image* i = RightBottomCircleImage.Get()) i->SetColor(OrvaneColor::CardRainbowRightBottom);
  if (ui::Text* t = CenterNumberText.Get()) {
    t->SetColor(tween::Color{1, 1, 1, 1});
    t->SetGradient(OrvaneColor::RainbowGradient());
    t->SetGradientEnabled(true);
  }
}

void NumberCardView::SetGainMana(const std::optional<std::string>& bonusManaText, int gainMana) {
  ui::Text* t = GainManaText.Get();
  if (!t) return;
  const std::string amount = "+" + std::to_string(gainMana);
  // With the label "Bonus" and 3 mana the badge reads "Bonus +3". A missing label and an empty one
  // both give "+3", without a leading space.
  t->SetText(bonusManaText && !bonusManaText->empty() ? *bonusManaText + " " + amount : amount);
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
