// One of the player's four action buttons: a two-layer button that slides in when it becomes
// usable and out when it stops being usable. Draw and Spell slide out to the right, Stay and
// Surrender to the left.
#pragma once

#include <string>

#include "platform/tween/tween.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Match::Players::Views {

enum class ActionButtonTypes { Draw = 0, Spell = 1, Stay = 2, Surrender = 3 };

class ActionPanel : public Scripts::Common::ButtonPanel {
 public:
  enum class Movement { In = 0, Keep = 1, Out = 2 };

  // How far a button slides out, in slide units.
  static constexpr float Distance = 0.8f;
  // Design units of one slide unit: 0.8 of it takes a button of the players area (at most 360
  // wide, at most 20 from the screen's edge) wholly off the 1080-wide canvas.
  static constexpr float SlideUnit = 500;
  static constexpr double MoveDuration = 0.3;

  ActionButtonTypes ActionType = ActionButtonTypes::Draw;

  // Builds the standard two-layer look (like ButtonPanel::Create) as an action button.
  static ActionPanel& Create(ui::Node& parent, const std::string& name, ui::Vec2 size, ColorTypes color,
                             ActionButtonTypes type, float fontSize = 44);

  // Adds the button's move for a new state to s and returns s: at 0 a callback sets the
  // interactable flag to isActive; an out button that becomes active slides in, an in button
  // that becomes inactive slides out, anything else stays where it is.
  tween::Sequence Move(tween::Sequence s, bool isActive);
  // The movement for a new state; updates whether the button is in.
  Movement GetMovement(bool isActive);

  bool IsIn() const { return _isIn; }
  float InPositionX() const { return _inPositionX; }
  float OutPositionX() const { return _outPositionX; }

 protected:
  void Start() override;

 private:
  bool _isIn = false;
  float _inPositionX = 0;
  float _outPositionX = 0;
};

}  // namespace Orvane::Scripts::Match::Players::Views
