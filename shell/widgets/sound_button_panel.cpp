// A sound switch of the settings panel.
#include "shell/widgets/sound_button_panel.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "shell/sound/user_preferences.hpp"
#include "shell/widgets/orvane_color.hpp"
#include "shell/widgets/widget_sprites.hpp"

namespace Orvane::Scripts::Common {

// Ties one stored sound switch to a labelled button. Create fills in the references and the type
// that Start reads; Start shows the stored state and registers the click handler, which OnDestroy
// removes. A click runs Toggle, which stores the opposite value and redraws through Show. The copy
// constructor leaves out _clickListener, so a copy cannot remove the original's handler.
SoundButtonPanel::SoundButtonPanel(const SoundButtonPanel& other)
    : ui::Component(other),
      LabelText(other.LabelText),
      ButtonPanel(other.ButtonPanel),
      SpeakerOnSpriteAsset(other.SpeakerOnSpriteAsset),
      SpeakerOffSpriteAsset(other.SpeakerOffSpriteAsset),
      SoundType(other.SoundType) {}

SoundButtonPanel& SoundButtonPanel::Create(ui::Node& parent, const std::string& name, SoundTypes type,
                                           ui::Vec2 size) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);

  ui::Node& labelNode = node.AddChild("Label");
  // The label takes the left half and the button 45 percent of the width: at 560 that is 280 and
  // 252, leaving a gap of 28.
  labelNode.SetAnchors({0, 0}, {0.5f, 1});
  labelNode.SetSizeDelta({0, 0});
  auto& label = labelNode.AddComponent<ui::Text>("", 52);
  label.SetBold(true);
  label.SetColor(OrvaneColor::SpellBlack);
  label.SetAlignment(ui::Text::HAlign::Left, ui::Text::VAlign::Middle);
  label.SetRaycastTarget(false);

  const float buttonWidth = size.x * 0.45f;
  // The button's text is just sprite 0 of its sprite set, so Show changes the icon by swapping the
  // set.
  Common::ButtonPanel& button =
      Common::ButtonPanel::Create(node, "Button", {buttonWidth, size.y}, ButtonPanel::ColorTypes::Green, "<sprite=0>",
                                  ButtonPanel::RoundTypes::Both, 64);
  // Anchor and pivot both sit at the middle of the right edge, so position 0 puts the button flush
  // against it.
  button.GetNode().SetAnchors({1, 0.5f}, {1, 0.5f});
  button.GetNode().SetPivot({1, 0.5f});
  button.GetNode().SetAnchoredPosition({0, 0});

  auto& panel = node.AddComponent<SoundButtonPanel>();
  panel.LabelText = label;
  panel.ButtonPanel = button;
  panel.SpeakerOnSpriteAsset = ui::SpriteSet::Load({WidgetSprites::SpeakerOn});
  panel.SpeakerOffSpriteAsset = ui::SpriteSet::Load({WidgetSprites::SpeakerOff});
  panel.SoundType = type;
  return panel;
}

bool SoundButtonPanel::ReadSwitch() const {
  switch (SoundType) {
    case SoundTypes::BGM:
      return UserPreferences::Instance().GetBGMEnabled();
    case SoundTypes::SE:
      return UserPreferences::Instance().GetSEEnabled();
  }
  throw std::logic_error(MissingSoundTypeMessage);
}

void SoundButtonPanel::Start() {
  // An undefined type is logged and leaves the button without a click handler; returning here also
  // keeps ReadSwitch from throwing.
  if (SoundType != SoundTypes::BGM && SoundType != SoundTypes::SE) {
    spdlog::error(MissingSoundTypeMessage);
    return;
  }
  if (ui::Text* label = LabelText.Get()) label->SetText(std::string(rec::EnumDescription(SoundType)));
  Show(ReadSwitch());
  if (Common::ButtonPanel* panel = ButtonPanel.Get(); panel && panel->Button) {
    // The liveness token is tested before this is used, in case a click arrives after the panel is
    // gone.
    _clickListener = panel->Button->OnClick().Add([alive = TweenLiveness(), this] {
      if (!alive.expired()) Toggle();
    });
  }
}

void SoundButtonPanel::OnDestroy() {
  // Empty when Start returned early or found no button.
  if (!_clickListener) return;
  if (Common::ButtonPanel* panel = ButtonPanel.Get(); panel && panel->Button) {
    panel->Button->OnClick().Remove(*_clickListener);
  }
  _clickListener.reset();
}

void SoundButtonPanel::Toggle() {
  // Reads the stored value rather than the shown one, so a switch changed elsewhere still flips
  // correctly. An undefined type throws here, before anything is stored.
  const bool next = !ReadSwitch();
  if (SoundType == SoundTypes::BGM) {
    UserPreferences::Instance().SetBGMEnabled(next);
  } else {
    UserPreferences::Instance().SetSEEnabled(next);
  }
  Show(next);
}

void SoundButtonPanel::Show(bool on) {
  Common::ButtonPanel* panel = ButtonPanel.Get();
  // Without a button nothing is drawn, but Toggle has already stored the new value.
  if (!panel) return;
  if (panel->ButtonText) panel->ButtonText->SetSpriteSet(on ? SpeakerOnSpriteAsset : SpeakerOffSpriteAsset);
  // Kept as the button's own sprite set, so that its start (if still to come) shows the same.
  panel->SpriteAsset = on ? SpeakerOnSpriteAsset : SpeakerOffSpriteAsset;
  panel->SetActiveColor(on ? ButtonPanel::ColorTypes::Green : ButtonPanel::ColorTypes::Red);
}

}  // namespace Orvane::Scripts::Common
