// The title logo: a card that spins now and then beside the game's name, an opening animation
// and a move onto another place of the screen.
#pragma once

#include <string>

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"

namespace Orvane::Scripts::Common {

class LogoPanel : public ui::Component {
 public:
  ui::Ref<ui::Image> CardImage;
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  static constexpr double repeatAnimationDuration = 1;
  static constexpr double restBetweenTurns = 3;
  static constexpr float rotate_x = 0, rotate_y = 360, rotate_z = 350;

  // Builds the standard look under parent: the spinning card and the rainbow "ORVANE" title.
  static LogoPanel& Create(ui::Node& parent, const std::string& name = "LogoPanel", ui::Vec2 size = {900, 300});

  LogoPanel() = default;
  // A copy builds its own rotation sequence when it starts.
  LogoPanel(const LogoPanel& other);
  ~LogoPanel() override;

  // A sequence (not played) that shows the panel at alpha 0 and scale 1.5, then scales it to 1
  // while fading it in, both in 1 s.
  tween::Sequence StartOpening();
  // A sequence (not played) that moves the logo onto target's world position in 0.5 s while
  // scaling it to target's width over its own, so that it lands on and fills the target.
  tween::Sequence StartMoving(ui::Node& target);
  // Plays and pauses the card's turn: one turn in 1 s (in-out sine), then a 3 s rest, repeated.
  void StartRotatingCard();
  void StopRotatingCard();

  const tween::Sequence& RotationSequence() const { return _rotationSequence; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void SetUp();
  bool _setUp = false;
  tween::Sequence _rotationSequence;
};

}  // namespace Orvane::Scripts::Common
