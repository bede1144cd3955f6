// The home screen: header, rows (open, cleared, locked), tabs and swipes kept in step, solo match
// making into the match screen, and a failed match making with its alert. Headless on virtual time,
// against the built-in backend for the match making.
#include <gtest/gtest.h>

#include <future>

#include "app/orvane/node_paths.hpp"
#include "home/home_scene.hpp"
#include "home/solo/solo_controller.hpp"
#include "home/tab_controller.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/opening/screen_fixture.hpp"

namespace {

ORVANE_SCREEN_TEST_BACKEND();

namespace Paths = Orvane::App::Paths;
using Orvane::Scripts::Common::GlobalVariables;
using Orvane::Scripts::Common::MatchInfoEntity;
using Orvane::Scripts::Home::Entities::HomeEntity;
using Orvane::Scripts::Home::Entities::SoloDifficultyEntity;

class HomeScreen : public screen_testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    GlobalVariables::SetMatchInfo(std::nullopt);
    Stage().RegisterScreen(Orvane::Scripts::Home::HomeSceneName, Orvane::Scripts::Home::BuildHomeScene);
    RegisterMarker("MatchScene");
    RegisterMarker("TutorialScene");
    // A signed-in player, as the opening screen leaves one.
    std::promise<bool> signedIn;
    net::Context::Default()->GetAuth()->SignInAnonymously(
        [&signedIn](net::Outcome<net::User> user) { signedIn.set_value(user.Ok()); });
    ASSERT_TRUE(signedIn.get_future().get());
  }
  // Shows the home screen with this home data.
  void Open(std::vector<SoloDifficultyEntity> difficulties) {
    HomeEntity home;
    home.Season = {"7", "3 days 4 hours"};
    home.SoloDifficulties = std::move(difficulties);
    home.User.Name = "Aki";
    home.User.Gold = 1234;
    GlobalVariables::SetHomeEntity(std::make_shared<const HomeEntity>(home));
    Stage().LoadScreen(Orvane::Scripts::Home::HomeSceneName);
    App().Frame(0);
    App().Frame(0);
  }
  bool TabOn(const std::string& path) {
    const ui::Node* node = Automation().Find(path);
    return node && node->GetComponent<ui::Toggle>()->IsOn();
  }
  ui::ScrollRect& Pages() { return *Automation().Require("Pages").GetComponent<ui::ScrollRect>(); }
};

SoloDifficultyEntity Difficulty(std::string id, std::string name, int reward, bool cleared, bool open) {
  return SoloDifficultyEntity{std::move(id), std::move(name), reward, cleared, open};
}

TEST_F(HomeScreen, ShowsTheHeaderTheSeasonAndEachKindOfRow) {
  Open({Difficulty("novice", "Novice", 100, true, true), Difficulty("adept", "Adept", 300, false, true),
        Difficulty("master", "Master", 1000, false, false)});
  EXPECT_EQ(Text(Paths::NameText), "Aki");
  EXPECT_EQ(Text(Paths::GoldText), "1234");
  EXPECT_EQ(Text(Paths::SeasonText), "Season 7");
  EXPECT_EQ(Text(Paths::EndsInText), "Ends in 3 days 4 hours");
  // Cleared: the mark instead of the reward, and still playable.
  EXPECT_TRUE(Shown(Paths::DifficultyCleared("novice")));
  EXPECT_FALSE(Shown(std::string(Paths::DifficultyCell("novice")) + "/RewardPanel"));
  // Open, not cleared: the reward.
  EXPECT_EQ(Text(Paths::DifficultyName("adept")), "Adept");
  EXPECT_EQ(Text(Paths::DifficultyReward("adept")), "300");
  EXPECT_FALSE(Shown(Paths::DifficultyCleared("adept")));
  // Locked: no name, no reward, and no reaction to a tap.
  EXPECT_TRUE(Shown(Paths::DifficultyLocked("master")));
  EXPECT_FALSE(Shown(Paths::DifficultyName("master")));
  Automation().Tap(Paths::DifficultyCell("master"));
  Automation().AdvanceTime(2);
  EXPECT_FALSE(Shown(Paths::MakingSoloMatch));
  EXPECT_FALSE(GlobalVariables::MatchInfo());
  EXPECT_EQ(Screen(), "HomeScene");
  // The rows keep the order received.
  const ui::Node& list = *Automation().Find(std::string(Paths::SoloPage) + "/MainView/List/Viewport/Content");
  ASSERT_EQ(list.GetChildCount(), 3u);
  EXPECT_EQ(list.GetChild(0).GetName(), "Difficulty-novice");
  EXPECT_EQ(list.GetChild(2).GetName(), "Difficulty-master");
}

