// One number card of the match: its parts, its two colour schemes, its glow, the mana badge a
// draw may show, and the face switch of a turned card (CardRotation).
//
// A card is face up at rotation (0, 0, 0) and face down at (0, 180, 0). CardRotation shows the
// back while the card faces away from the viewer, so the face switches exactly when a rotation
// passes the edge-on point.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

// The face switch: CardBack shown while the card faces away, CardFront otherwise.
class CardRotation : public ui::Component {
 public:
  ui::Ref<ui::Node> CardFront;
  ui::Ref<ui::Node> CardBack;
  bool showingBack = false;

  // Applies the switch now (it also runs every frame).
  void Refresh();

 protected:
  void Awake() override { Refresh(); }
  void LateUpdate(double) override { Refresh(); }
};

class NumberCardView : public ui::Component {
 public:
  // The resource folder of the card pictures.
  static constexpr const char* _imgFilePath = "Sprites/Match/Numbers/Cards/";
  // The design size of a card on the table.
  static constexpr ui::Vec2 CardSize{150, 210};

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Text> CenterNumberText;
  std::vector<ui::Ref<ui::Text>> NumberTexts;
  ui::Ref<ui::Text> BackNumberText;
  // The darker plate the back number sits on; shown and hidden with it.
  ui::Ref<ui::Image> BackNumberPlate;
  ui::Ref<ui::Image> StrokeImage;
  ui::Ref<ui::Image> LeftTopCircleImage;
  ui::Ref<ui::Image> RightBottomCircleImage;
  ui::Ref<ui::Image> GlowImage;
  ui::Ref<ui::Button> BackButton;
  // The gain-mana badge object (hidden unless a draw shows it) and its parts.
  ui::Ref<ui::Node> GainManaPanel;
  ui::Ref<ui::CanvasGroup> GainManaCanvasGroup;
  ui::Ref<ui::Text> GainManaText;

  // Builds a card template (inactive) named name under parent; copies of it are the cards.
  static ui::Node& BuildTemplate(ui::Node& parent, const std::string& name, ui::Vec2 size = CardSize);

  NumberCardView() = default;
  // A copy gets its own glow sequence when it awakes.
  NumberCardView(const NumberCardView& other);

  int Number() const { return _number; }
  // Stores the number and writes it into every number text and the back number.
  void SetNumber(int number);
  // Shows or hides the back number together with its plate (the player's own face-down card).
  void ShowBackNumber(bool shown);
  void StartGlowing();
  void StopGlowing();
  bool IsGlowing() const { return _glowing; }
  // Blue scheme: base frame, blue circles, dark blue number without gradient.
  void SetBaseColor();
  // Rainbow scheme: rainbow frame, orange and violet circles, white number under the rainbow.
  void SetRainbowColor();
  bool IsRainbow() const { return _rainbow; }
  // Fills the badge: "<label> +N", or "+N" without a label.
  void SetGainMana(const std::optional<std::string>& bonusManaText, int gainMana);
  // The glow's looping sequence (empty until the card awoke).
  const tween::Sequence& GlowAnimation() const { return _glowAnimation; }

 protected:
  void Awake() override;

 private:
  int _number = 0;
  bool _rainbow = false;
  bool _glowing = false;
  tween::Sequence _glowAnimation{};
  bool _glowBuilt = false;
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
