// Easing curves by their standard names, and the default ease of tweens that name none.
#pragma once

#include <optional>
#include <string_view>

namespace tween {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The ease of a tween that names none. Sequences are linear unless given an ease.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The curve at t in [0, 1]: 0 at 0 and exactly 1 at 1. Back and elastic curves leave [0, 1]
// on the way. t outside [0, 1] is clamped.
float Evaluate(Ease ease, float t);

// "Linear", "InSine", "OutQuad", ... (the enumerator's name) and back; unknown names give nullopt.
std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace tween
