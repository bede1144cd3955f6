// The banner that tells the player that the opponent has levelled up.
#pragma once

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class OpponentLevelUpPanel : public ui::Component {
 public:
  static constexpr double _duration = 0.5;

  ui::Ref<ui::Text> Text;
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  // Adds the banner to s and returns it: "The Opponent Level Up \r\n{0} > {1}" with the level
  // before and currentLevel fades in while growing to 1.3 times its size, fades out, and hides.
  tween::Sequence Show(tween::Sequence s, int currentLevel);

 protected:
  void Start() override;
};

}  // namespace Orvane::Scripts::Match::Players::Views
