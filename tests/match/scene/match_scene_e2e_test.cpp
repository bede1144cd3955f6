// The match screen end to end against the embedded backend: solo matches against the easiest
// computer opponent played by tapping the real buttons, a retire from the menu, and the server
// stopped mid-match. Headless, on virtual time; the backend's answers are waited for in real time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "platform/ui/device.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/localization/localization.hpp"
#include "shell/global/global_variables.hpp"
#include "tests/match/scene/match_harness.hpp"
#include "tests/match/scene/match_paths.hpp"
#include "tests/match/scene/match_player.hpp"

namespace {

using match_scene_testing::DialogRecorder;
using match_scene_testing::MatchHarness;
using match_scene_testing::Player;
using Orvane::Scripts::Common::GlobalVariables;
namespace P = match_scene_testing::paths;

class BackendEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { MatchHarness::Shutdown(); }
};
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new BackendEnvironment);

class MatchSceneE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.StartBackend();
    harness.MakeSoloMatch("novice");
    harness.OpenMatchScene();
  }
  // Fails the test with what the screen shows when the run hits a limit.
  void Expect(const std::function<bool()>& done, const std::string& what, MatchHarness::RunOptions options = {}) {
    const bool ok = harness.RunUntil(done, options);
    // A picture of the screen where a run got stuck, when asked for (a PNG path).
    if (const char* shot = std::getenv("ORVANE_E2E_FAILURE_SHOT"); !ok && shot) harness.App().Screenshot(shot);
    ASSERT_TRUE(ok) << what << ": " << harness.LastFailure() << "\nerrors:\n"
                                                 << Errors();
  }
  std::string Errors() const {
    std::string out;
    for (const std::string& e : harness.Errors()) out += "  " + e + "\n";
    return out;
  }

  // A small window: the runs check the layout on the design canvas, not the pixels.
  MatchHarness harness{{.Width = 270, .Height = 480}};
};

TEST_F(MatchSceneE2E, ShowsBothPlayersAtTheMatchStart) {
  Expect([&] { return harness.Visible(P::MatchStartPanel); }, "the match start");
  EXPECT_EQ(harness.TextOf(P::OpponentNameText), "Apprentice");
  EXPECT_FALSE(harness.TextOf(P::PlayerRatingText).empty());
  EXPECT_TRUE(harness.OverflowingTexts().empty()) << ::testing::PrintToString(harness.OverflowingTexts());
  // The menu and log buttons sit in the opponent's band clear of everything the band shows (the
  // speech bubble too, shown or not).
  for (const char* button : {P::MenuButton, P::ActionLogButton}) {
    const ui::Rect b = harness.Automation().Require(button).GetWorldBounds();
    for (const char* other : {"AvatarImage", "LevelPanel", "HealthBar", "SpeechPanel"}) {
      const ui::Rect o =
          harness.Automation().Require(std::string("PlayersLayer/Players/OpponentPanel/") + other).GetWorldBounds();
      EXPECT_TRUE(b.Intersect(o).Empty()) << button << " overlaps " << other;
    }
    const ui::Rect timer = harness.Automation().Require("PlayersLayer/Players/TimeLimitPanel").GetWorldBounds();
    EXPECT_TRUE(b.Intersect(timer).Empty()) << button << " overlaps the time limit";
  }
}

