// The game's fixed colour palette and its rainbow text gradient.
#pragma once

#include <cstdint>

#include "platform/tween/target.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Common {

// An 8-bit RGBA colour; converts to the toolkit's float colour where one is expected.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  // Packed as 0xRRGGBBAA, the way the palette writes its colours (#D74651FF).
  constexpr std::uint32_t Rgba() const {
    return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | std::uint32_t{a};
  }
  constexpr tween::Color ToColor() const { return tween::Color::FromRgba(Rgba()); }
  constexpr operator tween::Color() const { return ToColor(); }
  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

struct OrvaneColor {
  static constexpr Color32 BackgroundWhite{255, 255, 255, 128};
  static constexpr Color32 BackgroundBlack{0, 0, 0, 128};
  static constexpr Color32 SpellBlack{38, 45, 48, 255};
  static constexpr Color32 LevelUpYellow{215, 180, 0, 255};
  static constexpr Color32 ButtonInactive{234, 234, 234, 255};
  static constexpr Color32 ButtonInactiveShadow{221, 221, 221, 255};
  static constexpr Color32 ButtonWhiteShadow{173, 169, 164, 255};
  static constexpr Color32 ButtonRed{189, 35, 35, 255};
  static constexpr Color32 ButtonRedShadow{134, 7, 7, 255};
  static constexpr Color32 ButtonGreen{15, 170, 96, 255};
  static constexpr Color32 ButtonGreenShadow{0, 126, 66, 255};
  static constexpr Color32 ButtonPurple{119, 43, 216, 255};
  static constexpr Color32 ButtonPurpleShadow{87, 12, 182, 255};
  static constexpr Color32 ButtonBlue{25, 159, 189, 255};
  static constexpr Color32 ButtonBlueShadow{0, 107, 131, 255};
  static constexpr Color32 ButtonGray{89, 106, 113, 255};
  static constexpr Color32 ButtonGrayShadow{48, 68, 76, 255};
  static constexpr Color32 ButtonLightBrown{195, 154, 117, 255};
  static constexpr Color32 ButtonLightBrownShadow{130, 97, 68, 255};
  static constexpr Color32 ButtonBrown{151, 92, 12, 255};
  static constexpr Color32 ButtonBrownShadow{104, 61, 0, 255};
  static constexpr Color32 Level1{124, 176, 94, 255};
  static constexpr Color32 Level2{37, 159, 192, 255};
  static constexpr Color32 Level3{66, 95, 216, 255};
  static constexpr Color32 Level4{134, 68, 221, 255};
  static constexpr Color32 LevelInactive{101, 100, 100, 255};
  static constexpr Color32 OpponentRed{189, 35, 35, 255};
  static constexpr Color32 PlayerBlue{25, 81, 189, 255};
  static constexpr Color32 HealthBetYellow{228, 207, 14, 255};
  static constexpr Color32 CardDarkBlue{15, 10, 94, 255};
  static constexpr Color32 CardRainbowLeftTop{244, 85, 7, 255};
  static constexpr Color32 CardRainbowRightBottom{104, 53, 253, 255};
  static constexpr Color32 CardBaseBlue{19, 46, 141, 255};
  static constexpr Color32 ScoreBustRed{215, 70, 81, 255};
  static constexpr Color32 ScoreSafeGreen{92, 170, 15, 255};

  // The corners of the rainbow text gradient.
  static constexpr Color32 RainbowTopLeft{244, 85, 7, 255};
  static constexpr Color32 RainbowMiddle{119, 210, 1, 255};
  static constexpr Color32 RainbowBottomRight{104, 53, 253, 255};

  // Fills textGradient with the rainbow (orange top left, green top right and bottom left,
  // violet bottom right) and returns it.
  static ui::Gradient& RainbowGradient(ui::Gradient& textGradient) {
    textGradient.topLeft = RainbowTopLeft;
    textGradient.topRight = RainbowMiddle;
    textGradient.bottomLeft = RainbowMiddle;
    textGradient.bottomRight = RainbowBottomRight;
    return textGradient;
  }
  // A new rainbow gradient.
  static ui::Gradient RainbowGradient() {
    ui::Gradient g;
    return RainbowGradient(g);
  }
};

}  // namespace Orvane::Scripts::Common
