// The sliding action buttons.
#include "match/players/views/action_panel.hpp"

#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::Players::Views {

ActionPanel& ActionPanel::Create(ui::Node& parent, const std::string& name, ui::Vec2 size, ColorTypes color,
                                 ActionButtonTypes type, float fontSize) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);
  const ui::CornerRadii rounded{CornerRadius, CornerRadius, CornerRadius, CornerRadius};

  ui::Node& shadowNode = node.AddChild("Shadow");
  shadowNode.Stretch();
  auto& shadow = shadowNode.AddComponent<ui::Image>();
  shadow.SetCornerRadii(rounded);

  ui::Node& baseNode = node.AddChild("Base");
  baseNode.Stretch(0, ShadowDepth, 0, 0);
  auto& base = baseNode.AddComponent<ui::Image>();
  base.SetCornerRadii(rounded);

  ui::Node& labelNode = baseNode.AddChild("Label");
  labelNode.Stretch(12, 4, 12, 4);
  auto& label = labelNode.AddComponent<ui::Text>("", fontSize);
  label.SetBold(true);
  label.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  label.SetWrap(false);
  label.SetAutoSize(true, fontSize * 0.5f);
  label.SetRaycastTarget(false);

  auto& button = node.AddComponent<ui::Button>();
  button.SetTargetGraphic(&base);
  button.OnClick().Add([] { PlayClickSound(); });

  auto& panel = node.AddComponent<ActionPanel>();
  panel.Button = button;
  panel.ButtonText = label;
  panel.BaseImage = base;
  panel.ShadowImage = shadow;
  panel.BaseModifier = base;
  panel.ShadowModifier = shadow;
  panel.RoundType = RoundTypes::Both;
  panel.ColorType = color;
  panel.ActionType = type;
  panel.SetActiveColor();
  return panel;
}

void ActionPanel::Start() {
  ButtonPanel::Start();
  SetInteractable(false);
  _inPositionX = GetNode().GetPosition().x;
  const bool right = ActionType == ActionButtonTypes::Draw || ActionType == ActionButtonTypes::Spell;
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
  s.InsertCallback(0, [self, isActive] {
    if (ActionPanel* panel = self.Get()) panel->SetInteractable(isActive);
  });
  if (movement == Movement::In) s.Join(tween::DOMoveX(GetNode(), _inPositionX, MoveDuration));
  if (movement == Movement::Out) s.Join(tween::DOMoveX(GetNode(), _outPositionX, MoveDuration));
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
