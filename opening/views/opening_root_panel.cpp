// The opening screen's logo, start button, version and id texts.
#include "opening/views/opening_root_panel.hpp"

#include "backend/common/authenticator.hpp"
#include "platform/ui/device.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Opening::Views {

namespace {

using Scripts::Common::ButtonPanel;

// The anchor doubles as the pivot, so the offset runs from the parent's corner to the same corner
// of the text. Anchor x 0 gives +40 and x 1 gives -40, which keeps both texts 40 units inside
// their edge.
ui::Text& CornerText(ui::Node& parent, const std::string& name, ui::Vec2 anchor, ui::Text::HAlign align) {
  ui::Node& node = parent.AddChild(name);
  node.SetAnchors(anchor, anchor);
  node.SetPivot(anchor);
  node.Place({anchor.x < 0.5f ? 40.0f : -40.0f, 40}, {620, 56});
  auto& text = node.AddComponent<ui::Text>("", 34);
  text.SetColor(tween::Color{1, 1, 1, 0.85f});
  text.SetAlignment(align, ui::Text::VAlign::Bottom);
  // With wrapping off a long id stays on one line and relies on the auto sizing to fit the box.
  text.SetWrap(false);
  text.SetAutoSize(true, 16);
  return text;
}

}  // namespace

OpeningRootPanel& OpeningRootPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch();
  auto& panel = node.AddComponent<OpeningRootPanel>();

  auto& logo = Scripts::Common::LogoPanel::Create(node, "LogoPanel", {900, 300});
  // The logo is placed from the top edge and the start button from the bottom edge, so a taller
  // screen widens the gap between them.
  logo.GetNode().SetAnchors({0.5f, 1}, {0.5f, 1});
  logo.GetNode().SetAnchoredPosition({0, -720});
  panel.LogoPanel = logo;

  auto& start = ButtonPanel::Create(node, "StartButton", {520, 150}, ButtonPanel::ColorTypes::Green, "Start",
                                    ButtonPanel::RoundTypes::Both, 60);
  start.GetNode().SetAnchors({0.5f, 0}, {0.5f, 0});
  start.GetNode().SetAnchoredPosition({0, 560});
  panel.StartButton = start;

  panel.versionText = CornerText(node, "VersionText", {0, 0}, ui::Text::HAlign::Left);
  panel.userIdText = CornerText(node, "UserIdText", {1, 0}, ui::Text::HAlign::Right);
  return panel;
}

std::string OpeningRootPanel::UserIdLine() {
  const auto id = ::Common::Authenticator::Singleton().GetUserId();
  return id ? "ID : " + *id : "";
}

void OpeningRootPanel::Start() {
  // The button stays hidden until the queued opening has finished, so the sequence cannot be
  // started during the logo animation.
  StartButton->GetNode().SetActive(false);
  const tween::Liveness alive = TweenLiveness();
  tween::Sequence opening = LogoPanel->StartOpening();
  opening.SetLink(*this);
  ::Common::CommandQueue::Instance().Enqueue(opening, [this, alive] {
    // The queue is shared and can outlive this panel, hence the token check before any member is
    // read.
    if (alive.expired()) return;
    if (auto* logo = LogoPanel.Get()) logo->StartRotatingCard();
    if (auto* start = StartButton.Get()) start->GetNode().SetActive(true);
  });
  versionText->SetText("Version " + ui::Device::AppVersion());
  // The id is read once, here. On a first launch the line is empty, and a sign-in made later on
  // this screen does not refill it.
  userIdText->SetText(UserIdLine());
}

}  // namespace Orvane::Scripts::Opening::Views
