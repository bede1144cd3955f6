// The animated screen change: the "end" trigger at once, the new screen one second later on
// the main loop's clock.
#include "shell/screen/scene_transition.hpp"

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_test_support.hpp"

namespace Orvane::Scripts::Common {
namespace {

// Drives a controller's screen change on virtual time and checks when the stage really switches.
// GoToMatch() writes the target into the SceneTransition beside the controller, then Transition()
// sets the "end" trigger and the new screen follows one second later. The fixture registers both
// screens and runs a zero-length frame, because the controller has to be started before it is
// used.
struct HomeController : ControllerBase {
  void GoToMatch() {
    transition->SceneName = "MatchScene";
    Transition();
  }
};

class TransitionTest : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    stage().RegisterScreen("HomeScene", [this](ui::Node& root) {
      ui::Node& controller = root.AddChild("Controller");
      anim = &controller.AddComponent<ui::Animator>();
      anim->AddFade("end", 0, 0.3);
      controller.AddComponent<SceneTransition>().TransitionAnim = anim;
      home = &controller.AddComponent<HomeController>();
    });
    stage().RegisterScreen("MatchScene", [](ui::Node& root) { root.AddChild("Match"); });
    stage().LoadScreen("HomeScene");
    app().Frame(0);  // controllers start
  }
  ui::Animator* anim = nullptr;
  HomeController* home = nullptr;
};

TEST_F(TransitionTest, TheNewScreenLoadsOneSecondAfterTheEndTrigger) {
  home->GoToMatch();
  EXPECT_EQ(anim->GetTriggersSet(), std::vector<std::string>{"end"});
  // Three steps of 0.33 reach 0.99 s, so the old screen must still be there; the further 0.01
  // completes the second.
  automation().AdvanceTime(0.99, 0.33);
  EXPECT_EQ(stage().GetScreenName(), "HomeScene");
  automation().AdvanceTime(0.01);
  EXPECT_EQ(stage().GetScreenName(), "MatchScene");
  EXPECT_NE(stage().FindObject("Match"), nullptr);
}

TEST_F(TransitionTest, TheDelayDoesNotDependOnTheExitAnimationsLength) {
  anim->AddFade("end", 0.5f, 5);  // a long exit animation
  home->GoToMatch();
  // Four steps of 0.25 make up the second, while a five-second fade would still be running.
  automation().AdvanceTime(1, 0.25);
  EXPECT_EQ(stage().GetScreenName(), "MatchScene");
}

TEST_F(TransitionTest, AControllerDestroyedBeforeTheSecondHasPassedChangesNothing) {
  home->GoToMatch();
  automation().AdvanceTime(0.5);
  home->GetNode().Destroy();
  // Brings the total to 1.5 s, past the moment of the change, so a delayed load that outlived its
  // controller would show up as MatchScene.
  automation().AdvanceTime(1);
  EXPECT_EQ(stage().GetScreenName(), "HomeScene");
}

TEST_F(TransitionTest, WithoutASceneTransitionNothingHappens) {
  LoadScreen("Bare", [](ui::Node& root) { root.AddChild("C").AddComponent<HomeController>(); });
  app().Frame(0);
  // Called directly, since GoToMatch() would first write through transition and this node has no
  // SceneTransition.
  stage().FindComponent<HomeController>()->Transition();
  automation().AdvanceTime(2);
  EXPECT_EQ(stage().GetScreenName(), "Bare");
}

}  // namespace
}  // namespace Orvane::Scripts::Common
