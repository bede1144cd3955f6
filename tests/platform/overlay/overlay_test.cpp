// The tutorial overlay: the cut-out lets taps reach its target only, stages advance by button,
// tap and event, entry points run in order, and a malformed configuration is refused with the
// tutorial, stage and field named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/overlay/overlay.hpp"
#include "platform/ui/ui.hpp"
#include "tests/platform/ui/ui_test_support.hpp"

namespace overlay {
namespace {

// Plays tutorials on a small screen with two tappable elements, A and B, under an overlay. This
// text goes through ReadSettings into the manager, which enters stages and calls entry points by
// the names given in OnEnter and OnExit. The fixture binds those names to functions that log
// themselves in calls and steer the dimming layer, while taps that get through are logged in
// clicks. Most tests compare these two logs with the active stage. The tests at the end skip the
// screen and check only how settings are read and refused.
const char* const kSettings = R"({
  "Languages": ["en", "ja"],
  "Tutorials": [
    {"Name": "first", "Stages": [
      {"Name": "Hello",
       "Popups": [{"Title": {"en": "Hello", "ja": "こんにちは"}, "Message": {"en": "Read me", "ja": "読んで"},
                   "Button": {"en": "Next", "ja": "次へ"}, "Y": 300}],
       "OnEnter": ["Dim"], "OnExit": ["Log"], "Advance": "Button"},
      {"Name": "TapA",
       "Popups": [{"Title": {"en": "Tap", "ja": "タップ"}, "Message": {"en": "Tap A", "ja": "Aを"}}],
       "Arrows": [{"Target": "Board/A", "Side": "Top"}],
       "OnEnter": ["Cut"], "Advance": "Tap"},
      {"Name": "Wait", "OnEnter": ["Plain"], "Advance": "Event", "Event": "Done"}
    ]},
    {"Name": "second", "Stages": [
      {"Name": "Skip", "OnEnter": ["Skip"], "Advance": "Script"},
      {"Name": "Last", "Advance": "Event", "Event": "Done"}
    ]}
  ]})";

// Builds the screen anew for each test. Tests begin inside stage 0 of the first tutorial, with
// "Dim" already logged.
class OverlayTest : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LoadScreen("Table", [this](ui::Node& root) {
      ui::Node& board = root.AddChild("Board");
      board.Stretch();
      for (const char* name : {"A", "B"}) {
        ui::Node& n = board.AddChild(name);
        // Both elements are 300 wide and their places lie 500 apart, so they never overlap and a
        // cut-out fitted to one leaves the other covered.
        n.Place({name[0] == 'A' ? -250.0f : 250.0f, -300}, {300, 200});
        n.AddComponent<ui::Image>();
        // name points to a string literal, so the copied pointer stays valid after the loop has
        // ended.
        n.AddComponent<ui::Button>().OnClick().Add([this, name] { clicks.push_back(name); });
      }
      ui::Node& node = root.AddChild("Overlay");
      node.Stretch();
      manager = &node.AddComponent<OverlayManager>();
      dim = &BuildDimLayer(node);
      manager->SetDimLayer(dim);
      manager->SetSettings(ReadSettings(kSettings));
      manager->BindEntryPoint("Dim", [this] {
        calls.push_back("Dim");
        dim->Show();
        dim->HideCutOut();
      });
      // This relies on the stage's arrows existing before its OnEnter runs, since at(0) throws on
      // an empty list. An arrow whose target is not found yet gives null, and the cut-out is then
      // left unfitted.
      manager->BindEntryPoint("Cut", [this] {
        calls.push_back("Cut");
        dim->Show();
        dim->ShowCutOut();
        if (ui::Node* target = manager->GetActiveArrows().at(0)->GetTarget()) dim->FitCutOut(*target);
      });
      manager->BindEntryPoint("Plain", [this] {
        calls.push_back("Plain");
        dim->Hide();
      });
      manager->BindEntryPoint("Log", [this] { calls.push_back("Log"); });
      manager->BindEntryPoint("Skip", [this] {
        calls.push_back("Skip");
        // Moving on at this point would nest one stage change inside another, so the manager has
        // to hold the request until the stage has started.
        manager->Next();  // asked while the stage is being entered
      });
    });
    app().Frame(0);
  }

  OverlayManager* manager = nullptr;
  DimLayer* dim = nullptr;
  std::vector<std::string> clicks;
  std::vector<std::string> calls;
};

