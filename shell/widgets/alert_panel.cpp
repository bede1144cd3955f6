// The alert dialog: filling it and its standard look.
#include "shell/widgets/alert_panel.hpp"

#include "platform/ui/layout.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Common {

// Builds the alert's node tree once and refills it for each use. Create wires the nodes it makes
// into the panel's references; SetMessageAndActions then removes the click listeners of the
// previous filling, sets the texts and puts the new actions on the buttons through Fill. The two
// stored listener ids link one filling to the next, since they let the panel remove just what it
// added itself. A copy starts without ids, because they belong to the source's listeners.
AlertPanel::AlertPanel(const AlertPanel& other)
    : ui::Component(other),
      TitleText(other.TitleText),
      MessageText(other.MessageText),
      LeftButton(other.LeftButton),
      RightButton(other.RightButton),
      RightPanel(other.RightPanel),
      SpriteAsset(other.SpriteAsset) {}

AlertPanel& AlertPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch();
  auto& backdrop = node.AddComponent<ui::Image>(OrvaneColor::BackgroundBlack);
  (void)backdrop;

  ui::Node& box = node.AddChild("Box");
  box.SetSize({900, 640});
  auto& boxImage = box.AddComponent<ui::Image>();
  boxImage.SetCornerRadii({36, 36, 36, 36});

  ui::Node& titleNode = box.AddChild("Title");
  titleNode.SetAnchors({0, 1}, {1, 1});
  titleNode.SetPivot({0.5f, 1});
  titleNode.Place({0, -48}, {0, 90});
  titleNode.SetSizeDelta({-96, 90});
  auto& title = titleNode.AddComponent<ui::Text>("", 56);
  title.SetBold(true);
  title.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  title.SetColor(OrvaneColor::SpellBlack);
  title.SetAutoSize(true, 28);

  ui::Node& messageNode = box.AddChild("Message");
  // The button row takes 48 + 130 = 178 units from the bottom and the title 48 + 90 = 138 from the
  // top, so margins of 200 and 150 keep the message clear of both.
  messageNode.Stretch(60, 200, 60, 150);
  auto& message = messageNode.AddComponent<ui::Text>("", 40);
  message.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  message.SetColor(OrvaneColor::SpellBlack);
  message.SetAutoSize(true, 22);
  message.SetLineSpacing(1.15f);

  ui::Node& row = box.AddChild("Buttons");
  row.SetAnchors({0, 0}, {1, 0});
  row.SetPivot({0.5f, 0});
  row.Place({0, 48}, {0, 130});
  // The anchors span the box, so the row is 900 - 96 = 804 wide; two buttons and the gap need 340
  // + 36 + 340 = 716.
  row.SetSizeDelta({-96, 130});
  auto& layout = row.AddComponent<ui::HorizontalLayoutGroup>();
  layout.spacing = 36;
  layout.childAlignment = ui::Alignment::MiddleCenter;

  ButtonPanel& left = ButtonPanel::Create(row, "LeftButton", {340, 124}, ButtonPanel::ColorTypes::Gray);
  ui::Node& rightPanel = row.AddChild("RightPanel");
  rightPanel.SetSize({340, 124});
  ButtonPanel& right = ButtonPanel::Create(rightPanel, "RightButton", {340, 124}, ButtonPanel::ColorTypes::Green);
  right.GetNode().Stretch();

  auto& panel = node.AddComponent<AlertPanel>();
  panel.TitleText = title;
  panel.MessageText = message;
  panel.LeftButton = left;
  panel.RightButton = right;
  panel.RightPanel = rightPanel;
  node.SetActive(false);
  return panel;
}

void AlertPanel::Start() {
  if (!SpriteAsset) return;
  if (ui::Text* t = TitleText.Get()) t->SetSpriteSet(SpriteAsset);
  if (ui::Text* t = MessageText.Get()) t->SetSpriteSet(SpriteAsset);
}

void AlertPanel::RemoveListener(const ui::Ref<ButtonPanel>& button, std::optional<std::uint64_t>& listener) {
  if (!listener) return;
  // Removal goes by id, so the click sound that the button got when it was built stays.
  if (ButtonPanel* b = button.Get(); b && b->Button) b->Button->OnClick().Remove(*listener);
  // The id is dropped even when the button is gone, so it is not used a second time.
  listener.reset();
}

void AlertPanel::Fill(ButtonPanel& button, const AlertAction& action, std::optional<std::uint64_t>& listener) {
  if (button.ButtonText) button.ButtonText->SetText(action.Title);
  // The title given here wins over the one configured for the button's start.
  button.ButtonTitle = action.Title;
  if (button.Button) {
    // The lambda holds its own copy of the action, so the AlertAction need not outlive this call.
    listener = button.Button->OnClick().Add([run = action.Action] {
      if (run) run();
    });
  }
  // This also stores the colour type, so the button's own Start, which paints from the stored
  // type, keeps this colour.
  button.SetActiveColor(action.ColorType);
}

void AlertPanel::SetMessageAndActions(std::optional<std::string> title, std::optional<std::string> message,
                                      const AlertAction& leftAction, const std::optional<AlertAction>& rightAction) {
  // Both sides are cleared before either is filled, even for a one-button alert. Otherwise a
  // refill would overwrite an id still needed for removal, and old actions would run along with
  // the new one.
  RemoveListener(LeftButton, _leftListener);
  RemoveListener(RightButton, _rightListener);

  if (ui::Text* t = TitleText.Get()) {
    t->GetNode().SetActive(title.has_value());
    if (title) t->SetText(*title);
  }
  if (ui::Text* t = MessageText.Get()) {
    t->GetNode().SetActive(message.has_value());
    if (message) t->SetText(*message);
  }

  if (ButtonPanel* left = LeftButton.Get()) Fill(*left, leftAction, _leftListener);

  if (rightAction) {
    if (ui::Node* panel = RightPanel.Get()) panel->SetActive(true);
    if (ButtonPanel* right = RightButton.Get()) Fill(*right, *rightAction, _rightListener);
  } else if (ui::Node* panel = RightPanel.Get()) {
    panel->SetActive(false);
  }
}

}  // namespace Orvane::Scripts::Common
