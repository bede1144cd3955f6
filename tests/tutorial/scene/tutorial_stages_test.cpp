// The shipped tutorial stages: they read, call only the manager's entry points, wait only for
// its seven events, and have every text in English and Japanese.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tutorial/manager/tutorial_manager.hpp"
#include "tutorial/scene/tutorial_scene.hpp"

namespace {

namespace Scene = Orvane::Scripts::Match::Tutorial::Scene;

TEST(TutorialStagesTest, TheShippedStagesAreWellFormedAndBoundToTheManager) {
  overlay::OverlaySettings settings;
  ASSERT_NO_THROW(settings = Scene::LoadStages());
  EXPECT_EQ(settings.Languages, (std::vector<std::string>{"en", "ja"}));
  // One tutorial per game of the tutorial match.
  ASSERT_EQ(settings.Tutorials.size(), 3u);
  const std::vector<std::string> events = {"StartPlayerTurnEvent",     "StartOpponentTurnEvent", "TappedSpellButtonEvent",
                                           "EndSpellEffectEvent",      "TappedLevelUpButtonEvent", "EndShowResultEvent",
                                           "EndButtonsControlEvent"};
  for (const auto& tutorial : settings.Tutorials) {
    ASSERT_FALSE(tutorial.Stages.empty());
    for (const auto& stage : tutorial.Stages) {
      if (stage.Advance == overlay::AdvanceKind::Event) {
        EXPECT_NE(std::find(events.begin(), events.end(), stage.Event), events.end()) << stage.Name << ": " << stage.Event;
      }
      for (const auto& popup : stage.Popups) {
        for (int language : {0, 1}) {
          EXPECT_FALSE(popup.Title.Get(language).empty()) << stage.Name;
          EXPECT_FALSE(popup.Message.Get(language).empty()) << stage.Name;
        }
      }
    }
  }
  // Every game ends by handing over to the next one, and the last to the match result.
  EXPECT_EQ(settings.Tutorials[0].Stages.back().OnExit, std::vector<std::string>{"StartNextGame"});
  EXPECT_EQ(settings.Tutorials[1].Stages.back().OnExit, std::vector<std::string>{"StartNextGame"});
  EXPECT_EQ(settings.Tutorials[2].Stages.back().OnExit, std::vector<std::string>{"StartMatchResult"});
}

}  // namespace