TEST_F(MatchSceneE2E, PlaysASoloMatchToItsResultAndGoesHome) {
  DialogRecorder dialogs(harness);
  Player player(harness);
  std::set<std::string> notices;  // refusals or reconnecting: none expected
  Expect(
      [&] {
        dialogs.Sample();
        if (harness.Visible(P::ActionNotice)) notices.insert(harness.TextOf(P::ActionNotice));
        player.Act();
        return harness.Visible(P::MatchResultPanel) && !::Common::CommandQueue::Instance().IsPlaying();
      },
      "the match result", {.MaxVirtualSeconds = 900, .MaxRealSeconds = 120});
  if (::testing::Test::HasFailure()) std::printf("the player: %s\n", player.Describe().c_str());
  EXPECT_TRUE(player.leveledUp);
  EXPECT_TRUE(player.cast);
  EXPECT_TRUE(notices.empty()) << ::testing::PrintToString(notices);
  EXPECT_GT(player.draws, 0);
  EXPECT_GT(player.stays, 0);

  // The dialogs of every game in order, then the match's end.
  const std::vector<std::string>& shown = dialogs.shown;
  ASSERT_GE(shown.size(), 6u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown.front(), "MatchStart");
  int game = 0;
  std::size_t i = 1;
  for (; i + 2 < shown.size() && shown[i].rfind("GameStart", 0) == 0; i += 3) {
    ++game;
    EXPECT_EQ(shown[i], "GameStart Game" + std::to_string(game) + " Start") << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[i + 1].rfind("Message ", 0), 0u) << ::testing::PrintToString(shown);
    EXPECT_TRUE(shown[i + 1].find(" is Over.") != std::string::npos ||
                shown[i + 1].find("surrendered") != std::string::npos)
        << shown[i + 1];
    EXPECT_EQ(shown[i + 2].rfind("GameResult ", 0), 0u) << ::testing::PrintToString(shown);
  }
  EXPECT_GE(game, 2);
  ASSERT_EQ(i + 2, shown.size()) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[i], "Message Match is over");
  EXPECT_EQ(shown[i + 1].rfind("MatchResult You ", 0), 0u) << shown[i + 1];
  // A solo match is not rated: the result shows no rating change (rated ones show "1500 > 1516").
  EXPECT_FALSE(harness.Visible(P::MatchResultRating));
  const bool won = harness.TextOf(P::MatchResultText) == "You Win!";
  EXPECT_TRUE(dialogs.overflows.empty()) << ::testing::PrintToString(dialogs.overflows);

  // Back to home reloads the home data (a won solo match pays the difficulty's reward), then
  // the screen changes.
  const int goldBefore = GlobalVariables::HomeEntity()->User.Gold;
  GlobalVariables::SetHomeEntity(nullptr);
  ASSERT_TRUE(harness.Tap(P::BackToHomeButton));
  Expect([&] { return harness.ScreenName() == "HomeScene"; }, "the home screen");
  ASSERT_NE(GlobalVariables::HomeEntity(), nullptr);
  EXPECT_EQ(GlobalVariables::HomeEntity()->User.Gold, goldBefore + (won ? 100 : 0));
  EXPECT_FALSE(harness.TextOf(P::HomePlayerText).empty());
  EXPECT_TRUE(harness.Errors().empty()) << Errors();
}

// The screen's texts fit their boxes in both languages: the table, the menu and the action log.
TEST(MatchSceneLanguages, EveryShownTextFitsInEnglishAndJapanese) {
  for (const char* language : {"en", "ja"}) {
    SCOPED_TRACE(language);
    ui::Device::OverrideSystemLanguage(language);
    Orvane::Scripts::Common::Localization::ResetInstance();
    MatchHarness harness{{.Width = 270, .Height = 480}};
    harness.StartBackend();
    harness.MakeSoloMatch("novice");
    harness.OpenMatchScene();
    std::set<std::string> overflows;
    auto sample = [&] {
      for (const std::string& t : harness.OverflowingTexts()) overflows.insert(t);
    };
    ASSERT_TRUE(harness.RunUntil([&] {
      sample();
      return harness.Tappable(P::DrawButton);
    })) << harness.LastFailure();
    ASSERT_TRUE(harness.Tap(P::DrawButton));
    ASSERT_TRUE(harness.RunUntil([&] {
      sample();
      return harness.Tappable(P::ActionLogButton) && harness.Tappable(P::StayButton);
    })) << harness.LastFailure();
    ASSERT_TRUE(harness.Tap(P::ActionLogButton));
    ASSERT_TRUE(harness.RunUntil([&] { return harness.Visible(P::ActionLogPanel); })) << harness.LastFailure();
    harness.RunUntil([] { return false; }, {.MaxVirtualSeconds = 0.5});
    sample();
    EXPECT_EQ(harness.TextOf(P::ActionLogTitle), "Game 1 Log");
    // The dimmed area around the log closes it.
    EXPECT_EQ(harness.Automation().TapAt({540, 100}).hit, harness.Automation().Find(P::ActionLogBackground));
    harness.RunUntil([] { return false; }, {.MaxVirtualSeconds = 0.5});
    ASSERT_TRUE(harness.Tap(P::MenuButton));
    ASSERT_TRUE(harness.RunUntil([&] { return harness.Tappable(P::RetireButton); })) << harness.LastFailure();
    sample();
    EXPECT_EQ(harness.TextOf(P::RetireButton),
              std::string(language) == "ja" ? "リタイア" : "Retire");
    EXPECT_TRUE(overflows.empty()) << ::testing::PrintToString(overflows);
    ASSERT_TRUE(harness.Tap(P::RetireButton));
    ASSERT_TRUE(harness.RunUntil([&] { return harness.Visible(P::MatchResultPanel); })) << harness.LastFailure();
  }
  ui::Device::OverrideSystemLanguage(std::nullopt);
  Orvane::Scripts::Common::Localization::ResetInstance();
}

