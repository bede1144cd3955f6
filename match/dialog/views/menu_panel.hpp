// The match menu: retire from the match, or go back to it.
#pragma once

#include <string>

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

class MenuPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.2;

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  // The dimmed area around the menu.
  ui::Ref<ui::Button> BackGroundButton;
  ui::Ref<Scripts::Common::ButtonPanel> RetireButton;
  ui::Ref<Scripts::Common::ButtonPanel> CancelButton;

  static MenuPanel& Create(ui::Node& parent, const std::string& name = "MenuPanel");

  // Shows the panel and fades it in; fades it out and hides it.
  tween::Sequence ShowAnimation();
  tween::Sequence HideAnimation();

 protected:
  void Start() override;
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
