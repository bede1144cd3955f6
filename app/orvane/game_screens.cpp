// Which builder makes which screen.
#include "app/orvane/game_screens.hpp"

#include "app/orvane/stand_in_scenes.hpp"
#include "home/home_scene.hpp"
#include "opening/opening_scene.hpp"

namespace Orvane::App {

void RegisterGameScreens(ui::Stage& stage) {
  stage.RegisterScreen(Scripts::Opening::OpeningSceneName, Scripts::Opening::BuildOpeningScene);
  stage.RegisterScreen(Scripts::Home::HomeSceneName, Scripts::Home::BuildHomeScene);
  stage.RegisterScreen("MatchScene", BuildStandInMatchScene);
  stage.RegisterScreen("TutorialScene", BuildStandInTutorialScene);
}

bool HasMatchScreen() { return false; }
bool HasTutorialScreen() { return false; }

}  // namespace Orvane::App
