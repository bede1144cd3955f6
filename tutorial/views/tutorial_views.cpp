// The tutorial's overlay views.
#include "tutorial/views/tutorial_views.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Tutorial::Views {

using Scripts::Common::OrvaneColor;

// Builds a fresh value on each call and keeps no shared state. All three Create functions below
// pass it to their builder, so a change here reaches the dimming layer, the pop-up and the arrow
// together.
overlay::Look TutorialLook() {
  overlay::Look look;
  look.Dim = ui::Color{0.0f, 0.0f, 0.03f, 0.72f};
  look.CutOutFrame = OrvaneColor::LevelUpYellow;
  look.PopupBackground = ui::Color{1, 1, 1, 0.97f};
  look.PopupOutline = OrvaneColor::ButtonPurple;
  look.TitleColor = OrvaneColor::CardDarkBlue;
  look.MessageColor = OrvaneColor::SpellBlack;
  look.ButtonColor = OrvaneColor::ButtonPurple;
  look.ButtonLabelColor = ui::Color{1, 1, 1, 1};
  look.ArrowColor = OrvaneColor::LevelUpYellow;
  look.ArrowSprite = TutorialArrow::SpritePath;
  look.PopupSize = {940, 480};
  return look;
}

TutorialOverlay& TutorialOverlay::Create(ui::Node& parent, const std::string& name) {
  TutorialOverlay& layer = overlay::BuildDimLayer<TutorialOverlay>(parent, TutorialLook(), name);
  // Unmask is a second handle to the base layer's CutOut, copied once after the build; code that
  // later points CutOut elsewhere must set Unmask again.
  layer.Unmask = layer.CutOut.Get();
  return layer;
}

TutorialPopupPanel& TutorialPopupPanel::Create(ui::Node& parent, const std::string& name) {
  TutorialPopupPanel& popup = overlay::BuildPopup<TutorialPopupPanel>(parent, TutorialLook(), name);
  // Taken from the finished pop-up, so ButtonAreaPanel and the base's ButtonArea refer to the same
  // node.
  popup.ButtonAreaPanel = popup.ButtonArea.Get();
  return popup;
}

TutorialArrow& TutorialArrow::Create(ui::Node& parent, const std::string& name) {
  // The arrow adds no reference of its own, so the builder's result is returned directly; its
  // picture arrives through the look's ArrowSprite.
  return overlay::BuildArrow<TutorialArrow>(parent, TutorialLook(), name);
}

}  // namespace Orvane::Scripts::Match::Tutorial::Views