TEST_F(OverlayTest, BeginsWithItsTutorialAndShowsThePopupInTheChosenLanguage) {
  EXPECT_EQ(manager->GetActiveTutorial(), 0);
  EXPECT_EQ(manager->GetActiveStageIndex(), 0);
  ASSERT_EQ(manager->GetActivePopups().size(), 1u);
  PopupModule& popup = *manager->GetActivePopups()[0];
  EXPECT_EQ(popup.TitleText->GetText(), "Hello");
  EXPECT_TRUE(popup.ButtonArea->IsActiveSelf());
  // Index 1 is "ja" in the Languages list. The pop-up already on screen must change its texts
  // without being rebuilt.
  manager->SetLanguage(1);
  EXPECT_EQ(popup.TitleText->GetText(), "こんにちは");
  EXPECT_EQ(popup.ButtonLabelText->GetText(), "次へ");
  // A single "Dim" shows that switching the language did not enter the stage again.
  EXPECT_EQ(calls, std::vector<std::string>{"Dim"});
}

// Goes through the first tutorial from stage 0 to stage 2 and checks before each step which
// elements a tap can reach.
TEST_F(OverlayTest, TheDimLayerSwallowsTapsAndTheCutOutPassesThemToItsTargetOnly) {
  // Stage 0: dimmed without a cut-out, so neither element can be tapped.
  EXPECT_FALSE(automation().Tap("Board/A").reached);
  EXPECT_FALSE(automation().Tap("Board/B").reached);
  EXPECT_TRUE(clicks.empty());
  automation().Tap("Overlay/Popups/Popup/ButtonArea");
  ASSERT_EQ(manager->GetActiveStageIndex(), 1);
  // "Log" is the exit of the first stage and comes before "Cut", the entry of the second.
  EXPECT_EQ(calls, (std::vector<std::string>{"Dim", "Log", "Cut"}));
  ASSERT_EQ(manager->GetActiveArrows().size(), 1u);
  EXPECT_EQ(manager->GetActiveArrows()[0]->GetTarget(), root().Find("Board/A"));
  // The pop-up without a button shows no button area.
  EXPECT_FALSE(manager->GetActivePopups()[0]->ButtonArea->IsActiveSelf());

  // B lies outside the cut-out: the tap ends on the dimming layer.
  auto r = automation().Tap("Board/B");
  EXPECT_FALSE(r.reached);
  // The hit node tells a tap swallowed by the layer from one that landed on nothing.
  EXPECT_EQ(r.hit, &dim->GetNode());
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(manager->GetActiveStageIndex(), 1);
  // A is inside it: the tap reaches A, and the stage waiting for that tap moves on.
  r = automation().Tap("Board/A");
  EXPECT_TRUE(r.reached);
  // One tap does two things: A's own click handler runs, and the stage sees the tap it was waiting
  // for.
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
  EXPECT_EQ(manager->GetActiveStageIndex(), 2);
  // With the layer hidden, everything takes taps again.
  EXPECT_TRUE(automation().Tap("Board/B").reached);
  EXPECT_EQ(clicks, (std::vector<std::string>{"A", "B"}));
}

TEST_F(OverlayTest, TheCutOutFollowsItsTargetWhenItMoves) {
  // Brings up stage 1, whose "Cut" fits the hole to A at its first place.
  automation().Tap("Overlay/Popups/Popup/ButtonArea");
  ui::Node& a = *root().Find("Board/A");
  a.SetAnchoredPosition({250, 300});
  // The hole is compared after one frame, which gives the overlay its chance to follow the move.
  automation().Step(1);
  const ui::Rect hole = dim->CutOut->GetHole();
  const ui::Rect bounds = a.GetWorldBounds();
  EXPECT_NEAR(hole.x, bounds.x, 0.5);
  EXPECT_NEAR(hole.y, bounds.y, 0.5);
  // The tap aims at A's new place, so it gets through only if the hole really moved along.
  EXPECT_TRUE(automation().Tap("Board/A").reached);
}

