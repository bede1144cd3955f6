// A page that shows every common widget at once (buttons of every colour and rounding, an alert,
// the loading overlay, the logo, the four avatars, the sound switches, a spell icon and the two
// card looks). Used by the widget tests and by orvane-widget-page for the screenshot in docs/.
#pragma once

#include "platform/ui/node.hpp"

namespace shell_testing {

// Builds the page under root (a 1080 x 1920 screen).
void BuildWidgetPage(ui::Node& root);
// Brings the page to the moment shown in the screenshot: the alert filled and shown, the loading
// panel spinning, the logo opened. Call after the page's first frame; then run about 1.2 s.
void StartWidgetPage(ui::Node& root);

}  // namespace shell_testing
