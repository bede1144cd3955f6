// The action notice strip: its look, the refusal's timed show and the reconnecting notice.
#include "match/online/views/action_notice_panel.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Common::Views {

namespace {

using Scripts::Common::OrvaneColor;

}  // namespace

// Builds a strip that fades in and out and shares one text between two kinds of notice. A refusal
// is timed and goes first; a reconnecting notice lasts until it is hidden and waits behind a
// refusal. Two flags record which notices are on, and a single tween sequence drives the fades, so
// each new show or fade kills the one before. Show only prepares that sequence, and its callers
// add their steps and play it.
ActionNoticePanel& ActionNoticePanel::Create(ui::Node& parent, const std::string& name, float y) {
  ui::Node& node = parent.AddChild(name);
  node.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  node.SetSizeDelta({Width, Height});
  node.SetAnchoredPosition({0, y});
  auto& group = node.AddComponent<ui::CanvasGroup>();
  group.SetBlocksRaycasts(false);  // a notice never takes the taps meant for the buttons under it

  ui::Node& strip = node.AddChild("Strip");
  strip.Stretch();
  auto& background = strip.AddComponent<ui::Image>(Scripts::Common::Color32{38, 45, 48, 230});
  // Half the height, 132 / 2 = 66, rounds the ends fully.
  background.SetCornerRadii({Height / 2, Height / 2, Height / 2, Height / 2});
  background.SetOutline(4, OrvaneColor::ButtonInactive);
  background.SetRaycastTarget(false);

  ui::Node& textNode = strip.AddChild("Text");
  textNode.Stretch(48, 12, 48, 12);
  auto& text = textNode.AddComponent<ui::Text>("", FontSize);
  text.SetBold(true);
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  text.SetAutoSize(true, 28);
  text.SetRaycastTarget(false);
  text.SetColor(tween::Color::FromRgba(0xFFFFFFFF));

  auto& panel = node.AddComponent<ActionNoticePanel>();
  panel.Background = background;
  panel.NoticeText = text;
  panel.CanvasGroup = group;
  // Only the strip is switched off; the node with the panel component stays active. Alpha starts
  // at 0 so the first notice fades in.
  strip.SetActive(false);
  group.SetAlpha(0);
  return panel;
}

ActionNoticePanel::~ActionNoticePanel() { _sequence.Kill(); }

void ActionNoticePanel::Start() {}

void ActionNoticePanel::OnDestroy() { _sequence.Kill(); }

void ActionNoticePanel::Show(const std::string& text) {
  // Killed first, so a pending callback of the old notice cannot end or hide the new one.
  _sequence.Kill();
  if (ui::Text* t = NoticeText.Get()) t->SetText(text);
  if (ui::Image* b = Background.Get()) b->GetNode().SetActive(true);
  _sequence = tween::Sequence();
  if (CanvasGroup) _sequence.Append(tween::DOFade(*CanvasGroup, 1, FadeSeconds));
}

void ActionNoticePanel::ShowRefusal(const std::string& text) {
  Show(text);
  _refusalShown = true;
  // The time starts after the fade in, so a refusal takes 0.2 + 2.0 s before RefusalOver. Another
  // refusal meanwhile starts the count afresh.
  _sequence.AppendInterval(RefusalSeconds);
  _sequence.AppendCallback([alive = TweenLiveness(), this] {
    // The token is tested before this is used, as the panel may be gone by then.
    if (!alive.expired()) RefusalOver();
  });
  _sequence.SetLink(*this).Play();
}

void ActionNoticePanel::RefusalOver() {
  _refusalShown = false;
  if (_reconnecting) {
    // The stored text is the latest one, so if attempt 2 gave way to attempt 3 during the refusal,
    // attempt 3 is shown.
    Show(_reconnectingText);
    _sequence.SetLink(*this).Play();
  } else {
    FadeOut();
  }
}

void ActionNoticePanel::ShowReconnecting(const std::string& text) {
  _reconnecting = true;
  _reconnectingText = text;
  if (_refusalShown) return;  // it comes when the refusal's time is over
  Show(text);
  _sequence.SetLink(*this).Play();
}

void ActionNoticePanel::HideReconnecting() {
  if (!_reconnecting) return;
  _reconnecting = false;
  // During a refusal only the flag changes; RefusalOver then finds it false and fades the strip
  // out.
  if (!_refusalShown) FadeOut();
}

void ActionNoticePanel::FadeOut() {
  _sequence.Kill();
  _sequence = tween::Sequence();
  if (CanvasGroup) _sequence.Append(tween::DOFade(*CanvasGroup, 0, FadeSeconds));
  _sequence.AppendCallback([alive = TweenLiveness(), this] {
    if (alive.expired()) return;
    // The strip goes off only once the fade has finished, so IsShowing and ShownText still report
    // the notice while it fades.
    if (ui::Image* b = Background.Get()) b->GetNode().SetActive(false);
  });
  _sequence.SetLink(*this).Play();
}

bool ActionNoticePanel::IsShowing() const {
  const ui::Image* b = Background.Get();
  return b && b->GetNode().IsActiveSelf();
}

std::string ActionNoticePanel::ShownText() const {
  const ui::Text* t = NoticeText.Get();
  return IsShowing() && t ? t->GetText() : std::string();
}

}  // namespace Orvane::Scripts::Match::Common::Views
