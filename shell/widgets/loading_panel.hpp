// The loading overlay: a spinning number card over a dimmed screen and a status text whose dots
// count up, faded in and out.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/number_card_look.hpp"

namespace Orvane::Scripts::Common {

class LoadingPanel : public ui::Component {
 public:
  ui::Ref<NumberCardLook> Card;
  ui::Ref<ui::Text> StatusText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  static constexpr double fadeDuration = 0.3;
  static constexpr double repeatAnimationDuration = 1;
  static constexpr float rotate_x = 0, rotate_y = 360, rotate_z = 350;

  // Builds the standard look filling parent: dimmed backdrop, card in the middle, status below.
  static LoadingPanel& Create(ui::Node& parent, const std::string& name = "LoadingPanel");

  LoadingPanel() = default;
  // A copy gets its own sequences when it starts.
  LoadingPanel(const LoadingPanel& other);
  ~LoadingPanel() override;

  // Shows the panel fading in, dresses the card at random (a number from 1 to 11, rainbow or
  // base look with equal odds), spins it and cycles "status .", "status ..", "status ..." every
  // third of a second. A second call replaces the status cycle.
  void StartRotateWithStatus(const std::string& status);
  // Fades out in 0.3 s and then hides the panel; the spin and the status cycle pause at once.
  void StopRotating();

  // Tests: seeds the card's dressing.
  void SetRandomSeed(std::uint32_t seed) { _random.seed(seed); }
  const tween::Sequence& RotationSequence() const { return _rotationSequence; }
  const tween::Sequence& TextSequence() const { return _textSequence; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void SetUp();
  void DressCard();

  bool _setUp = false;
  bool _started = false;  // StartRotateWithStatus ran before the panel's own start
  tween::Sequence _rotationSequence;
  tween::Sequence _textSequence;
  tween::Sequence _fadeSequence;
  std::mt19937 _random{std::random_device{}()};
};

}  // namespace Orvane::Scripts::Common
