// The opening screen's main panel: the logo's opening animation, then the start button, with the
// application's version and the signed-in user's id at the bottom.
#pragma once

#include <string>

#include "platform/ui/text.hpp"
#include "shell/widgets/button_panel.hpp"
#include "shell/widgets/logo_panel.hpp"

namespace Orvane::Scripts::Opening::Views {

class OpeningRootPanel : public ui::Component {
 public:
  ui::Ref<Scripts::Common::ButtonPanel> StartButton;
  ui::Ref<Scripts::Common::LogoPanel> LogoPanel;
  ui::Ref<ui::Text> userIdText;
  ui::Ref<ui::Text> versionText;

  // Builds the standard look filling parent: the logo in the upper half, the start button below
  // it, the version (bottom left) and the user id (bottom right).
  static OpeningRootPanel& Create(ui::Node& parent, const std::string& name = "OpeningRootPanel");

  // "ID : <id>", or the empty text when nobody is signed in (first launch).
  static std::string UserIdLine();

 protected:
  // Hides the start button, queues the logo's opening (then the card's rotation and the start
  // button), and fills the version and id texts.
  void Start() override;
};

}  // namespace Orvane::Scripts::Opening::Views
