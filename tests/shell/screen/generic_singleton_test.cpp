// Per-screen and persistent singletons.
#include "shell/screen/generic_singleton.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "tests/platform/ui/ui_test_support.hpp"

namespace Orvane::Scripts::Common {
namespace {

// Checks how a per-screen singleton and a persistent one pick their instance when several copies
// are built. Manager follows the current screen: the first copy wins, and the instance goes away
// with its screen. Sound is kept across screens, and copies built by later screens are removed.
// The fixture routes spdlog's default logger into a string stream, so the tests can also check the
// messages that Instance() and duplicate copies produce.
struct Manager : GenericSingleton<Manager> {
  int id = 0;
};
struct Sound : PersistantSingleton<Sound> {
  int id = 0;
};

class SingletonTest : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
    previous_ = spdlog::default_logger();
    // What the tested code logs through spdlog's default logger now ends up in log_, where
    // Logged() can be searched.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink_));
  }
  void TearDown() override {
    // Must happen before the fixture goes away: the test logger writes to log_, which is destroyed
    // with the fixture.
    spdlog::set_default_logger(previous_);
    UiTest::TearDown();
  }
  std::string Logged() const { return log_.str(); }
  // The sink keeps a reference to this stream, so the stream is declared before sink_ and outlives
  // it.
  std::ostringstream log_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> previous_;
};

TEST_F(SingletonTest, InstanceFindsTheScreensCopyAndASecondCopyDestroysItself) {
  LoadScreen("MatchScene", [](ui::Node& root) {
    root.AddChild("Manager").AddComponent<Manager>().id = 1;
    // Added while the copy with id 1 already exists, so this one is the duplicate; the log is
    // expected to name both nodes by path.
    root.AddChild("Copy").AddComponent<Manager>().id = 2;
  });
  ASSERT_NE(Manager::Instance(), nullptr);
  EXPECT_EQ(Manager::Instance()->id, 1);
  EXPECT_NE(
      Logged().find("a second Orvane::Scripts::Common::(anonymous namespace)::Manager on 'MatchScene/Copy'"),
      std::string::npos)
      << Logged();
  EXPECT_NE(Logged().find("the instance is on 'MatchScene/Manager'"), std::string::npos) << Logged();
  // The frame lets the destruction take effect. Only the component goes: the node "Copy" must
  // still be found, without a Manager on it.
  app().Frame(0);
  EXPECT_EQ(stage().GetScreenRoot().Find("Copy")->GetComponent<Manager>(), nullptr);
}

TEST_F(SingletonTest, ACopyDestroyedWithItsScreenCountsAsAbsent) {
  LoadScreen("MatchScene", [](ui::Node& root) { root.AddChild("Manager").AddComponent<Manager>(); });
  EXPECT_NE(Manager::Instance(), nullptr);
  // This screen adds nothing, so Instance() has no copy to find and must give null and log it
  // instead of returning the object that went with MatchScene.
  LoadScreen("HomeScene", [](ui::Node&) {});
  EXPECT_EQ(Manager::Instance(), nullptr);
  EXPECT_NE(Logged().find("no Orvane::Scripts::Common::(anonymous namespace)::Manager in the current screen"),
            std::string::npos)
      << Logged();
  // A later screen with its own copy is found again.
  LoadScreen("TutorialScene", [](ui::Node& root) { root.AddChild("M").AddComponent<Manager>().id = 9; });
  ASSERT_NE(Manager::Instance(), nullptr);
  EXPECT_EQ(Manager::Instance()->id, 9);
}

TEST_F(SingletonTest, APersistentSingletonSurvivesScreenChangesAndLaterCopiesAreDestroyed) {
  stage().RegisterScreen("Opening",
                         [](ui::Node& root) { root.AddChild("SoundManager").AddComponent<Sound>().id = 1; });
  stage().RegisterScreen("HomeScene",
                         [](ui::Node& root) { root.AddChild("SoundManager").AddComponent<Sound>().id = 2; });
  stage().LoadScreen("Opening");
  ASSERT_NE(Sound::Instance(), nullptr);
  EXPECT_TRUE(stage().IsKeptAcrossScreens(Sound::Instance()->GetNode()));
  // Builds a second Sound with id 2 while the one from Opening is still kept; after a frame the
  // instance must still be id 1.
  stage().LoadScreen("HomeScene");
  app().Frame(0);
  ASSERT_NE(Sound::Instance(), nullptr);
  EXPECT_EQ(Sound::Instance()->id, 1);
  EXPECT_EQ(stage().FindComponents<Sound>().size(), 1u);  // the second copy's object is gone
  stage().LoadScreen("Opening");
  app().Frame(0);
  EXPECT_EQ(Sound::Instance()->id, 1);
}

}  // namespace
}  // namespace Orvane::Scripts::Common
