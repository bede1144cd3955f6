// The banner that announces whose turn it is: one second in all, with its sound at the start.
#pragma once

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class TurnChangePanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.25;
  static constexpr double _intervalDuration = 0.5;

  ui::Ref<ui::Text> MessageText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Node> MessagePanel;  // carries the banner's background image

  // A new sequence: the turn-change sound at 0; the banner in the player's blue ("Your Turn") or
  // the opponent's red ("Opponent Turn") fades in, stays, fades out and hides.
  tween::Sequence Show(bool isMyTurn);

 protected:
  void Awake() override;
};

}  // namespace Orvane::Scripts::Match::Players::Views
