// Which builder makes which screen.
#include "app/orvane/game_screens.hpp"

#include "app/orvane/stand_in_scenes.hpp"
#include "home/home_scene.hpp"
#include "home/online/online_page.hpp"
#include "opening/opening_scene.hpp"

#ifdef ORVANE_HAS_MATCH_SCENE
#include "match/scene/match_scene.hpp"
#endif
#ifdef ORVANE_HAS_TUTORIAL_SCENE
#include "tutorial/scene/tutorial_scene.hpp"
#endif

namespace Orvane::App {

// Registers all four names whichever macros are set, and must run before main loads FirstScreen.
// That constant has to equal OpeningSceneName, since the stage finds screens by name.
void RegisterGameScreens(ui::Stage& stage) {
  stage.RegisterScreen(Scripts::Opening::OpeningSceneName, Scripts::Opening::BuildOpeningScene);
  // Runs during registration, thus before BuildHomeScene can be called for a loaded screen.
  Scripts::Home::Online::UseOnlineLobby();
  stage.RegisterScreen(Scripts::Home::HomeSceneName, Scripts::Home::BuildHomeScene);
#ifdef ORVANE_HAS_MATCH_SCENE
  Scripts::Match::Scene::RegisterMatchScene(stage);
#else
  stage.RegisterScreen("MatchScene", BuildStandInMatchScene);
#endif
#ifdef ORVANE_HAS_TUTORIAL_SCENE
  Scripts::Match::Tutorial::Scene::RegisterTutorialScene(stage);
#else
  stage.RegisterScreen("TutorialScene", BuildStandInTutorialScene);
#endif
}

// Fixed at compile time by the macro that chooses the builder in RegisterGameScreens; the two must
// change together.
bool HasMatchScreen() {
#ifdef ORVANE_HAS_MATCH_SCENE
  return true;
#else
  return false;
#endif
}

bool HasTutorialScreen() {
#ifdef ORVANE_HAS_TUTORIAL_SCENE
  return true;
#else
  return false;
#endif
}

}  // namespace Orvane::App
