// The stage: lifecycle order, deferred destruction, screens, kept objects and error handling.
#include "platform/ui/stage.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/platform/ui/ui_test_support.hpp"

namespace ui {
namespace {

using testing::UiTest;

// Drives a headless app frame by frame and checks the order in which the stage calls component
// hooks. Recorder components append their calls to one shared log, and the tests compare it with
// an expected sequence after loading screens, running frames or toggling nodes. The log is a
// function-local static that outlives a test, so the fixture clears it in SetUp, and tests clear
// it again midway to look at one phase alone. Exceptions thrown by hooks do not reach the test;
// they arrive as text in errors_ of the base fixture.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Records its lifecycle calls as "<name>.<Hook>".
struct Recorder : Component {
  explicit Recorder(std::string n = "r") : name(std::move(n)) {}
  std::string name;
  bool throwInUpdate = false;
  bool throwInStart = false;
  void Awake() override { Log().push_back(name + ".Awake"); }
  void OnEnable() override { Log().push_back(name + ".OnEnable"); }
  void Start() override {
    // The entry is logged before the throw, so a failing hook still leaves its trace and the log
    // can show how often it was called.
    Log().push_back(name + ".Start");
    if (throwInStart) throw std::runtime_error("start broke");
  }
  void Update(double) override {
    Log().push_back(name + ".Update");
    if (throwInUpdate) throw std::runtime_error("update broke");
  }
  void LateUpdate(double) override { Log().push_back(name + ".LateUpdate"); }
  void OnDisable() override { Log().push_back(name + ".OnDisable"); }
  void OnDestroy() override { Log().push_back(name + ".OnDestroy"); }
};

class StageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Log().clear();
  }
};

TEST_F(StageTest, ComponentsOfANewScreenAwakeAfterTheBuildThenStartBeforeTheirFirstUpdate) {
  stage().RegisterScreen("A", [](Node& root) {
    Node& n = root.AddChild("Panel");
    n.AddComponent<Recorder>("first");
    // The two "built" markers show that hooks wait for the whole build: "first" is attached before
    // this line, yet its Awake must come after "built second".
    Log().push_back("built first");
    n.AddChild("Child").AddComponent<Recorder>("second");
    Log().push_back("built second");
  });
  stage().LoadScreen("A");
  app().Frame(0.1);
  // Awake and OnEnable run as a pair per component, while Start, Update and LateUpdate each pass
  // over both components before the next phase begins.
  const std::vector<std::string> expected = {"built first",    "built second",     "first.Awake",
                                             "first.OnEnable", "second.Awake",     "second.OnEnable",
                                             "first.Start",    "second.Start",     "first.Update",
                                             "second.Update",  "first.LateUpdate", "second.LateUpdate"};
  EXPECT_EQ(Log(), expected);
}

TEST_F(StageTest, AHiddenTemplateStaysAsleepUntilItsCopyIsShown) {
  LoadScreen("A", [](Node& root) {
    Node& tmpl = root.AddChild("Template");
    // Hidden while the screen is built, so neither the load nor the frame below wakes its
    // recorder.
    tmpl.SetActive(false);
    tmpl.AddComponent<Recorder>("tmpl");
  });
  app().Frame(0.1);
  EXPECT_TRUE(Log().empty());
  // The copy takes over the hidden state and the recorder's name, so it logs nothing yet, and the
  // "tmpl" entries below come from the copy while the template stays hidden.
  Node& copy = stage().Instantiate(*root().Find("Template"), root());
  EXPECT_TRUE(Log().empty());
  copy.SetActive(true);
  // Showing a node runs Awake and OnEnable inside SetActive itself; Start waits for the next
  // frame, right before the first Update.
  EXPECT_EQ(Log(), (std::vector<std::string>{"tmpl.Awake", "tmpl.OnEnable"}));
  Log().clear();
  app().Frame(0.1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"tmpl.Start", "tmpl.Update", "tmpl.LateUpdate"}));
  Log().clear();
  copy.SetActive(false);
  EXPECT_EQ(Log(), (std::vector<std::string>{"tmpl.OnDisable"}));
}

TEST_F(StageTest, DestructionWaitsForTheEndOfTheFrame) {
  struct Destroyer : Component {
    Ref<Node> victim;
    void Update(double) override {
      if (Node* v = victim.Get()) {
        v->Destroy();
        Log().push_back("destroy asked");
      }
    }
  };
  LoadScreen("A", [](Node& root) {
    Node& victim = root.AddChild("Victim");
    // The victim is added before its killer, so its Update is logged ahead of the request. Its
    // LateUpdate after "destroy asked" proves that Destroy only marks the node, and OnDisable and
    // OnDestroy follow once the frame's phases are done.
    victim.AddComponent<Recorder>("victim");
    root.AddChild("Killer").AddComponent<Destroyer>().victim = victim;
  });
  app().Frame(0.1);
  const std::vector<std::string> expected = {"victim.Awake",     "victim.OnEnable", "victim.Start",
                                             "victim.Update",    "destroy asked",   "victim.LateUpdate",
                                             "victim.OnDisable", "victim.OnDestroy"};
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(root().Find("Victim"), nullptr);
}