// Opened with no match described, the screen offers the way home instead of a dead end.
TEST(MatchSceneWithoutAMatch, OffersTheWayHome) {
  MatchHarness harness{{.Width = 270, .Height = 480}};
  harness.StartBackend();
  GlobalVariables::SetMatchInfo(std::nullopt);
  harness.OpenMatchScene();
  ASSERT_TRUE(harness.RunUntil([&] { return harness.Visible(P::AlertPanel); })) << harness.LastFailure();
  ASSERT_TRUE(harness.Tap(P::AlertButton));
  ASSERT_TRUE(harness.RunUntil([&] { return harness.ScreenName() == "HomeScene"; })) << harness.LastFailure();
}

TEST_F(MatchSceneE2E, RetiringFromTheMenuShowsTheLostMatch) {
  Expect([&] { return harness.Tappable(P::DrawButton); }, "the first turn");
  ASSERT_TRUE(harness.Tap(P::MenuButton));
  Expect([&] { return harness.Tappable(P::RetireButton); }, "the menu");
  ASSERT_TRUE(harness.Tap(P::RetireButton));
  Expect([&] { return harness.Visible(P::MatchResultPanel) && !::Common::CommandQueue::Instance().IsPlaying(); },
         "the match result");
  EXPECT_EQ(harness.TextOf(P::MatchResultText), "You Lose...");
  EXPECT_FALSE(harness.Visible(P::MenuPanel));
  EXPECT_TRUE(harness.Tappable(P::BackToHomeButton));
}

TEST_F(MatchSceneE2E, ALostServerEndsInTheConnectionAlertAfterTheRetries) {
  Expect([&] { return harness.Tappable(P::DrawButton); }, "the first turn");
  harness.StopBackend();
  const double stopped = harness.VirtualNow();
  ASSERT_TRUE(harness.Tap(P::DrawButton));
  // While the retries run the screen says it is reconnecting.
  bool reconnecting = false;
  Expect(
      [&] {
        if (harness.Visible(P::ActionNotice) && harness.TextOf(P::ActionNotice).find("Reconnecting") != std::string::npos)
          reconnecting = true;
        return harness.Visible(P::AlertPanel);
      },
      "the connection alert", {.MaxVirtualSeconds = 60, .MaxRealSeconds = 60});
  EXPECT_TRUE(reconnecting);
  const double waited = harness.VirtualNow() - stopped;
  EXPECT_GT(waited, 15.0);  // 0.5 + 1 + 2 + 4 + 8 s of spaced retries
  EXPECT_LT(waited, 30.0);
  EXPECT_EQ(harness.TextOf(P::AlertMessage), "The connection is unstable.");
  ASSERT_TRUE(harness.Tap(P::AlertButton));
  Expect([&] { return harness.ScreenName() == "HomeScene"; }, "the home screen");
  harness.RestartBackend();
}

}  // namespace
