// Automation: finding nodes by path, tapping through the real input path, typing, stepping
// virtual time and dumping the visible tree.
#include <gtest/gtest.h>

#include "platform/ui/image.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/widgets.hpp"
#include "tests/platform/ui/ui_test_support.hpp"

namespace ui {
namespace {

using testing::UiTest;

// Builds a "Lobby" screen for every test. The order of Panel's children (Start, Hidden, Name)
// matters, because the dump test picks nodes by index.
class AutomationTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LoadScreen("Lobby", [this](Node& root) {
      Node& panel = root.AddChild("Panel");
      panel.Stretch();
      Node& start = panel.AddChild("Start");
      start.Place({0, 0}, {400, 150});
      start.AddComponent<Image>();
      start.AddComponent<Button>().OnClick().Add([this] { ++clicks; });
      Node& label = start.AddChild("Label");
      label.Stretch();
      // The sprite tag is here so that the dump test can see how an inline picture appears in
      // plain text.
      label.AddComponent<Text>("Start <sprite=0>", 40);
      Node& hidden = panel.AddChild("Hidden");
      hidden.SetActive(false);
      hidden.AddChild("Inner");
      Node& field = panel.AddChild("Name");
      field.Place({0, 400}, {500, 120});
      field.AddComponent<Image>();
      field.AddComponent<InputField>().SetCharacterLimit(12);
    });
  }
  int clicks = 0;
};

TEST_F(AutomationTest, TapsGoThroughHitTestingAndReportWhatWasHit) {
  // Paths may start below the screen's root, as here, or with the screen's own name, as in the
  // next tap.
  auto r = automation().Tap("Panel/Start");
  EXPECT_TRUE(r.reached);
  EXPECT_EQ(clicks, 1);
  // The label takes the tap and the button above it handles it.
  r = automation().Tap("Lobby/Panel/Start/Label");
  EXPECT_EQ(r.hit, root().Find("Panel/Start/Label"));
  EXPECT_EQ(clicks, 2);
  // A direct call throws for an unknown path, whereas Execute answers a failing command with "ok"
  // set to false.
  EXPECT_THROW(automation().Tap("Panel/Nothing"), std::runtime_error);
}

// A tap whose own frame loads another screen destroys what it hit; the answer must not read it.
TEST_F(AutomationTest, ATapThatLoadsAnotherScreenStillReportsWhatItHit) {
  stage().RegisterScreen("Next", [](Node& root) { root.AddChild("Other"); });
  // This handler joins the fixture's counting one. The load it asks for takes effect within the
  // tap's own frame, so Start and its label are gone by the time Tap returns.
  root().Find("Panel/Start")->GetComponent<Button>()->OnClick().Add([this] { stage().LoadScreen("Next"); });
  const auto r = automation().Tap("Panel/Start/Label");
  EXPECT_TRUE(r.reached);
  // The node pointer is null because its node was destroyed; the path is text and still names what
  // was hit.
  EXPECT_EQ(r.hit, nullptr);
  EXPECT_EQ(r.hitPath, "Lobby/Panel/Start/Label");
  EXPECT_EQ(stage().GetScreenName(), "Next");
  // The new screen holds a single bare node, yet a tap near its corner still counts as a command
  // carried out.
  const auto answer = automation().Execute({{"cmd", "tapAt"}, {"x", 5}, {"y", 5}});
  EXPECT_EQ(answer["ok"], true);
}

TEST_F(AutomationTest, TheDumpListsVisibleNodesWithTextsAndInteractableFlags) {
  root().Find("Panel/Start")->GetComponent<Button>()->SetInteractable(false);
  const nlohmann::json tree = automation().DumpTree();
  EXPECT_EQ(tree["screen"], "Lobby");
  const auto& panel = tree["root"]["children"][0];
  EXPECT_EQ(panel["name"], "Panel");
  ASSERT_EQ(panel["children"].size(), 2u);  // the hidden node is left out
  const auto& start = panel["children"][0];
  EXPECT_EQ(start["interactable"], false);
  EXPECT_EQ(start["shown"], true);
  // The three escaped bytes are U+FFFC, the object replacement character, in UTF-8. It stands
  // where the sprite tag was in the label.
  EXPECT_EQ(start["children"][0]["text"], "Start \xEF\xBF\xBC");
  // Start is placed at offset 0 from the middle, so its reported x is half of the 1080-wide
  // screen.
  EXPECT_NEAR(start["position"][0].get<float>(), 540, 0.01);
  // Passing true includes inactive nodes, so Hidden joins Start and Name.
  EXPECT_EQ(automation().DumpTree(true)["root"]["children"][0]["children"].size(), 3u);
}

TEST_F(AutomationTest, JsonCommandsDriveTheApp) {
  EXPECT_EQ(automation().Execute({{"cmd", "tap"}, {"path", "Panel/Start"}})["reached"], true);
  EXPECT_EQ(clicks, 1);
  auto typed =
      automation().Execute({{"cmd", "type"}, {"path", "Panel/Name"}, {"text", "Rin"}, {"submit", true}});
  EXPECT_EQ(typed["ok"], true);
  EXPECT_EQ(automation().Execute({{"cmd", "find"}, {"path", "Panel/Name"}})["node"]["text"], "Rin");
  // Only the difference is checked, since the clock may already have moved during the earlier
  // commands.
  const double before = rx::MainLoop::Current().Now();
  automation().Execute({{"cmd", "advance"}, {"seconds", 1.0}});
  EXPECT_NEAR(rx::MainLoop::Current().Now() - before, 1.0, 1e-9);
  EXPECT_EQ(automation().Execute({{"cmd", "screen"}})["screen"], "Lobby");
  // An unknown command gives an answer with "ok" false rather than an exception.
  const auto bad = automation().Execute({{"cmd", "fly"}});
  EXPECT_EQ(bad["ok"], false);
  EXPECT_EQ(automation().Execute({{"cmd", "tap"}})["ok"], false);  // no path
}

}  // namespace
}  // namespace ui
