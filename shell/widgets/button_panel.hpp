// The game's two-layer rounded button: a coloured base over a darker shadow, a rich-text label,
// eight colour schemes, an inactive look and four ways of rounding its corners.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Common {

class ButtonPanel : public ui::Component {
 public:
  enum class RoundTypes { None = 0, Left = 1, Right = 2, Both = 3 };
  enum class ColorTypes { White = 0, Red = 1, Green = 2, Purple = 3, Blue = 4, Gray = 5, LightBrown = 6, Brown = 7 };

  // Corner radius of the rounded sides, in design units.
  static constexpr float CornerRadius = 20;
  // How far the shadow shows below the base, in design units (standard look).
  static constexpr float ShadowDepth = 10;

  // References set on the screen.
  ui::Ref<ui::Button> Button;
  ui::Ref<ui::Text> ButtonText;
  ui::Ref<ui::Image> BaseImage;
  ui::Ref<ui::Image> ShadowImage;
  // The images whose corner radii the round type sets (the base and the shadow themselves in the
  // standard look).
  ui::Ref<ui::Image> BaseModifier;
  ui::Ref<ui::Image> ShadowModifier;

  // Values set on the screen, applied at start.
  std::string ButtonTitle;                     // applied when not empty
  std::shared_ptr<ui::SpriteSet> SpriteAsset;  // applied when set
  RoundTypes RoundType = RoundTypes::None;
  ColorTypes ColorType = ColorTypes::White;

  // Builds the standard look under parent: a node of the given size holding the shadow, the base
  // (raised by ShadowDepth) and the centred label, with the click sound as its first click
  // listener. Values are stored and applied when the panel starts.
  static ButtonPanel& Create(ui::Node& parent, const std::string& name, ui::Vec2 size, ColorTypes color,
                             const std::string& title = "", RoundTypes round = RoundTypes::Both,
                             float fontSize = 44);

  bool GetInteractable() const { return _interactable; }
  // Also sets the clickable control's interactable flag.
  void SetInteractable(bool interactable);

  // Colours the button with c (which becomes the stored colour type), or with the stored one.
  // A value outside the enumeration changes nothing.
  void SetActiveColor(std::optional<ColorTypes> c = std::nullopt);
  // White label on the inactive greys; the stored colour type stays for a later SetActiveColor().
  void SetInactiveColor();
  // Plays the button-click sound effect (the handler of the buttons' clicks).
  static void PlayClickSound();

 protected:
  // Builds the standard look (see Create) with a panel component of type P (ButtonPanel or a
  // panel derived from it) and returns the panel, its colour type set but not yet applied.
  template <class P>
  static P& BuildLook(ui::Node& parent, const std::string& name, ui::Vec2 size, ColorTypes color, RoundTypes round,
                      float fontSize);

  void Start() override;

 private:
  bool _interactable = true;
};

template <class P>
P& ButtonPanel::BuildLook(ui::Node& parent, const std::string& name, ui::Vec2 size, ColorTypes color,
                          RoundTypes round, float fontSize) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);
  const ui::CornerRadii rounded{CornerRadius, CornerRadius, CornerRadius, CornerRadius};

  ui::Node& shadowNode = node.AddChild("Shadow");
  shadowNode.Stretch();
  auto& shadow = shadowNode.AddComponent<ui::Image>();
  shadow.SetCornerRadii(rounded);

  ui::Node& baseNode = node.AddChild("Base");
  baseNode.Stretch(0, ShadowDepth, 0, 0);
  auto& base = baseNode.AddComponent<ui::Image>();
  base.SetCornerRadii(rounded);

  ui::Node& labelNode = baseNode.AddChild("Label");
  labelNode.Stretch(12, 4, 12, 4);
  auto& label = labelNode.AddComponent<ui::Text>("", fontSize);
  label.SetBold(true);
  label.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  label.SetWrap(false);
  label.SetAutoSize(true, fontSize * 0.5f);
  label.SetRaycastTarget(false);

  auto& button = node.AddComponent<ui::Button>();
  button.SetTargetGraphic(&base);
  button.OnClick().Add([] { PlayClickSound(); });

  auto& panel = node.AddComponent<P>();
  panel.Button = button;
  panel.ButtonText = label;
  panel.BaseImage = base;
  panel.ShadowImage = shadow;
  panel.BaseModifier = base;
  panel.ShadowModifier = shadow;
  panel.RoundType = round;
  panel.ColorType = color;
  return panel;
}

}  // namespace Orvane::Scripts::Common
