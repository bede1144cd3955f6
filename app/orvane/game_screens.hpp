// The game's four screens by name: the opening screen (the first), "HomeScene", "MatchScene" and
// "TutorialScene".
#pragma once

#include "platform/ui/stage.hpp"

namespace Orvane::App {

inline constexpr const char* FirstScreen = "OpeningScene";

// Registers every screen on stage. The match and tutorial screens are stand-ins in a build that
// does not have them (HasMatchScreen, HasTutorialScreen tell).
void RegisterGameScreens(ui::Stage& stage);
bool HasMatchScreen();
bool HasTutorialScreen();

}  // namespace Orvane::App
