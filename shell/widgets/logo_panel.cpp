// The title logo: its card's turn, the opening and the move.
#include "shell/widgets/logo_panel.hpp"

#include "platform/ui/text.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "shell/widgets/widget_sprites.hpp"

namespace Orvane::Scripts::Common {

// Builds the logo's nodes and keeps one looping card turn; the opening and the move are handed to
// the caller as new sequences. SetUp builds the turn once, from whichever of Awake, Start or
// StartRotatingCard comes first. The copy constructor leaves out _setUp and the sequence, so a
// copy builds its own turn at its first SetUp.
LogoPanel::LogoPanel(const LogoPanel& other)
    : ui::Component(other), CardImage(other.CardImage), CanvasGroup(other.CanvasGroup) {}

LogoPanel::~LogoPanel() { _rotationSequence.Kill(); }

LogoPanel& LogoPanel::Create(ui::Node& parent, const std::string& name, ui::Vec2 size) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);
  auto& group = node.AddComponent<ui::CanvasGroup>();

  // Sizes are written for a height of 300, where unit is 1 and the card is 180 by 252. At a height
  // of 150 the card becomes 90 by 126; the width plays no part in unit.
  const float unit = size.y / 300.0f;
  ui::Node& cardNode = node.AddChild("Card");
  cardNode.SetAnchors({0, 0.5f}, {0, 0.5f});
  cardNode.Place({110 * unit, 0}, {180 * unit, 252 * unit});
  auto& card = cardNode.AddComponent<ui::Image>();
  card.SetSpritePath(WidgetSprites::LogoCard);
  card.SetRaycastTarget(false);

  ui::Node& titleNode = node.AddChild("Title");
  titleNode.Stretch(230 * unit, 0, 0, 0);
  auto& title = titleNode.AddComponent<ui::Text>("ORVANE", 170 * unit);
  title.SetBold(true);
  title.SetWrap(false);
  title.SetAutoSize(true, 40);
  title.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  title.SetGradient(OrvaneColor::RainbowGradient());
  title.SetGradientEnabled(true);
  title.SetRaycastTarget(false);

  auto& logo = node.AddComponent<LogoPanel>();
  logo.CardImage = card;
  logo.CanvasGroup = group;
  return logo;
}

void LogoPanel::Awake() { SetUp(); }
void LogoPanel::Start() { SetUp(); }

void LogoPanel::OnDestroy() { _rotationSequence.Kill(); }

void LogoPanel::SetUp() {
  if (_setUp) return;
  _setUp = true;
  _rotationSequence = tween::Sequence();
  // Without a card picture the sequence holds just the rest, so playing and pausing it still work.
  if (ui::Image* card = CardImage.Get()) {
    _rotationSequence.Append(tween::DORotate(card->GetNode(), {rotate_x, rotate_y, rotate_z}, repeatAnimationDuration,
                                             tween::RotateMode::FastBeyond360)
                                 .SetEase(tween::Ease::InOutSine));
  }
  _rotationSequence.AppendInterval(restBetweenTurns);
  _rotationSequence.SetLoops(-1).SetLink(*this);
}

tween::Sequence LogoPanel::StartOpening() {
  tween::Sequence s;
  ui::Node& node = GetNode();
  // The start state is set when the sequence plays, not when it is built, so a caller can prepare
  // it early without the logo jumping.
  s.AppendCallback([group = CanvasGroup, panel = ui::Ref<ui::Node>(node)] {
    if (ui::CanvasGroup* g = group.Get()) g->SetAlpha(0);
    if (ui::Node* n = panel.Get()) {
      n->SetActive(true);
      n->SetLocalScale({1.5f, 1.5f, 1.5f});
    }
  });
  s.Append(tween::DOScale(node, 1.0f, 1));
  if (ui::CanvasGroup* g = CanvasGroup.Get()) s.Join(tween::DOFade(*g, 1, 1));
  return s;
}

tween::Sequence LogoPanel::StartMoving(ui::Node& target) {
  tween::Sequence s;
  ui::Node& node = GetNode();
  const float ownWidth = node.GetRect().w;
  // A logo 900 wide going to a target 450 wide gets scale 0.5. A width of 0 keeps scale 1 instead
  // of dividing by zero.
  const float scale = ownWidth > 0 ? target.GetRect().w / ownWidth : 1.0f;
  s.Append(tween::DOMove(node, target.GetPosition(), 0.5));
  s.Join(tween::DOScale(node, scale, 0.5));
  return s;
}

void LogoPanel::StartRotatingCard() {
  // The turn may be asked for before Awake or Start has built it.
  SetUp();
  _rotationSequence.Play();
}

void LogoPanel::StopRotatingCard() { _rotationSequence.Pause(); }

}  // namespace Orvane::Scripts::Common
