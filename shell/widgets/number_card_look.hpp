// The look of a number card where a card is only shown, not played: a frame, two corner circles,
// the number in the middle and in the circles, and the back shown while the card is turned away.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Common {

class NumberCardLook : public ui::Component {
 public:
  ui::Ref<ui::Node> CardFront;
  ui::Ref<ui::Node> CardBack;
  ui::Ref<ui::Image> StrokeImage;
  ui::Ref<ui::Image> LeftTopCircleImage;
  ui::Ref<ui::Image> RightBottomCircleImage;
  ui::Ref<ui::Text> CenterNumberText;
  std::vector<ui::Ref<ui::Text>> NumberTexts;

  // Builds a card of the given size (5:7 looks right) under parent, in the base look.
  static NumberCardLook& Create(ui::Node& parent, const std::string& name, ui::Vec2 size = {240, 336});

  int GetNumber() const { return _number; }
  // Writes the number into the centre and the corner texts.
  void SetNumber(int number);
  // Blue frame and circles, dark blue number.
  void SetBaseColor();
  // Rainbow frame, orange and violet circles, white number under the rainbow gradient.
  void SetRainbowColor();
  bool IsRainbow() const { return _rainbow; }

 protected:
  // Shows the back while the card is turned away from the viewer.
  void LateUpdate(double dt) override;

 private:
  int _number = 0;
  bool _rainbow = false;
};

}  // namespace Orvane::Scripts::Common
