// The sliding action buttons.
#include "match/players/views/action_panel.hpp"

#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::Players::Views {

ActionPanel& ActionPanel::Create(ui::Node& parent, const std::string& name, ui::Vec2 size, ColorTypes color,
                                 ActionButtonTypes type, float fontSize) {
  auto& panel = BuildLook<ActionPanel>(parent, name, size, color, RoundTypes::Both, fontSize);
  // Start reads the type to choose the label and the side to slide to, so it has to be set before
  // Start runs.
  panel.ActionType = type;
  panel.SetActiveColor();
  return panel;
}

void ActionPanel::Start() {
  ButtonPanel::Start();
  SetInteractable(false);
  // The place where the layout put the button is its shown position. It must be read before the
  // button is moved out below.
  _inPositionX = GetNode().GetPosition().x;
  const bool right = ActionType == ActionButtonTypes::Draw || ActionType == ActionButtonTypes::Spell;
  // Draw and Spell hide towards larger x, Stay and Surrender towards smaller x. For a shown x of
  // 100 and a slide of 300, Draw waits at 400 and Stay at -200.
  _outPositionX = _inPositionX + (right ? Distance : -Distance) * SlideUnit;
  if (ui::Text* label = ButtonText.Get()) {
    switch (ActionType) {
      case ActionButtonTypes::Draw:
        label->SetText("Draw \n +10 Mana");
        break;
      case ActionButtonTypes::Spell:
        label->SetText("Spell");
        break;
      case ActionButtonTypes::Stay:
        label->SetText("Stay");
        break;
      case ActionButtonTypes::Surrender:
        label->SetText("Surrender");
        break;
    }
  }
  // Every button starts out of sight and disabled.
  ui::Vec3 p = GetNode().GetPosition();
  p.x = _outPositionX;
  GetNode().SetPosition(p);
  _isIn = false;
}

// Updates _isIn as well as answering, so call it once per change: true, true, false gives In,
// Keep, Out.
ActionPanel::Movement ActionPanel::GetMovement(bool isActive) {
  if (!_isIn && isActive) {
    _isIn = true;
    return Movement::In;
  }
  if (_isIn && !isActive) {
    _isIn = false;
    return Movement::Out;
  }
  return Movement::Keep;
}

tween::Sequence ActionPanel::Move(tween::Sequence s, bool isActive) {
  const Movement movement = GetMovement(isActive);
  ui::Ref<ActionPanel> self(this);
  // The flag is set even when the button keeps its place, but only when the sequence plays,
  // whereas _isIn has already changed.
  s.InsertCallback(0, [self, isActive] {
    if (ActionPanel* panel = self.Get()) panel->SetInteractable(isActive);
  });
  if (movement == Movement::In) s.Join(tween::DOMoveX(GetNode(), _inPositionX, MoveDuration));
  if (movement == Movement::Out) s.Join(tween::DOMoveX(GetNode(), _outPositionX, MoveDuration));
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
