// The card area's objects and their places on the design canvas.
#include "match/numbercard/views/card_area_layout.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {
namespace {

using Orvane::Scripts::Common::OrvaneColor;

constexpr float kRowLeft = 190;
constexpr float kRowRight = 1070;
// (190 + 1070) / 2 = 630: the rows, the deck and the result scores centre here instead of at 540,
// because the plates of the left column reach up to x = 180.
constexpr float kRowCentre = (kRowLeft + kRowRight) / 2;
constexpr float kOpponentRowY = 1400;
// Midway between the two rows, (1400 + 580) / 2, and also the middle of the band, (440 + 1540) /
// 2.
constexpr float kDeckY = 990;
constexpr float kPlayerRowY = 580;
constexpr float kColumnX = 105;

// A node placed by its centre at a design-canvas point (x, y) inside the band.
ui::Node& Place(ui::Node& parent, const std::string& name, float x, float y, ui::Vec2 size = {10, 10}) {
  ui::Node& node = parent.AddChild(name);
  // With both anchors in the parent's lower left corner, the position counts from there. The
  // parent must therefore start at the band's lower left corner, as the root and its fully
  // stretched children do. Taking off CardAreaBottom turns a canvas y into a band y: the player
  // row at 580 lands at 140.
  node.SetAnchors({0, 0}, {0, 0});
  node.Place({x, y - CardAreaBottom}, size);
  return node;
}

// The text starts empty and passes a third of its size to the auto-sizing, 28 for a size of 84. It
// is no raycast target, so taps reach what lies below it.
ui::Text& AddText(ui::Node& node, float size, tween::Color color, bool bold = true) {
  auto& text = node.AddComponent<ui::Text>("", size);
  text.SetBold(bold);
  text.SetColor(color);
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetWrap(false);
  text.SetAutoSize(true, size / 3);
  text.SetRaycastTarget(false);
  return text;
}

ui::ParticleSystem& AddParticle(ui::Node& node, ui::ParticleSettings settings) {
  // Overrides the preset so that no effect starts by itself when the area is built; whoever uses
  // it has to call Play.
  settings.playOnAwake = false;
  return node.AddComponent<ui::ParticleSystem>(settings);
}

// Works on a copy of the preset. The end colours passed in this file have alpha 0, so the
// particles fade out over their life.
ui::ParticleSettings Tinted(ui::ParticleSettings s, tween::Color start, tween::Color end) {
  s.startColor = start;
  s.endColor = end;
  return s;
}

// A hand row: its two limits and its draw point.
NumbersPosition& BuildRow(ui::Node& area, const std::string& name, float y, float drawY) {
  ui::Node& node = Place(area, name, kRowCentre, y, {kRowRight - kRowLeft, NumberCardView::CardSize.y});
  auto& row = node.AddComponent<NumbersPosition>();
  row.LeftLimit = Place(area, name + "LeftLimit", kRowLeft, y);
  row.RightLimit = Place(area, name + "RightLimit", kRowRight, y);
  row.DrawPoint = Place(area, name + "DrawPoint", kRowCentre, drawY);
  return row;
}

// A score or goal with its caption above it.
ui::Text& BuildNumber(ui::Node& area, const std::string& name, const std::string& caption, float y,
                      tween::Color color) {
  ui::Node& plate = Place(area, name + "Plate", kColumnX, y, {150, 170});
  auto& plateImage = plate.AddComponent<ui::Image>(tween::Color{1, 1, 1, 0.92f});
  plateImage.SetCornerRadii({28, 28, 28, 28});
  plateImage.SetOutline(4, tween::Color(OrvaneColor::CardBaseBlue));
  plateImage.SetRaycastTarget(false);
  ui::Node& label = plate.AddChild("Caption");
  label.SetAnchors({0, 1}, {1, 1});
  // The caption hangs from the plate's top edge and covers 8 to 48 units below it; the number's
  // top margin of 52 keeps clear of it.
  label.SetAnchoredPosition({0, -28});
  label.SetSizeDelta({-20, 40});
  AddText(label, 30, tween::Color(OrvaneColor::ButtonGray));
  label.GetComponent<ui::Text>()->SetText(caption);
  ui::Node& number = plate.AddChild(name);
  number.Stretch(8, 10, 8, 52);
  auto& text = AddText(number, 84, color);
  text.SetText("0");
  return text;
}

ShowDeckPanel& BuildShowDeck(ui::Node& root) {
  // The node hangs under the band's root, so negative margins push it out to the canvas edges: 440
  // below the band and 1920 - 1540 = 380 above it.
  ui::Node& node = root.AddChild("ShowDeckPanel");
  // Over the whole design canvas, beyond the band.
  node.Stretch(0, -CardAreaBottom, 0, -(1920 - CardAreaTop));
  auto& panel = node.AddComponent<ShowDeckPanel>();
  ui::Node& view = node.AddChild("View");
  view.Stretch();
  panel.View = view;
  panel.CanvasGroup = view.AddComponent<ui::CanvasGroup>();
  // A faded-out view still covers the canvas; without this it would swallow the taps meant for the
  // screen below.
  panel.CanvasGroup->SetIgnoreTapsWhenTransparent(true);

  ui::Node& background = view.AddChild("BackgroundButton");
  background.Stretch();
  // Left as a raycast target, since this image is the button's tap surface; tinting is off so that
  // a press does not recolour the whole canvas.
  background.AddComponent<ui::Image>(tween::Color{0.02f, 0.03f, 0.12f, 0.82f});
  auto& button = background.AddComponent<ui::Button>();
  button.SetTinting(false);
  panel.BackgroundButton = button;

  // Points in canvas coordinates (the view spans the canvas).
  auto at = [&view](const std::string& name, float x, float y, ui::Vec2 size) -> ui::Node& {
    // CardAreaBottom is not taken off here as it is in Place: the view begins at the canvas
    // origin, so y = 1240 stays 1240.
    ui::Node& n = view.AddChild(name);
    n.SetAnchors({0, 0}, {0, 0});
    n.Place({x, y}, size);
    return n;
  };
  ui::Node& label = at("Label", 540, 1240, {960, 90});
  panel.LabelText = AddText(label, 60, tween::Color{1, 1, 1, 1});

  // Starts with no width, so nothing of it shows until it is given one. The safe and bust panels
  // stretch over the zone and follow its size, and both start inactive.
  ui::Node& zone = at("SafetyZonePanel", 540, 1000, {0, 300});
  panel.SafetyZonePanel = zone;
  ui::Node& safe = zone.AddChild("SafePanel");
  auto& safeImage = safe.AddComponent<ui::Image>(tween::Color{0.36f, 0.67f, 0.06f, 0.55f});
  safeImage.SetCornerRadii({24, 24, 24, 24});
  safe.Stretch();
  safe.SetActive(false);
  panel.SafePanel = safe;
  ui::Node& bust = zone.AddChild("BustPanel");
  auto& bustImage = bust.AddComponent<ui::Image>(tween::Color{0.84f, 0.27f, 0.32f, 0.55f});
  bustImage.SetCornerRadii({24, 24, 24, 24});
  bust.Stretch();
  bust.SetActive(false);
  panel.BustPanel = bust;

  // Added after the zone so that the cards are drawn over its colours.
  ui::Node& cards = view.AddChild("CardsPanel");
  cards.Stretch();
  panel.CardsPanel = cards;
  panel.LeftLimitPoint = at("LeftLimitPoint", 0, 1000, {10, 10});
  panel.RightLimitPoint = at("RightLimitPoint", 1080, 1000, {10, 10});
  panel.NumberCardTemplate = NumberCardView::BuildTemplate(view, "NumberCardTemplate", {120, 168});
  return panel;
}

}  // namespace