TEST_F(HomeScreen, SwipingAndTappingTabsStayInStep) {
  Open({Difficulty("novice", "Novice", 100, false, true)});
  EXPECT_TRUE(TabOn(Paths::SoloTab));
  // A swipe to the left moves to the second page and switches its tab on.
  Automation().Drag({900, 1000}, {200, 1000}, 10);
  Automation().AdvanceTime(1);
  EXPECT_EQ(Pages().GetPage(), 1);
  EXPECT_TRUE(TabOn(Paths::OnlineTab));
  EXPECT_FALSE(TabOn(Paths::SoloTab));
  // Tapping the first tab pages back.
  Tap(Paths::SoloTab);
  Automation().AdvanceTime(1);
  EXPECT_EQ(Pages().GetPage(), 0);
  EXPECT_TRUE(TabOn(Paths::SoloTab));
  // A vertical drag on the list does not page.
  Automation().Drag({540, 1200}, {540, 900}, 10);
  Automation().AdvanceTime(1);
  EXPECT_EQ(Pages().GetPage(), 0);
}

TEST_F(HomeScreen, AMadeSoloMatchEntersTheMatchScreenAsPlayerZero) {
  Open({Difficulty("novice", "Novice", 100, false, true)});
  Tap(Paths::DifficultyCell("novice"));
  EXPECT_TRUE(Shown(Paths::MakingSoloMatch));
  ASSERT_TRUE(RunUntil([&] { return Screen() == "MatchScene"; }, "the match screen"));
  const auto info = GlobalVariables::MatchInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->MatchType, "single-matches");
  EXPECT_FALSE(info->MatchPath.empty());
  EXPECT_FALSE(info->IsOnlineMatch);
  EXPECT_EQ(info->UserIndex, 0);
  EXPECT_FALSE(info->IsTutorial);
}

TEST_F(HomeScreen, AFailedSoloMatchMakingHidesTheOverlayAndOffersRetry) {
  // A difficulty the backend does not know: the call is refused.
  Open({Difficulty("nonexistent", "Nowhere", 1, false, true)});
  auto* solo = Stage().FindComponent<Orvane::Scripts::Home::Solo::SoloController>();
  ASSERT_NE(solo, nullptr);
  int failures = 0;
  solo->GetViewModel()->SingleMatchFailed.AsObservable().Subscribe([&failures](const std::string&) { ++failures; });
  Tap(Paths::DifficultyCell("nonexistent"));
  ASSERT_TRUE(RunUntil([&] { return Shown(Paths::Alert); }, "the failure alert"));
  Automation().AdvanceTime(1);
  EXPECT_FALSE(Shown(Paths::MakingSoloMatch)) << "no overlay left on screen";
  EXPECT_EQ(Text(std::string(Paths::AlertRightButton) + "/Base/Label"), "Retry");
  EXPECT_EQ(Text(std::string(Paths::AlertLeftButton) + "/Base/Label"), "Close");
  // Retry asks again (and fails again); Close leaves the home screen usable.
  Tap(Paths::AlertRightButton);
  ASSERT_TRUE(RunUntil([&] { return failures == 2 && Shown(Paths::Alert); }, "the second failure"));
  Automation().AdvanceTime(1);
  EXPECT_FALSE(Shown(Paths::MakingSoloMatch));
  Tap(Paths::AlertLeftButton);
  EXPECT_FALSE(Shown(Paths::Alert));
  EXPECT_EQ(Screen(), "HomeScene");
  EXPECT_FALSE(GlobalVariables::MatchInfo());
}

TEST_F(HomeScreen, TheTutorialMessageRecordsTheTutorialAndChangesScreens) {
  Open({Difficulty("novice", "Novice", 100, false, true)});
  Orvane::Scripts::Common::MessageBroker::Default().Publish(Orvane::Scripts::Home::MoveTutorialSceneMessage{});
  Automation().AdvanceTime(0.9);
  EXPECT_EQ(Screen(), "HomeScene") << "the exit animation plays for a second first";
  Automation().AdvanceTime(0.2);
  EXPECT_EQ(Screen(), "TutorialScene");
  EXPECT_EQ(GlobalVariables::MatchInfo(), MatchInfoEntity::Tutorial());
}

}  // namespace
