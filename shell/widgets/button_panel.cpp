// The two-layer button: colour schemes, inactive look, corner rounding and the standard look.
#include "shell/widgets/button_panel.hpp"

#include "shell/sound/sound_manager.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Common {
namespace {

// Maps a colour type to three colours and puts them, the title and the corner radii on the
// button's layers. Create paints the button at once, and Start applies the stored fields again, so
// values changed in between take effect. The inactive look leaves the stored colour type alone,
// which is what lets a plain SetActiveColor() bring the scheme back. The colour methods check each
// reference, so a partly wired button still gets the colours it can show.
struct Scheme {
  Color32 label, base, shadow;
};

constexpr Color32 kBlack{0, 0, 0, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

std::optional<Scheme> SchemeOf(ButtonPanel::ColorTypes c) {
  using C = ButtonPanel::ColorTypes;
  switch (c) {
    case C::White:
      // The one scheme with a black label, as white text would vanish on the white base.
      return Scheme{kBlack, kWhite, OrvaneColor::ButtonWhiteShadow};
    case C::Red:
      return Scheme{kWhite, OrvaneColor::ButtonRed, OrvaneColor::ButtonRedShadow};
    case C::Green:
      return Scheme{kWhite, OrvaneColor::ButtonGreen, OrvaneColor::ButtonGreenShadow};
    case C::Purple:
      return Scheme{kWhite, OrvaneColor::ButtonPurple, OrvaneColor::ButtonPurpleShadow};
    case C::Blue:
      return Scheme{kWhite, OrvaneColor::ButtonBlue, OrvaneColor::ButtonBlueShadow};
    case C::Gray:
      return Scheme{kWhite, OrvaneColor::ButtonGray, OrvaneColor::ButtonGrayShadow};
    case C::LightBrown:
      return Scheme{kWhite, OrvaneColor::ButtonLightBrown, OrvaneColor::ButtonLightBrownShadow};
    case C::Brown:
      return Scheme{kWhite, OrvaneColor::ButtonBrown, OrvaneColor::ButtonBrownShadow};
  }
  // Reached when the value matches no enumerator; SetActiveColor then leaves the painted colours
  // as they are.
  return std::nullopt;
}

void ApplyRadii(const ui::Ref<ui::Image>& image, const ui::CornerRadii& radii) {
  if (ui::Image* i = image.Get()) i->SetCornerRadii(radii);
}

}  // namespace

ButtonPanel& ButtonPanel::Create(ui::Node& parent, const std::string& name, ui::Vec2 size, ColorTypes color,
                                 const std::string& title, RoundTypes round, float fontSize) {
  ButtonPanel& panel = BuildLook<ButtonPanel>(parent, name, size, color, round, fontSize);
  panel.ButtonTitle = title;
  // Coloured at once too, so that the button looks right before its first frame.
  panel.SetActiveColor();
  if (!title.empty()) panel.ButtonText->SetText(title);
  return panel;
}

void ButtonPanel::Start() {
  if (SpriteAsset && ButtonText) ButtonText->SetSpriteSet(SpriteAsset);
  if (!ButtonTitle.empty() && ButtonText) ButtonText->SetText(ButtonTitle);
  // Paints the active scheme whatever was shown before, so an inactive look has to be set after
  // Start to last.
  SetActiveColor();
  std::optional<ui::CornerRadii> radii;
  switch (RoundType) {
    case RoundTypes::Both:
      radii = ui::CornerRadii{CornerRadius, CornerRadius, CornerRadius, CornerRadius};
      break;
    case RoundTypes::Left:
      // The first and fourth radii belong to the left corners, the second and third to the right:
      // Left gives 20, 0, 0, 20.
      radii = ui::CornerRadii{CornerRadius, 0, 0, CornerRadius};
      break;
    case RoundTypes::Right:
      radii = ui::CornerRadii{0, CornerRadius, CornerRadius, 0};
      break;
    case RoundTypes::None:
      break;
  }
  // With None nothing is applied, so the images keep the radii they have; in the standard look
  // that is the 20 on all corners from BuildLook.
  if (radii) {
    ApplyRadii(BaseModifier, *radii);
    ApplyRadii(ShadowModifier, *radii);
  }
}

void ButtonPanel::SetInteractable(bool interactable) {
  // Kept in a field too, so GetInteractable answers without a Button. The colours do not change
  // here; the caller picks the look.
  _interactable = interactable;
  if (ui::Button* b = Button.Get()) b->SetInteractable(interactable);
}

void ButtonPanel::SetActiveColor(std::optional<ColorTypes> c) {
  if (c) ColorType = *c;
  const std::optional<Scheme> scheme = SchemeOf(ColorType);
  if (!scheme) return;
  if (ui::Text* t = ButtonText.Get()) t->SetColor(scheme->label);
  if (ui::Image* i = BaseImage.Get()) i->SetColor(scheme->base);
  if (ui::Image* i = ShadowImage.Get()) i->SetColor(scheme->shadow);
}

void ButtonPanel::SetInactiveColor() {
  if (ui::Text* t = ButtonText.Get()) t->SetColor(kWhite);
  if (ui::Image* i = BaseImage.Get()) i->SetColor(OrvaneColor::ButtonInactive);
  if (ui::Image* i = ShadowImage.Get()) i->SetColor(OrvaneColor::ButtonInactiveShadow);
}

void ButtonPanel::PlayClickSound() {
  // Without a SoundManager instance the click stays silent.
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(SEType::ButtonClick);
}

}  // namespace Orvane::Scripts::Common
