// A short centred message ("Match is over", a game's end).
#pragma once

#include <string>

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

class MessagePanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.25;

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Text> MessageText;

  static MessagePanel& Create(ui::Node& parent, const std::string& name = "MessagePanel");

  // Fades in with message, holds for duration seconds, fades out (duration + 0.5 s in all).
  tween::Sequence ShowMessageAnimation(const std::string& message, double duration);

 protected:
  void Awake() override;
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
