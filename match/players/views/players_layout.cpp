// The players area's layout and look.
#include "match/players/views/players_layout.hpp"

#include "platform/ui/image.hpp"
#include "platform/ui/particles.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "shell/widgets/widget_sprites.hpp"

namespace Orvane::Scripts::Match::Players::Views {

using Scripts::Common::AvatarImage;
using Scripts::Common::OrvaneColor;
using Colors = Scripts::Common::ButtonPanel::ColorTypes;

namespace {

// Builds the players area as a node tree and connects its components. BuildPlayersArea is the
// entry point; the helpers above it each add one part, create its component and fill that
// component's references. Positions are design units on a canvas 1080 wide and 1920 high, and
// siblings are added from back to front. The panel and controller that tie the parts together come
// after the parts they refer to. The returned PlayersArea holds plain pointers into the tree, so
// they are good only while those nodes live.
constexpr tween::Color kWhite{1, 1, 1, 1};
constexpr tween::Color kBarBack{0.06f, 0.08f, 0.2f, 0.85f};
constexpr tween::Color kSpeechInk{0.12f, 0.14f, 0.24f, 1};

// A node whose centre sits at `centre`, measured from the parent's bottom-left corner.
ui::Node& Box(ui::Node& parent, const std::string& name, ui::Vec2 centre, ui::Vec2 size) {
  ui::Node& n = parent.AddChild(name);
  // With both anchors on the same corner, the node keeps its size and offset whatever the parent's
  // size. A centre of {540, 1770} with size {1080, 300} covers x 0 to 1080 and y 1620 to 1920.
  n.SetAnchors({0, 0}, {0, 0});
  n.Place(centre, size);
  return n;
}

// A bold white text on a single line. As it does not wrap, a long text shrinks instead, down to
// half the font size: 46 may become 23. It takes no raycasts, so a touch reaches what lies behind
// it.
ui::Text& Label(ui::Node& parent, const std::string& name, ui::Vec2 centre, ui::Vec2 size, float fontSize,
                ui::Text::HAlign align = ui::Text::HAlign::Center) {
  ui::Node& n = Box(parent, name, centre, size);
  auto& t = n.AddComponent<ui::Text>("", fontSize);
  t.SetBold(true);
  t.SetAlignment(align, ui::Text::VAlign::Middle);
  t.SetWrap(false);
  t.SetAutoSize(true, fontSize * 0.5f);
  t.SetRaycastTarget(false);
  t.SetColor(kWhite);
  return t;
}

// A radius of half the height gives fully round ends, as for the bar 52 high with radius 26.
ui::Image& Rounded(ui::Node& node, tween::Color color, float radius) {
  auto& image = node.AddComponent<ui::Image>(color);
  image.SetCornerRadii({radius, radius, radius, radius});
  image.SetRaycastTarget(false);
  return image;
}

// Covers the parent with an effect that waits to be played. Looping and playing on awake are
// switched off whatever the preset says, so an effect runs once per AvatarBasePanel::PlayEffect.
// The settings are a copy; the caller's stay as they were.
ui::ParticleSystem& Effect(ui::Node& parent, const std::string& name, ui::ParticleSettings settings) {
  ui::Node& n = parent.AddChild(name);
  n.Stretch();
  settings.loop = false;
  settings.playOnAwake = false;
  auto& p = n.AddComponent<ui::ParticleSystem>(settings);
  return p;
}

HealthBar& BuildHealthBar(ui::Node& parent, ui::Vec2 centre, float width) {
  // The bar takes y 0 to 52 and the numbers sit above it, up to 110.
  const float height = 110, barHeight = 52;
  ui::Node& node = Box(parent, "HealthBar", centre, {width, height});
  auto& bar = node.AddComponent<HealthBar>();
  // Right-aligned up to x 140, while the maximum is left-aligned from x 145, so the two read as
  // one "80/100" however many digits they have.
  bar.CurrentHealthText = Label(node, "CurrentHealthText", {70, 84}, {140, 52}, 46, ui::Text::HAlign::Right);
  bar.MaxHealthText = Label(node, "MaxHealthText", {220, 80}, {150, 44}, 32, ui::Text::HAlign::Left);

  ui::Node& base = Box(node, "BaseBar", {width / 2, barHeight / 2}, {width, barHeight});
  Rounded(base, kBarBack, barHeight / 2);
  // Added before the health layer, so it lies beneath and shows only where the upper layer ends
  // earlier.
  ui::Node& betNode = base.AddChild("HealthBetImage");
  betNode.Stretch(4, 4, 4, 4);
  // The layer is inset by 4 on each side, so its radius is 4 smaller, 22 instead of 26, to keep
  // the rim even.
  auto& bet = Rounded(betNode, OrvaneColor::HealthBetYellow, barHeight / 2 - 4);
  bet.SetFilled(true);
  bet.SetFillAmount(1);
  ui::Node& healthNode = base.AddChild("HealthImage");
  healthNode.Stretch(4, 4, 4, 4);
  auto& health = Rounded(healthNode, OrvaneColor::ScoreSafeGreen, barHeight / 2 - 4);
  health.SetFilled(true);
  health.SetFillAmount(1);
  bar.HealthBetImage = bet;
  bar.HealthImage = health;
  // The end points match the inset of 4, so marks divide the filled part and not the rim. In a bar
  // 800 wide they lie at 4 and 796, and InitBar puts three marks at 202, 400 and 598.
  bar.LeftPoint = Box(base, "LeftPoint", {4, barHeight / 2}, {1, 1});
  bar.RightPoint = Box(base, "RightPoint", {width - 4, barHeight / 2}, {1, 1});
  ui::Node& mark = Box(base, "ScalePanel", {width / 2, barHeight / 2}, {8, barHeight - 8});
  auto& markImage = mark.AddComponent<ui::Image>(tween::Color{1, 1, 1, 0.85f});
  markImage.SetSpritePath("Sprites/Match/Players/health-mark");
  markImage.SetRaycastTarget(false);
  // Only a pattern for InitBar, which copies it and activates the copies.
  mark.SetActive(false);
  bar.ScalePanel = mark;
  bar.BaseBar = base;
  return bar;
}

LevelPanel& BuildLevelPanel(ui::Node& parent, ui::Vec2 centre) {
  ui::Node& node = Box(parent, "LevelPanel", centre, {200, 48});
  auto& panel = node.AddComponent<LevelPanel>();
  // Pointers to the panel's references, in level order, let the loop fill the four members by
  // index.
  ui::Ref<ui::Image>* pips[] = {&panel.Level1Image, &panel.Level2Image, &panel.Level3Image, &panel.Level4Image};
  for (int i = 0; i < 4; ++i) {
    // The centres fall at 25, 75, 125 and 175 across the width of 200; pips 42 wide leave gaps of
    // 8.
    ui::Node& pip = Box(node, "Level" + std::to_string(i + 1) + "Image", {25.0f + 50.0f * i, 24}, {42, 42});
    // All pips start unlit; LevelPanel::Start then lights the first.
    auto& image = pip.AddComponent<ui::Image>(OrvaneColor::LevelInactive);
    image.SetSpritePath("Sprites/Match/Players/level-pip");
    image.SetPreserveAspect(true);
    image.SetRaycastTarget(false);
    *pips[i] = image;
  }
  return panel;
}

SpeechPanel& BuildSpeech(ui::Node& parent, ui::Vec2 centre, ui::Vec2 size) {
  ui::Node& node = Box(parent, "SpeechPanel", centre, size);
  auto& bubble = node.AddComponent<ui::Image>();
  // A copy of the shared picture with this bubble's nine-slice borders (the tail stays in the
  // bottom-left corner).
  if (auto sprite = ui::LoadSprite("Sprites/Common/speech-bubble")) {
    auto sliced = std::make_shared<ui::Sprite>(*sprite);
    sliced->border = {78, 32, 32, 32};
    bubble.SetSprite(sliced);
  }
  bubble.SetType(ui::Image::Type::Sliced);
  bubble.SetRaycastTarget(false);
  ui::Node& textNode = node.AddChild("SpeechText");
  textNode.Stretch(26, 30, 26, 10);
  auto& text = textNode.AddComponent<ui::Text>("", 38);
  text.SetBold(true);
  text.SetColor(kSpeechInk);
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetAutoSize(true, 20);
  text.SetRaycastTarget(false);
  // The bubble is built visible; AvatarBasePanel::Start hides it.
  auto& speech = node.AddComponent<SpeechPanel>();
  speech.SpeechText = text;
  return speech;
}

// The avatar with its effects, the health bar, the pips and the bubble of one side.
void BuildSide(AvatarBasePanel& side, ui::Node& node, ui::Vec2 avatarAt, float avatarSize, ui::Vec2 levelAt,
               ui::Vec2 healthAt, float healthWidth, ui::Vec2 speechAt, ui::Vec2 speechSize) {
  AvatarImage& avatar = AvatarImage::Create(node, "AvatarImage", {avatarSize, avatarSize});
  // The avatar is not made by Box, so it gets the same corner anchors here; avatarAt then counts
  // from the same origin as the other positions.
  avatar.GetNode().SetAnchors({0, 0}, {0, 0});
  avatar.GetNode().SetAnchoredPosition(avatarAt);
  side.AvatarImage = avatar;
  // The effects are children of the avatar's node, so they follow it when it moves or scales.
  ui::ParticleSettings burst = ui::ParticleSettings::Burst(60);
  side.DamageExolosion = Effect(avatar.GetNode(), "DamageExolosion", burst);
  ui::ParticleSettings sparkles = ui::ParticleSettings::Sparkles();
  sparkles.boxSize = {avatarSize, avatarSize};
  sparkles.rate = 80;
  sparkles.startColor = OrvaneColor::LevelUpYellow;
  side.LevelUpEffect = Effect(avatar.GetNode(), "LevelUpEffect", sparkles);
  ui::ParticleSettings flames = ui::ParticleSettings::Flames();
  // Sized to the avatar: at 190 the flames get a radius of 76, and the portal below reaches 114,
  // past the avatar's edge at 95.
  flames.radius = avatarSize * 0.4f;
  side.BetUpEffect = Effect(avatar.GetNode(), "BetUpEffect", flames);
  ui::ParticleSettings portal = ui::ParticleSettings::Portal();
  portal.radius = avatarSize * 0.6f;
  side.ReCastEffect = Effect(avatar.GetNode(), "ReCastEffect", portal);
  side.LevelPanel = BuildLevelPanel(node, levelAt);
  side.HealthBar = BuildHealthBar(node, healthAt, healthWidth);
  side.SpeechPanel = BuildSpeech(node, speechAt, speechSize);
}

ManaPanel& BuildMana(ui::Node& parent, ui::Vec2 centre) {
  ui::Node& node = Box(parent, "ManaPanel", centre, {320, 110});
  auto& icon = Box(node, "Icon", {62, 55}, {84, 84}).AddComponent<ui::Image>();
  icon.SetSpritePath(Scripts::Common::WidgetSprites::Mana);
  icon.SetPreserveAspect(true);
  icon.SetRaycastTarget(false);
  auto& panel = node.AddComponent<ManaPanel>();
  ui::Text& text = Label(node, "ManaText", {200, 55}, {200, 100}, 72);
  // Matches ManaPanel, which counts from 0 as long as it has no earlier record.
  text.SetText("0");
  panel.ManaText = text;
  return panel;
}

GainManaPanel& BuildStayBadge(ui::Node& parent, ui::Vec2 centre) {
  ui::Node& node = Box(parent, "StayGainManaPanel", centre, {300, 120});
  auto& plate = node.AddComponent<ui::Image>();
  plate.SetSpritePath("Sprites/Match/Players/badge");
  plate.SetRaycastTarget(false);
  // One group for plate, texts and icon, so a single alpha fades the whole badge. It blocks no
  // raycasts, even while the badge lies over the avatar.
  auto& group = node.AddComponent<ui::CanvasGroup>();
  group.SetBlocksRaycasts(false);
  auto& badge = node.AddComponent<GainManaPanel>();
  badge.BonusText = Label(node, "BonusText", {150, 88}, {260, 40}, 32);
  ui::Node& manaNode = Box(node, "ManaPanel", {150, 42}, {260, 60});
  // Serves as the holder of the amount's text, which GainManaPanel::SetMana reaches through it.
  auto& mana = manaNode.AddComponent<ManaPanel>();
  auto& manaIcon = Box(manaNode, "Icon", {80, 30}, {46, 46}).AddComponent<ui::Image>();
  manaIcon.SetSpritePath(Scripts::Common::WidgetSprites::Mana);
  manaIcon.SetPreserveAspect(true);
  manaIcon.SetRaycastTarget(false);
  mana.ManaText = Label(manaNode, "ManaText", {160, 30}, {120, 56}, 48, ui::Text::HAlign::Left);
  badge.ManaPanel = mana;
  badge.CanvasGroup = group;
  return badge;
}

TimeLimitPanel& BuildTimeLimit(ui::Node& parent) {
  // Covers x 40 to 1040 and y 1560 to 1610, just below the opponent's band, which begins at 1620.
  ui::Node& node = Box(parent, "TimeLimitPanel", {540, 1585}, {1000, 50});
  auto& panel = node.AddComponent<TimeLimitPanel>();
  auto& clock = Box(node, "Clock", {26, 25}, {46, 46}).AddComponent<ui::Image>(kWhite);
  clock.SetSpritePath("Sprites/Match/Players/clock");
  clock.SetPreserveAspect(true);
  clock.SetRaycastTarget(false);
  // The bar runs from x 65 to 895, between the clock, which ends at 49, and the number, which
  // begins at 900.
  ui::Node& back = Box(node, "TimeBar", {480, 25}, {830, 26});
  Rounded(back, kBarBack, 13);
  ui::Node& fill = back.AddChild("TimeImage");
  fill.Stretch(3, 3, 3, 3);
  auto& image = Rounded(fill, OrvaneColor::PlayerBlue, 10);
  image.SetFilled(true);
  panel.TimeImage = image;
  panel.TimeLimitText = Label(node, "TimeLimitText", {950, 25}, {100, 50}, 42, ui::Text::HAlign::Right);
  // The flourish of the last seconds, at the middle of the screen (1560 below the panel's centre
  // line is the canvas's centre: 1585 - 960 = 625).
  ui::Node& shineNode = Box(node, "ShineImage", {500, 25 - 625}, {160, 160});
  auto& shine = shineNode.AddComponent<ui::Image>(tween::Color{1, 0.95f, 0.7f, 1});
  shine.SetSpritePath("Sprites/Match/Players/shine");
  shine.SetRaycastTarget(false);
  panel.ShineImage = shine;
  // Shares the shine's centre and is added after it, so the digits lie on top. The panel's corner
  // is at {40, 1560}, so {500, -600} lands on {540, 960}, the middle of the canvas.
  ui::Text& large = Label(node, "ExpansionTimeLimitText", {500, 25 - 625}, {260, 220}, 180);
  large.SetColor(tween::Color{1, 0.93f, 0.45f, 1});
  panel.ExpansionTimeLimitText = large;
  return panel;
}

TurnChangePanel& BuildTurnBanner(ui::Node& parent) {
  ui::Node& node = Box(parent, "TurnChangePanel", {540, 1000}, {1080, 240});
  auto& group = node.AddComponent<ui::CanvasGroup>();
  // The banner spans the full width, from y 880 to 1120, so touches have to pass through to what
  // is beneath.
  group.SetBlocksRaycasts(false);
  ui::Node& message = node.AddChild("MessagePanel");
  message.Stretch();
  auto& band = message.AddComponent<ui::Image>(OrvaneColor::PlayerBlue);
  band.SetSpritePath("Sprites/Match/Players/turn-banner");
  band.SetRaycastTarget(false);
  // The text is a sibling of the band, not its child: moving or scaling MessagePanel leaves the
  // text in place, while the group's alpha covers both.
  ui::Node& textNode = node.AddChild("MessageText");
  textNode.Stretch(60, 20, 60, 20);
  auto& text = textNode.AddComponent<ui::Text>("", 110);
  text.SetBold(true);
  text.SetColor(kWhite);
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetWrap(false);
  text.SetAutoSize(true, 40);
  text.SetRaycastTarget(false);
  auto& panel = node.AddComponent<TurnChangePanel>();
  panel.MessageText = text;
  panel.CanvasGroup = group;
  panel.MessagePanel = message;
  return panel;
}

OpponentLevelUpPanel& BuildLevelUpBanner(ui::Node& parent) {
  ui::Node& node = Box(parent, "OpponentLevelUpPanel", {540, 1340}, {900, 220});
  // OpponentLevelUpPanel fades this group, so back, outline and text appear and vanish together.
  auto& group = node.AddComponent<ui::CanvasGroup>();
  group.SetBlocksRaycasts(false);
  auto& back = Rounded(node, tween::Color(OrvaneColor::SpellBlack), 40);
  back.SetOutline(8, OrvaneColor::LevelUpYellow);
  ui::Node& textNode = node.AddChild("Text");
  textNode.Stretch(40, 20, 40, 20);
  auto& text = textNode.AddComponent<ui::Text>("", 60);
  text.SetBold(true);
  text.SetColor(OrvaneColor::LevelUpYellow);
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetWrap(false);
  text.SetAutoSize(true, 24);
  text.SetRaycastTarget(false);
  auto& panel = node.AddComponent<OpponentLevelUpPanel>();
  panel.Text = text;
  panel.CanvasGroup = group;
  return panel;
}

}  // namespace

PlayersArea BuildPlayersArea(ui::Node& parent, ui::Node* overlayParent) {
  PlayersArea area;
  ui::Node& root = parent.AddChild("Players");
  root.Stretch();
  area.Root = &root;

  // The opponent: top band, y 1620 to 1920.
  ui::Node& opponentNode = Box(root, "OpponentPanel", {540, 1770}, {1080, 300});
  auto& opponent = opponentNode.AddComponent<OpponentPanel>();
  // The avatar takes x 40 to 230 with the pips below it; the health bar starts at 255 and the
  // bubble hangs under the bar.
  BuildSide(opponent, opponentNode, {135, 175}, 190, {135, 45}, {655, 215}, 800, {790, 95}, {520, 130});

  // The player: bottom band, y 0 to 640. Stay and Surrender on the left (sliding out to the
  // left), Draw and Spell on the right (sliding out to the right), the avatar and mana between.
  ui::Node& playerNode = Box(root, "PlayerPanel", {540, 320}, {1080, 640});
  auto& player = playerNode.AddComponent<PlayerPanel>();
  player.StayPanel = ActionPanel::Create(playerNode, "StayPanel", {330, 150}, Colors::Green, ActionButtonTypes::Stay);
  player.SurrenderPanel =
      ActionPanel::Create(playerNode, "SurrenderPanel", {330, 150}, Colors::Red, ActionButtonTypes::Surrender);
  player.DrawPanel = ActionPanel::Create(playerNode, "DrawPanel", {330, 150}, Colors::Blue, ActionButtonTypes::Draw);
  player.SpellsPanel =
      ActionPanel::Create(playerNode, "SpellsPanel", {330, 150}, Colors::Purple, ActionButtonTypes::Spell);
  // The buttons reach from x 20 to 350 and from 730 to 1060, in two rows 20 apart. Sliding out by
  // 0.8 * 500 = 400 puts the left pair's right edge at -50 and the right pair's left edge at 1130,
  // both off the canvas.
  const std::pair<ActionPanel*, ui::Vec2> places[] = {{player.StayPanel.Get(), {185, 105}},
                                                      {player.SurrenderPanel.Get(), {185, 275}},
                                                      {player.DrawPanel.Get(), {895, 105}},
                                                      {player.SpellsPanel.Get(), {895, 275}}};
  for (const auto& [button, at] : places) {
    // Replaces the anchors from Create so that the centres above count from the band's bottom-left
    // corner.
    button->GetNode().SetAnchors({0, 0}, {0, 0});
    button->GetNode().SetAnchoredPosition(at);
  }
  // Stacked from the bottom up: pips to y 187, avatar 195 to 385, health bar 415 to 525, bubble
  // 527 to 637, which just fits the band's 640.
  BuildSide(player, playerNode, {540, 290}, 190, {540, 163}, {540, 470}, 1000, {790, 582}, {500, 110});
  // Covers x 360 to 680, within the gap between the button columns.
  player.ManaPanel = BuildMana(playerNode, {520, 72});
  // Added last on this side because it pops up over the avatar.
  player.StayGainManaPanel = BuildStayBadge(playerNode, {540, 300});

  auto& players = root.AddComponent<PlayersPanel>();
  players.PlayerPanel = player;
  players.OpponentPanel = opponent;
  area.PlayersPanel = &players;

  area.TimeLimitPanel = &BuildTimeLimit(root);
  // The banners use canvas positions, so an overlay parent has to cover the same area as the root.
  // Without one they go into the root, above everything built so far.
  ui::Node& overlay = overlayParent ? *overlayParent : root;
  area.LevelUpPanel = &BuildLevelUpBanner(overlay);
  area.TurnChangePanel = &BuildTurnBanner(overlay);

  // Comes last because its references are taken from panels that must already exist; the area's
  // pointers are dereferenced here.
  auto& controller = root.AddComponent<PlayersController>();
  controller.PlayersPanel = players;
  controller.TurnChangePanel = *area.TurnChangePanel;
  controller.TimeLimitPanel = *area.TimeLimitPanel;
  controller.LevelUpPanel = *area.LevelUpPanel;
  area.Controller = &controller;
  return area;
}

}  // namespace Orvane::Scripts::Match::Players::Views