TEST_F(OverlayTest, AnArrowTargetShownAfterItsStageStartedIsFoundThen) {
  ui::Node& a = *root().Find("Board/A");
  // Hidden before stage 1 starts, so the lookup of "Board/A" fails when the arrow is made.
  a.SetActive(false);
  std::vector<std::size_t> found;
  manager->OnArrowTargetFound().Add([&](std::size_t i) { found.push_back(i); });
  // Next leaves the stage although its button was not pressed.
  manager->Next();
  ASSERT_EQ(manager->GetActiveStageIndex(), 1);
  EXPECT_EQ(manager->GetActiveArrows()[0]->GetTarget(), nullptr);
  automation().Step(1);
  EXPECT_TRUE(found.empty());
  a.SetActive(true);
  automation().Step(1);
  // The listener gets the arrow's index, and gets it once for the one find.
  EXPECT_EQ(found, std::vector<std::size_t>{0});
  EXPECT_EQ(manager->GetActiveArrows()[0]->GetTarget(), &a);
  // A target set by the script is kept: the settings' path is no longer looked for.
  ui::Node& b = *root().Find("Board/B");
  // A is still active under the configured path, so a renewed lookup would put the arrow back on
  // A.
  manager->GetActiveArrows()[0]->SetTarget(&b);
  automation().Step(1);
  EXPECT_EQ(manager->GetActiveArrows()[0]->GetTarget(), &b);
}

TEST_F(OverlayTest, OnlyTheAwaitedEventMovesAStageOnAndTheLastStageEndsTheTutorial) {
  // No tutorial has this number, so the 0 expected later proves that the listener ran.
  int ended = -1;
  manager->OnTutorialEnded().Add([&](int t) { ended = t; });
  manager->RaiseEvent("Done");  // stage 0 waits for its button
  EXPECT_EQ(manager->GetActiveStageIndex(), 0);
  manager->Next();
  // Two calls lead from stage 0 over the tap stage to "Wait", the one that listens for "Done".
  manager->Next();
  ASSERT_EQ(manager->GetActiveStageIndex(), 2);
  manager->RaiseEvent("Other");
  EXPECT_EQ(manager->GetActiveStageIndex(), 2);
  // "Plain" hid the layer on entering this stage; showing it again makes the later check prove
  // that the end of the tutorial hides it.
  dim->Show();
  manager->RaiseEvent("Done");
  EXPECT_EQ(manager->GetActiveTutorial(), -1);
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(dim->IsShown());
  EXPECT_TRUE(manager->GetActivePopups().empty());
}

