// Plain stand-ins for "MatchScene" and "TutorialScene", for builds without the match and tutorial
// screens: each shows what it stands for and one button that does what the real screen does at
// its end (the tutorial records that it was done), reloads the home data and goes home.
#pragma once

#include "platform/ui/node.hpp"

namespace Orvane::App {

void BuildStandInMatchScene(ui::Node& root);
void BuildStandInTutorialScene(ui::Node& root);

}  // namespace Orvane::App