CardArea BuildNumberCardArea(ui::Node& parent, const std::string& rootName) {
  ui::Node& root = parent.AddChild(rootName);
  root.SetAnchors({0, 0}, {1, 0});
  // The pivot on the bottom edge makes the anchored y the band's lower edge: the band starts at
  // 440 and rises 1540 - 440 = 1100 units. Its width follows the parent.
  root.SetPivot({0.5f, 0});
  root.SetAnchoredPosition({0, CardAreaBottom});
  root.SetSizeDelta({0, CardAreaTop - CardAreaBottom});
  auto& main = root.AddComponent<NumbersMainPanel>();

  // 0: the table under everything.
  ui::Node& table = root.AddChild("Table");
  table.Stretch(16, 0, 16, 0);
  auto& tableImage = table.AddComponent<ui::Image>();
  tableImage.SetSpritePath("Sprites/Match/Numbers/table");
  tableImage.SetRaycastTarget(false);

  // 1: the area panel.
  ui::Node& areaNode = root.AddChild("NumbersAreaPanel");
  areaNode.Stretch();
  auto& area = areaNode.AddComponent<NumbersAreaPanel>();

  // 2: the result panel.
  ui::Node& resultNode = root.AddChild("ResultPanel");
  resultNode.Stretch();
  auto& result = resultNode.AddComponent<ResultPanel>();
  result.CanvasGroup = resultNode.AddComponent<ui::CanvasGroup>();
  // The panel lies over the area panel, so while transparent it must let taps through to the
  // show-deck button.
  result.CanvasGroup->SetIgnoreTapsWhenTransparent(true);
  ui::Node& shade = resultNode.AddChild("Shade");
  // Same margins as the table, so the shade covers exactly the table's area.
  shade.Stretch(16, 0, 16, 0);
  auto& shadeImage = shade.AddComponent<ui::Image>(tween::Color{0.02f, 0.03f, 0.12f, 0.72f});
  shadeImage.SetCornerRadii({40, 40, 40, 40});
  auto resultScore = [&resultNode](const std::string& name, float y) -> ui::Text& {
    ui::Node& plate = Place(resultNode, name + "Plate", kRowCentre, y, {300, 140});
    auto& plateImage = plate.AddComponent<ui::Image>(tween::Color{1, 1, 1, 0.95f});
    plateImage.SetCornerRadii({40, 40, 40, 40});
    ui::Node& number = plate.AddChild(name);
    number.Stretch(10, 6, 10, 6);
    return AddText(number, 120, tween::Color(OrvaneColor::CardDarkBlue));
  };
  result.OpponentScoreText = resultScore("OpponentScore", 1445);
  result.PlayerScoreText = resultScore("PlayerScore", 525);
  result.OpponentPanel = resultNode.AddChild("OpponentPanel");
  result.OpponentPanel->Stretch();
  result.PlayerPanel = resultNode.AddChild("PlayerPanel");
  result.PlayerPanel->Stretch();
  // The result rows lie 240 above and below the deck line: 990 + 240 = 1230 and 990 - 240 = 750.
  result.OpponentLeftLimit = Place(resultNode, "OpponentLeftLimit", 20, 1230);
  result.OpponentRightLimit = Place(resultNode, "OpponentRightLimit", 1060, 1230);
  result.PlayerLeftLimit = Place(resultNode, "PlayerLeftLimit", 20, 750);
  result.PlayerRightLimit = Place(resultNode, "PlayerRightLimit", 1060, 750);

  // The area panel's contents.
  area.GoalText = BuildNumber(areaNode, "Goal", "GOAL", kDeckY, tween::Color(OrvaneColor::CardDarkBlue));
  area.GoalText->SetText("21");
  area.OpponentScoreText =
      BuildNumber(areaNode, "OpponentScore", "", kOpponentRowY, tween::Color(OrvaneColor::OpponentRed));
  area.PlayerScoreText = BuildNumber(areaNode, "PlayerScore", "", kPlayerRowY, tween::Color(OrvaneColor::CardDarkBlue));
  ui::Node& circle = Place(areaNode, "MagicCircleParticle", kColumnX, kDeckY, {10, 10});
  area.MagicCircleParticle =
      AddParticle(circle, Tinted(ui::ParticleSettings::Portal(), tween::Color(OrvaneColor::ButtonPurple),
                                 tween::Color{0.6f, 0.4f, 1, 0}));

  // Fits the gap in the left column: 103 high around 790, it covers about 738 to 842, between the
  // player's score plate, which ends at 665, and the goal plate, which starts at 905.
  ui::Node& showDeck = Place(areaNode, "ShowDeckButton", kColumnX, 790, {140, 103});
  auto& showDeckImage = showDeck.AddComponent<ui::Image>();
  showDeckImage.SetSpritePath("Sprites/Match/Numbers/show-deck");
  auto& showDeckButton = showDeck.AddComponent<ui::Button>();

  area.OpponentNumbersView = BuildRow(areaNode, "OpponentNumbersView", kOpponentRowY, 1215);
  area.MyNumbersView = BuildRow(areaNode, "MyNumbersView", kPlayerRowY, 775);
  area.GatewayPoint = Place(areaNode, "GatewayPoint", 1000, 1230);

  // Created before the deck node, so the effects are drawn beneath the deck; the full stretch
  // keeps the band's origin that Place counts from.
  ui::Node& particles = areaNode.AddChild("DeckParticles");
  particles.Stretch();
  ui::Node& portal = Place(particles, "PortalParticle", 1000, 1230);
  ui::Node& drawLow = Place(particles, "DrawLowParticle", kRowCentre, kDeckY);
  ui::Node& drawHigh = Place(particles, "DrawHighParticle", kRowCentre, kDeckY);

  ui::Node& deckNode = Place(areaNode, "DeckView", kRowCentre, kDeckY, NumberCardView::CardSize);
  auto& deck = deckNode.AddComponent<DeckView>();
  // 210 and 1050 lie equally far from the row centre at 630, so the spread deck stays centred.
  deck.DeckLeftLimit = Place(areaNode, "DeckLeftLimit", 210, kDeckY);
  deck.DeckRightLimit = Place(areaNode, "DeckRightLimit", 1050, kDeckY);
  // Reference points of the scatter heap: x from 330 to 1240 - 330, y from 900 to 1980 - 900.
  deck.UpperLeftLimit = Place(areaNode, "UpperLeftLimit", 330, 1980);
  deck.LowerRightLimit = Place(areaNode, "LowerRightLimit", 1240, 900);
  deck.ShowDeckButton = showDeckButton;
  deck.PortalParticle = AddParticle(portal, Tinted(ui::ParticleSettings::Portal(), tween::Color{0.5f, 0.3f, 1, 1},
                                                   tween::Color{0.2f, 0.8f, 1, 0}));
  deck.DrawLowParticle = AddParticle(drawLow, Tinted(ui::ParticleSettings::Sparkles(), tween::Color{0.4f, 0.8f, 1, 1},
                                                     tween::Color{0.2f, 0.4f, 1, 0}));
  deck.DrawHighParticle = AddParticle(drawHigh, Tinted(ui::ParticleSettings::Sparkles(), tween::Color{1, 0.85f, 0.3f, 1},
                                                       tween::Color{1, 0.5f, 0.1f, 0}));
  area.DeckView = deck;

  // The main panel's own parts.
  main.AreaPanel = area;
  main.ResultPanel = result;
  // 180 units beyond the canvas's right edge at 1080, at the deck's height, so the point is out of
  // sight.
  main.DeckInPoint = Place(root, "DeckInPoint", 1260, kDeckY);
  ui::Node& flames = Place(root, "FlameParticle", 1000, 1230);
  main.FlameParticle = AddParticle(flames, ui::ParticleSettings::Flames());
  // Place takes CardAreaBottom off again, so this is the root's lower left corner; the object
  // stays inactive until something switches it on.
  ui::Node& explosion = Place(root, "ExchangeExplosion", 0, CardAreaBottom);
  AddParticle(explosion, Tinted(ui::ParticleSettings::Burst(50), tween::Color{1, 0.9f, 0.4f, 1},
                                tween::Color{1, 0.3f, 0.1f, 0}));
  explosion.SetActive(false);
  main.ExchangeExplosion = explosion;
  ui::Node& templates = root.AddChild("Templates");
  deck.NumberCardTemplate = NumberCardView::BuildTemplate(templates, "NumberCardTemplate");

  CardArea out;
  out.Root = &root;
  out.MainPanel = &main;
  // Built last, which makes it the root's last child and draws it over the rest of the band.
  out.ShowDeck = &BuildShowDeck(root);
  return out;
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