TEST_F(OverlayTest, ANextAskedWhileAStageIsEnteredRunsOnceTheStageHasStarted) {
  std::vector<std::pair<int, int>> started;
  manager->OnStageStarted().Add([&](int t, int s) { started.emplace_back(t, s); });
  // The entry point of stage 0 calls Next. Both stages still report their start in order, {1, 0}
  // and then {1, 1}, before StartTutorial returns.
  manager->StartTutorial(1);
  EXPECT_EQ(manager->GetActiveTutorial(), 1);
  EXPECT_EQ(manager->GetActiveStageIndex(), 1);
  EXPECT_EQ(started, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
  // Starting a tutorial ends the running stage with its exit entry points.
  EXPECT_EQ(calls, (std::vector<std::string>{"Dim", "Log", "Skip"}));
  manager->StartTutorial(7);  // no such tutorial: nothing changes
  EXPECT_EQ(manager->GetActiveTutorial(), 1);
}

TEST_F(OverlayTest, ATutorialStartedByAStagesExitEntryPointRunsInItsPlace) {
  // Binding a name again replaces its earlier function, so leaving stage 0 now starts the other
  // tutorial in the middle of the change to stage 1.
  manager->BindEntryPoint("Log", [this] {
    calls.push_back("Log");
    manager->StartTutorial(1);
  });
  automation().Tap("Overlay/Popups/Popup/ButtonArea");
  // The inner start wins: "Skip" moves tutorial 1 on to its stage 1, and the interrupted change is
  // dropped.
  EXPECT_EQ(manager->GetActiveTutorial(), 1);
  EXPECT_EQ(manager->GetActiveStageIndex(), 1);
  // The first stage's exit ran once, and the next stage of tutorial 0 never started.
  EXPECT_EQ(calls, (std::vector<std::string>{"Dim", "Log", "Skip"}));
}

TEST(OverlaySettingsTest, AMalformedFileIsRefusedNamingTheStageAndTheField) {
  struct Case {
    const char* stage;
    const char* expected;
  };
  // Each stage replaces the second stage of a one-tutorial file.
  const std::vector<Case> cases = {
      {R"({"Name": "Draw", "Popups": [{"Message": {"en": "m", "ja": "m"}}], "Advance": "Event", "Event": "E"})",
       "stage 1 'Draw', field 'Popups[0].Title': missing"},
      {R"({"Name": "Draw", "Popups": [{"Title": {"en": "t"}, "Message": {"en": "m", "ja": "m"}}], "Advance": "Script"})",
       "stage 1 'Draw', field 'Popups[0].Title': has no text for language 'ja'"},
      {R"({"Name": "Draw", "Advance": "Later"})", "stage 1 'Draw', field 'Advance': unknown kind 'Later'"},
      {R"({"Name": "Draw", "Advance": "Event"})", "stage 1 'Draw', field 'Event': missing"},
      {R"({"Name": "Draw", "Advance": "Button"})", "stage 1 'Draw', field 'Advance': \"Button\" needs a pop-up"},
      {R"({"Name": "Draw", "Arrows": [{"Target": "X", "Side": "Up"}], "Advance": "Tap"})",
       "stage 1 'Draw', field 'Arrows[0].Side': unknown side 'Up'"},
      {R"({"Name": "Draw", "OnEnter": [3], "Advance": "Script"})", "stage 1 'Draw', field 'OnEnter[0]': must be a string"},
      {R"({"Advance": "Script"})", "tutorial 0, stage 1, field 'Name': missing"},
  };
  for (const Case& c : cases) {
    // A sound stage goes first, so the faulty one has index 1 in the messages. The tutorial has no
    // name here, and the row whose stage is nameless too is identified by "tutorial 0, stage 1".
    const std::string text = std::string(R"({"Languages": ["en", "ja"], "Tutorials": [{"Stages": [)") +
                             R"({"Name": "Fine", "Advance": "Script"}, )" + c.stage + "]}]}";
    // Caught by hand because the wording matters; find allows for text around the expected part.
    try {
      ReadSettings(text);
      ADD_FAILURE() << "accepted: " << c.stage;
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  // Text that is not JSON at all must give the same error type, so callers need to catch only one.
  EXPECT_THROW(ReadSettings("{not json"), SettingsError);
  EXPECT_THROW(ReadSettings(R"({"Tutorials": []})"), SettingsError);
}

TEST(OverlaySettingsTest, AnUnknownEntryPointIsNamedWithItsStage) {
  const OverlaySettings settings = ReadSettings(kSettings);
  EXPECT_NO_THROW(CheckEntryPoints(settings, {"Dim", "Log", "Cut", "Plain", "Skip"}));
  try {
    // "Cut" is left out although stage 'TapA' uses it; the other names stay known, so the message
    // can concern only that one.
    CheckEntryPoints(settings, {"Dim", "Log", "Plain", "Skip"});
    ADD_FAILURE() << "accepted";
  } catch (const SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("tutorial 0, stage 1 'TapA', field 'OnEnter[0]': unknown entry point 'Cut'"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace overlay
