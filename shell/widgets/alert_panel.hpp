// The alert dialog: an optional title, an optional message and one or two buttons, each running
// the action of the alert it was last filled with.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Common {

// One button of an alert: its title, what a click runs and its colour. Read-only once made.
struct AlertAction {
  AlertAction(std::string title, std::function<void()> action, ButtonPanel::ColorTypes colorType)
      : Title(std::move(title)), Action(std::move(action)), ColorType(colorType) {}
  const std::string Title;
  const std::function<void()> Action;
  const ButtonPanel::ColorTypes ColorType;
};

class AlertPanel : public ui::Component {
 public:
  ui::Ref<ui::Text> TitleText;
  ui::Ref<ui::Text> MessageText;
  ui::Ref<ButtonPanel> LeftButton;
  ui::Ref<ButtonPanel> RightButton;
  // The container of the right button, hidden for one-button alerts.
  ui::Ref<ui::Node> RightPanel;
  // Inline sprites of both texts, given to them when the panel starts.
  std::shared_ptr<ui::SpriteSet> SpriteAsset;

  // Builds the standard look filling parent: a dimmed backdrop that takes every tap, and a
  // rounded white box with the title, the message and a row of two buttons. The alert starts
  // hidden; show it with Show() (or its node's SetActive) after filling it.
  static AlertPanel& Create(ui::Node& parent, const std::string& name = "AlertPanel");

  AlertPanel() = default;
  // A copy keeps the references but none of the listeners this panel added.
  AlertPanel(const AlertPanel& other);

  // Fills the alert: shows the title and the message only when given, puts the left action (and
  // the right one, when given, else hides the right panel) on the buttons. The listeners added by
  // earlier calls are removed first; listeners configured on the screen stay.
  void SetMessageAndActions(std::optional<std::string> title, std::optional<std::string> message,
                            const AlertAction& leftAction, const std::optional<AlertAction>& rightAction);

  void Show() { GetNode().SetActive(true); }
  void Hide() { GetNode().SetActive(false); }

 protected:
  void Start() override;

 private:
  static void Fill(ButtonPanel& button, const AlertAction& action, std::optional<std::uint64_t>& listener);
  static void RemoveListener(const ui::Ref<ButtonPanel>& button, std::optional<std::uint64_t>& listener);

  std::optional<std::uint64_t> _leftListener;
  std::optional<std::uint64_t> _rightListener;
};

}  // namespace Orvane::Scripts::Common
