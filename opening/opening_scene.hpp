// The opening screen, assembled in one place: background, the main panel (logo, start button,
// version, id), the loading overlay, the alert, and the controller with its screen transition.
#pragma once

#include "platform/ui/node.hpp"

namespace Orvane::Scripts::Opening {

// The screen's name (the first screen of the game).
inline constexpr const char* OpeningSceneName = "OpeningScene";

// Builds the opening screen under root (a ui::Stage screen builder).
void BuildOpeningScene(ui::Node& root);

}  // namespace Orvane::Scripts::Opening