TEST_F(StageTest, AScreenChangeDestroysTheOldScreenAndKeepsObjectsMarkedToSurvive) {
  stage().RegisterScreen("A", [](Node& root) {
    root.AddChild("Local").AddComponent<Recorder>("local");
    Node& kept = root.AddChild("Kept");
    kept.AddComponent<Recorder>("kept");
    // The mark is set while screen A is still being built, before the kept node's recorder has
    // been woken.
    root.GetStage().KeepAcrossScreens(kept);
  });
  stage().RegisterScreen("B", [](Node& root) { root.AddChild("Other"); });
  stage().LoadScreen("A");
  app().Frame(0.1);
  // Drops the entries of A's own load and frame, leaving only what the change to B causes.
  Log().clear();
  stage().LoadScreen("B");
  // No frame runs after LoadScreen, so a change requested outside a frame takes effect before the
  // call returns. "kept" logs nothing at all: a surviving object is not disabled and enabled again
  // on its way to the new screen.
  EXPECT_EQ(Log(), (std::vector<std::string>{"local.OnDisable", "local.OnDestroy"}));
  EXPECT_EQ(stage().GetScreenName(), "B");
  EXPECT_NE(stage().FindObject("Kept"), nullptr);
  EXPECT_NE(stage().FindObject("Other"), nullptr);
  EXPECT_EQ(stage().FindObject("Local"), nullptr);
}

TEST_F(StageTest, AScreenRequestedDuringAFrameLoadsAtItsEnd) {
  stage().RegisterScreen("A", [](Node&) {});
  stage().RegisterScreen("B", [](Node&) {});
  stage().LoadScreen("A");
  // The posted action runs inside Frame, where LoadScreen only notes the request; the name is
  // still "A" right after the call and becomes "B" by the time Frame returns. If the action did
  // not run, the last check would fail.
  rx::MainLoop::Current().Post([this] {
    stage().LoadScreen("B");
    EXPECT_EQ(stage().GetScreenName(), "A");
  });
  app().Frame(0.1);
  EXPECT_EQ(stage().GetScreenName(), "B");
}

TEST_F(StageTest, AScreenAskingForAnotherWhileItIsBuiltHandsOverAfterItsBuild) {
  stage().RegisterScreen("Opening", [](Node& root) {
    root.AddChild("Splash").AddComponent<Recorder>("splash");
    // The request is made in the middle of Opening's own build, so swapping at once would destroy
    // the tree that is being filled.
    root.GetStage().LoadScreen("HomeScene");
  });
  stage().RegisterScreen("HomeScene", [](Node& root) { root.AddChild("Home"); });
  stage().LoadScreen("Opening");
  EXPECT_EQ(stage().GetScreenName(), "HomeScene");
  // Splash is woken and enabled before it is torn down, all within the outer LoadScreen call.
  // There is no Start because no frame ran between the two screens.
  EXPECT_EQ(Log(), (std::vector<std::string>{"splash.Awake", "splash.OnEnable", "splash.OnDisable",
                                             "splash.OnDestroy"}));
}

TEST_F(StageTest, AnUnknownScreenChangesNothing) {
  LoadScreen("A", [](Node& root) { root.AddChild("Panel"); });
  stage().LoadScreen("Nowhere");
  EXPECT_EQ(stage().GetScreenName(), "A");
  EXPECT_NE(stage().FindObject("Panel"), nullptr);
}

TEST_F(StageTest, AFailingStartOrUpdateIsReportedWithItsNodeAndTheFrameGoesOn) {
  LoadScreen("A", [](Node& root) {
    root.AddChild("Bad").AddComponent<Recorder>("bad").throwInUpdate = true;
    root.AddChild("Worse").AddComponent<Recorder>("worse").throwInStart = true;
    root.AddChild("Good").AddComponent<Recorder>("good");
  });
  app().Frame(0.1);
  app().Frame(0.1);
  // Frame one reports Worse's Start and Bad's Update, frame two reports Bad's Update again, which
  // makes three. This is an ASSERT because the entries are indexed below.
  ASSERT_GE(errors_.size(), 3u);
  // Starts run before updates, so Worse comes first in the list although Bad was added earlier.
  EXPECT_NE(errors_[0].find("Start of ui::"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[0].find("'A/Worse'"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[1].find("Update of"), std::string::npos) << errors_[1];
  EXPECT_NE(errors_[1].find("'A/Bad'"), std::string::npos) << errors_[1];
  EXPECT_NE(errors_[1].find("update broke"), std::string::npos) << errors_[1];
  // Good comes after both failing nodes, so two updates in two frames show that an exception does
  // not cut the pass short.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "good.Update"), 2);
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "worse.Update"), 2);  // started once, updates go on
}

TEST_F(StageTest, FindingObjectsAndComponentsSkipsHiddenOnesUnlessAsked) {
  LoadScreen("A", [](Node& root) {
    Node& hidden = root.AddChild("Hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Recorder>("hidden");
    root.AddChild("Panel").AddChild("Button").AddComponent<Recorder>("shown");
  });
  EXPECT_EQ(stage().FindObject("Hidden"), nullptr);
  EXPECT_NE(stage().FindObject("Hidden", true), nullptr);
  EXPECT_EQ(stage().FindObject("Panel/Button"), root().Find("Panel/Button"));
  // The hidden recorder was added first, so getting "shown" means the hidden one was passed over
  // and not merely found later.
  ASSERT_NE(stage().FindComponent<Recorder>(), nullptr);
  EXPECT_EQ(stage().FindComponent<Recorder>()->name, "shown");
  EXPECT_EQ(stage().FindComponents<Recorder>(true).size(), 2u);
}

}  // namespace
}  // namespace ui
