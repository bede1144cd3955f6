// The loading overlay: set-up, the spin, the dotted status cycle and the fades.
#include "shell/widgets/loading_panel.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Common {
namespace {

// A sequence handle that refers to nothing (the Sequence constructor makes a new one).
tween::Sequence NoSequence() {
  tween::Sequence s;
  s.Kill();
  return s;
}

}  // namespace

// The copy takes the references but no sequences, and the _setUp and _started flags are not
// copied, so it builds its own spin through SetUp.
LoadingPanel::LoadingPanel(const LoadingPanel& other)
    : ui::Component(other),
      Card(other.Card),
      StatusText(other.StatusText),
      CanvasGroup(other.CanvasGroup),
      _rotationSequence(NoSequence()),
      _textSequence(NoSequence()),
      _fadeSequence(NoSequence()) {}

LoadingPanel::~LoadingPanel() {
  // Repeats the kills of OnDestroy, which covers a panel deleted without that call.
  _rotationSequence.Kill();
  _textSequence.Kill();
  _fadeSequence.Kill();
}

LoadingPanel& LoadingPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch();
  auto& group = node.AddComponent<ui::CanvasGroup>();
  node.AddComponent<ui::Image>(OrvaneColor::BackgroundBlack);

  NumberCardLook& card = NumberCardLook::Create(node, "Card", {240, 336});
  card.GetNode().SetAnchoredPosition({0, 60});

  ui::Node& statusNode = node.AddChild("Status");
  statusNode.SetAnchors({0, 0.5f}, {1, 0.5f});
  statusNode.SetSizeDelta({-120, 90});
  statusNode.SetAnchoredPosition({0, -200});
  auto& status = statusNode.AddComponent<ui::Text>("", 46);
  status.SetBold(true);
  status.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  status.SetRaycastTarget(false);

  auto& panel = node.AddComponent<LoadingPanel>();
  panel.Card = card;
  panel.StatusText = status;
  panel.CanvasGroup = group;
  return panel;
}

void LoadingPanel::Start() {
  SetUp();
  // A status shown before the panel's first frame stays shown.
  if (_started) return;
  GetNode().SetActive(false);
  // Starting from alpha 0 lets the first StartRotateWithStatus fade the panel in.
  if (CanvasGroup) CanvasGroup->SetAlpha(0);
}

void LoadingPanel::OnDestroy() {
  _rotationSequence.Kill();
  _textSequence.Kill();
  _fadeSequence.Kill();
}

void LoadingPanel::SetUp() {
  // Start, StartRotateWithStatus and StopRotating all come through here, so whichever runs first
  // builds the spin and the others reuse it.
  if (_setUp) return;
  _setUp = true;
  _rotationSequence = tween::Sequence();
  // Without a card the sequence stays empty, but Play and Pause still have a sequence to work on.
  if (NumberCardLook* card = Card.Get()) {
    _rotationSequence.Append(tween::DORotate(card->GetNode(), {rotate_x, rotate_y, rotate_z}, repeatAnimationDuration,
                                             tween::RotateMode::FastBeyond360)
                                 .SetEase(tween::Ease::InOutSine));
  }
  _rotationSequence.SetLoops(-1).SetLink(*this);
}

void LoadingPanel::DressCard() {
  NumberCardLook* card = Card.Get();
  if (!card) return;
  // Both bounds are inclusive, so the card shows a number from 1 to 11.
  std::uniform_int_distribution<int> number(1, 11);
  std::bernoulli_distribution rainbow(0.5);
  card->SetNumber(number(_random));
  if (rainbow(_random)) {
    card->SetRainbowColor();
  } else {
    card->SetBaseColor();
  }
}

void LoadingPanel::StartRotateWithStatus(const std::string& status) {
  SetUp();
  // Tells a Start that runs later not to hide the panel again.
  _started = true;
  // The status cycle of an earlier call ends here (paused and dropped), so one cycle runs.
  _textSequence.Pause();
  _textSequence.Kill();
  GetNode().SetActive(true);

  // A fade-out still running must not hide the panel shown again.
  _fadeSequence.Kill();
  _fadeSequence = tween::Sequence();
  // The weak liveness handle is tested before this is used, so a callback that outlives the panel
  // does nothing.
  _fadeSequence.AppendCallback([alive = TweenLiveness(), this] {
    if (!alive.expired()) GetNode().SetActive(true);
  });
  if (CanvasGroup) _fadeSequence.Append(tween::DOFade(*CanvasGroup, 1, fadeDuration));
  _fadeSequence.SetLink(*this).Play();

  DressCard();
  // Resumes the spin that StopRotating paused, or begins it the first time.
  _rotationSequence.Play();

  _textSequence = tween::Sequence();
  // Three steps fill one spin: a duration of 3 seconds would give 1 second for each dot count.
  const double step = repeatAnimationDuration / 3;
  for (const char* dots : {" .", " ..", " ..."}) {
    // Each callback holds its finished line, so status may go after the call. "Loading" cycles
    // through "Loading .", "Loading .." and "Loading ...".
    _textSequence.AppendCallback([text = StatusText, line = status + dots] {
      if (ui::Text* t = text.Get()) t->SetText(line);
    });
    _textSequence.AppendInterval(step);
  }
  _textSequence.SetLoops(-1).SetLink(*this).Play();
}

void LoadingPanel::StopRotating() {
  SetUp();
  _fadeSequence.Kill();
  _fadeSequence = tween::Sequence();
  if (CanvasGroup) _fadeSequence.Append(tween::DOFade(*CanvasGroup, 0, fadeDuration));
  // The node is hidden only after the fade, because an inactive node would not show it. Without a
  // CanvasGroup the sequence holds just this step.
  _fadeSequence.AppendCallback([alive = TweenLiveness(), this] {
    if (!alive.expired()) GetNode().SetActive(false);
  });
  _fadeSequence.SetLink(*this).Play();
  // Paused rather than killed, because SetUp builds the spin once and the next start has to resume
  // it. The text cycle waits until that start replaces it.
  _rotationSequence.Pause();
  _textSequence.Pause();
}

}  // namespace Orvane::Scripts::Common
