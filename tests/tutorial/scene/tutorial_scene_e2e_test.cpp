// The whole tutorial end to end: the real "TutorialScene" headless on virtual time against the
// embedded backend, played by following the stages (each pop-up's button, each tap the cut-out
// shows), through the three games to the match result, "v1_userCompleteTutorial" and the move
// home. Once in English and once in Japanese.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "match/numbercard/views/show_deck_panel.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/resources.hpp"
#include "platform/ui/stage.hpp"
#include "tutorial/scene/tutorial_scene.hpp"
#include "shell/global/global_variables.hpp"
#include "tests/match/scene/match_harness.hpp"
#include "tests/tutorial/scene/tutorial_driver.hpp"

namespace {

using Orvane::Scripts::Common::GlobalVariables;
using tutorial_scene_testing::PlayResult;
using Orvane::Scripts::Match::NumberCard::Views::ShowDeckPanel;

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class TutorialSceneTest : public ::testing::Test {
 protected:
  void TearDown() override { ui::Device::OverrideSystemLanguage(std::nullopt); }
  // The backend serves both runs and stops before the process exits.
  static void TearDownTestSuite() { match_scene_testing::MatchHarness::Shutdown(); }

  PlayResult Play(const char* language, const tutorial_scene_testing::StageHook& onReady = {}) {
    ui::Device::OverrideSystemLanguage(language);
    harness.StartBackend();
    harness.OpenMatchScene();
    // The completion is seen in the home data reloaded after it.
    GlobalVariables::SetHomeEntity(nullptr);
    return tutorial_scene_testing::PlayTutorial(harness, onReady);
  }

  void ExpectCompleted(const PlayResult& result) {
    ASSERT_TRUE(result.ReachedHome) << result.Failure << "\nstages: " << ::testing::PrintToString(result.Stages);
    // Every game's tutorial ran to its end: its last stage started.
    for (const char* stage : {"0/FirstWin", "1/Surrendered", "2/MatchWon"}) EXPECT_TRUE(Contains(result.Stages, stage)) << stage;
    EXPECT_EQ(result.MatchResult, "You Win!");
    EXPECT_TRUE(result.SwallowedTapOutsideCutOut);
    EXPECT_TRUE(result.CutOutMismatches.empty()) << ::testing::PrintToString(result.CutOutMismatches);
    EXPECT_TRUE(result.Overflows.empty()) << ::testing::PrintToString(result.Overflows);
    // The arrows of SetUnmaskOnEliminateHigh and SetUnmaskOnReturn land on those spells' cells.
    EXPECT_EQ(result.ArrowSpells, (std::map<std::string, std::string>{{"PickEliminate", "EliminateHigh"},
                                                                      {"PickReturn", "Return"}}));
    // The rest of the screen is checked by the match screen's own runs; shown here for the record.
    for (const std::string& text : result.OtherOverflows) std::cerr << "overflowing text outside the overlay: " << text << "\n";
    auto home = GlobalVariables::HomeEntity();
    ASSERT_TRUE(home) << "the home data was not reloaded";
    EXPECT_TRUE(home->User.DidTutorial);
    EXPECT_EQ(harness.ScreenName(), "HomeScene");
  }

  // A small surface: the runs check behaviour, not pixels.
  // A small surface: the runs check behaviour, not pixels.
  match_scene_testing::MatchHarness harness{{.Width = 270, .Height = 480}};
};

TEST_F(TutorialSceneTest, TheWholeTutorialIsPlayedByFollowingTheStagesInEnglish) {
  // At the show-deck explanation, once settled for a screenshot, the view is faded in and every
  // card has finished its turn face up.
  std::vector<std::string> showDeck;
  const PlayResult result = Play("en", [&](int tutorial, const std::string& stage) {
    if (tutorial != 0 || stage != "ShowDeck") return;
    showDeck.push_back(tutorial_scene_testing::SettleAnimations(harness) ? "settled" : "still moving");
    ui::Node* node = harness.App().GetStage().FindObject("ShowDeckPanel");
    auto* panel = node ? node->GetComponent<ShowDeckPanel>() : nullptr;
    if (!panel || !panel->IsOpen() || !panel->CanvasGroup) {
      showDeck.push_back("the show-deck view is not open");
      return;
    }
    if (panel->CanvasGroup->GetAlpha() != 1) showDeck.push_back("faded to " + std::to_string(panel->CanvasGroup->GetAlpha()));
    if (panel->Cards().empty()) showDeck.push_back("no cards");
    for (const auto& card : panel->Cards()) {
      const float turned = card ? std::remainder(card->GetNode().GetLocalEulerAngles().y, 360.0f) : -1;
      if (std::abs(turned) > 0.01f) showDeck.push_back("a card turned by " + std::to_string(turned));
    }
  });
  ExpectCompleted(result);
  EXPECT_EQ(showDeck, (std::vector<std::string>{"settled"}));
  EXPECT_TRUE(Contains(result.Titles, "Welcome!"));
  EXPECT_TRUE(Contains(result.Titles, "Level up"));
}

TEST_F(TutorialSceneTest, TheWholeTutorialIsPlayedByFollowingTheStagesInJapanese) {
  const PlayResult result = Play("ja");
  ExpectCompleted(result);
  EXPECT_TRUE(Contains(result.Titles, "ようこそ！"));
  EXPECT_TRUE(Contains(result.Titles, "レベルアップ"));
}

TEST_F(TutorialSceneTest, UnreadableStagesShowTheAlertWithTheWayHome) {
  harness.StartBackend();
  harness.OpenMatchScene();
  namespace fs = std::filesystem;
  const fs::path saved = ui::Resources::Root();
  const fs::path dir = fs::temp_directory_path() / ("orvane-tutorial-stages-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Text/Json");
  std::ofstream(dir / "Text/Json/TutorialStages.json") << R"({"Languages": ["en", "ja"], "Tutorials": [{"Stages": [{"Name": "Broken"}]}]})";
  ui::Resources::SetRoot(dir);
  ui::Stage& stage = harness.App().GetStage();
  Orvane::Scripts::Match::Tutorial::Scene::RegisterTutorialScene(stage);
  stage.LoadScreen(Orvane::Scripts::Match::Tutorial::Scene::TutorialSceneName);
  ui::Resources::SetRoot(saved);
  const char* alert = "Transition/AlertPanel";
  EXPECT_TRUE(harness.RunUntil([&] { return harness.Visible(alert); })) << harness.LastFailure();
  EXPECT_EQ(harness.TextOf("Transition/AlertPanel/Box/Message"), "The tutorial can't be shown.");
  EXPECT_TRUE(harness.Tap("Transition/AlertPanel/Box/Buttons/LeftButton"));
  match_scene_testing::MatchHarness::RunOptions options;
  options.AdvanceWhenIdle = true;
  EXPECT_TRUE(harness.RunUntil([&] { return harness.ScreenName() == "HomeScene"; }, options)) << harness.LastFailure();
  fs::remove_all(dir);
}

}  // namespace
