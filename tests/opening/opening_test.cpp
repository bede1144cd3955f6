// The opening screen: the version comparison, and the start-up sequence against the built-in
// backend (first and later launches, the loading statuses, the update alert, a backend that is
// down and then back, a failed sign-in), headless on virtual time.
#include <gtest/gtest.h>

#include "app/orvane/node_paths.hpp"
#include "opening/opening_controller.hpp"
#include "opening/opening_scene.hpp"
#include "opening/opening_view_model.hpp"
#include "platform/net/deep_links.hpp"
#include "platform/rx/observable.hpp"
#include "backend/models/user_model.hpp"
#include "tests/opening/screen_fixture.hpp"

namespace {

// Drives the real opening scene in a headless app against a live backend, stepping frames until
// the awaited button, alert or screen appears. The fixture loads the scene and registers bare
// markers for the two screens it can lead to; a test then taps start and compares the screen
// reached with the statuses recorded on the way. The version table at the top needs none of this.
// One backend serves the whole program, so a test that stops it or changes its configuration has
// to leave it running with the default one.
ORVANE_SCREEN_TEST_BACKEND();

using Orvane::Scripts::Opening::OpeningController;
using Orvane::Scripts::Opening::ViewModel;
namespace Paths = Orvane::App::Paths;

TEST(IsOldVersion, ComparesDottedVersionsNumberByNumber) {
  struct Case {
    const char* local;
    const char* latest;
    bool old;
  };
  // Parts compare as numbers, so 1.9 is older than 1.10 although a text comparison would say the
  // opposite. A missing part ranks below a zero: 1.2 is older than 1.2.0, but not the other way
  // round. Two to four parts are accepted, and blanks around the text are ignored.
  const Case cases[] = {
      {"1.0.0", "1.0.1", true},   {"1.0.0", "1.0.0", false},   {"1.0.0", "0.9.9", false},
      {"1.2", "1.2.0", true},     {"1.2.0", "1.2", false},     {"1.10", "1.9", false},
      {"1.9", "1.10", true},      {"1.2.3.4", "1.2.3.5", true}, {"2.0", "10.0", true},
      {" 1.0.0 ", "1.0.1", true}, {"0.1.0", "999.0.0", true},
      // Not dotted versions: counted as current (and logged).
      {"1", "2.0", false},        {"1.0", "x.1", false},       {"1.0", "", false},
      {"1.2.3.4.5", "9.0", false}, {"v1.0", "2.0", false},     {"1..0", "2.0", false},
      {"1.0", "1.0-beta", false}, {"1.0", "99999999999999999999.0", false},
  };
  // The message names the pair, since a failure in the loop would otherwise not tell which row it
  // came from.
  for (const Case& c : cases) EXPECT_EQ(ViewModel::IsOldVersion(c.local, c.latest), c.old) << c.local << " vs " << c.latest;
}

class OpeningScreen : public screen_testing::ScreenTest {
 protected:
  // The base SetUp comes first because it creates the app that Stage() reaches into. The scene has
  // to be registered before LoadScreen can find it by name.
  void SetUp() override {
    ScreenTest::SetUp();
    Stage().RegisterScreen(Orvane::Scripts::Opening::OpeningSceneName, Orvane::Scripts::Opening::BuildOpeningScene);
    RegisterMarker("HomeScene");
    RegisterMarker("TutorialScene");
    Stage().LoadScreen(Orvane::Scripts::Opening::OpeningSceneName);
  }
  // Looked up at each call, as a reload replaces the scene; the opening scene must be the loaded
  // one.
  OpeningController& Controller() { return *Stage().FindComponent<OpeningController>(); }
  // The loading panel's statuses as they come, without their counting dots.
  std::vector<std::string> RecordStatuses() {
    // The subscription is not kept, so the callback holds its own share of the list. The list then
    // stays valid for as long as the callback can run, whatever happens to the fixture's pointer.
    auto statuses = std::make_shared<std::vector<std::string>>();
    _statuses = statuses;
    Controller().GetViewModel()->LoadingMessage.AsObservable().Subscribe([statuses](const std::string& s) {
      statuses->push_back(s);
    });
    return {};
  }
  // Before RecordStatuses has run there is no list, which reads as no statuses.
  std::vector<std::string> Statuses() const { return _statuses ? *_statuses : std::vector<std::string>{}; }
  void PressStart() {
    ASSERT_TRUE(RunUntil([&] { return Shown(Paths::StartButton); }, "the start button"));
    // Subscribed before the tap, so that the first status of the sequence is not missed.
    RecordStatuses();
    Tap(Paths::StartButton);
  }
  bool AlertShown() { return Shown(Paths::Alert); }

  std::shared_ptr<std::vector<std::string>> _statuses;
};

TEST_F(OpeningScreen, AFirstLaunchShowsNoIdAndEndsInTheTutorial) {
  ASSERT_TRUE(RunUntil([&] { return Shown(Paths::StartButton); }, "the start button"));
  EXPECT_EQ(Text(Paths::UserIdText), "");
  EXPECT_EQ(Text(Paths::VersionText), "Version " + ui::Device::AppVersion());
  RecordStatuses();
  Tap(Paths::StartButton);
  EXPECT_FALSE(Shown(Paths::StartButton));
  ASSERT_TRUE(RunUntil([&] { return Screen() == "TutorialScene"; }, "the tutorial screen")) << Screen();
  // The whole list is compared, so a status that is repeated, missing or out of order fails the
  // test.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Fetching app version", "Logging in", "Loading"}));
}

TEST_F(OpeningScreen, ALaterLaunchShowsTheIdAndAPlayerPastTheTutorialGoesHome) {
  PressStart();
  ASSERT_TRUE(RunUntil([&] { return Screen() == "TutorialScene"; }, "the tutorial screen"));
  // The tutorial's end is recorded, then the game starts again with the remembered user.
  bool done = false;
  Orvane::Scripts::User::UserModel().CompleteTutorial().Subscribe([&](const auto&) { done = true; });
  // The answer comes from the backend, so frames must run until it is there. Reloading sooner
  // could start the next launch with the tutorial still open.
  ASSERT_TRUE(RunUntil([&] { return done; }, "the tutorial recorded"));
  Stage().LoadScreen(Orvane::Scripts::Opening::OpeningSceneName);
  ASSERT_TRUE(RunUntil([&] { return Shown(Paths::StartButton); }, "the start button"));
  const auto id = ::Common::Authenticator::Singleton().GetUserId();
  // Stops the test here when nobody is signed in, as the id is dereferenced below.
  ASSERT_TRUE(id);
  EXPECT_EQ(Text(Paths::UserIdText), "ID : " + *id);
  Tap(Paths::StartButton);
  ASSERT_TRUE(RunUntil([&] { return Screen() == "HomeScene"; }, "the home screen")) << Screen();
}

TEST_F(OpeningScreen, AnOutdatedVersionShowsTheUpdateAlertThatOnlyOpensTheStore) {
  // The restart keeps the port, so the client finds the backend again without new settings;
  // 999.0.0 is meant to exceed the app's own version.
  screen_testing::Backend::Get().Restart(
      {{"app_version", {{"LatestVersion", "999.0.0"}, {"StoreUrl", "https://example.org/store"}}}});
  std::vector<std::string> opened;
  // Catches the link instead of opening a browser. The fixture's TearDown takes the launcher out
  // again.
  ui::Device::SetLinkLauncher([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  PressStart();
  ASSERT_TRUE(RunUntil([&] { return AlertShown(); }, "the update alert"));
  EXPECT_EQ(Text(std::string(Paths::AlertLeftButton) + "/Base/Label"), "Update!");
  EXPECT_FALSE(Shown(Paths::AlertRightButton));
  Tap(Paths::AlertLeftButton);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/store"});
  EXPECT_TRUE(AlertShown()) << "the update alert stays";
  // Two seconds of game time give a wrongly continued sequence the chance to show itself before
  // the checks that nothing more happened.
  Automation().AdvanceTime(2);
  EXPECT_EQ(Statuses(), std::vector<std::string>{"Fetching app version"}) << "no sign-in after an outdated version";
  EXPECT_EQ(Screen(), Orvane::Scripts::Opening::OpeningSceneName);
  // Puts the default configuration back; otherwise the tests that follow would meet the update
  // alert too.
  screen_testing::Backend::Get().Restart();
}

TEST_F(OpeningScreen, ABackendThatIsDownShowsConnectionFailAndRetryRunsTheWholeSequenceAgain) {
  screen_testing::Backend::Get().Stop();
  PressStart();
  ASSERT_TRUE(RunUntil([&] { return AlertShown(); }, "the failure alert"));
  EXPECT_EQ(Text(Paths::AlertMessage), "Connection Fail");
  EXPECT_EQ(Text(std::string(Paths::AlertLeftButton) + "/Base/Label"), "Retry");
  // The fade needs game time to finish before the panel counts as hidden.
  Automation().AdvanceTime(1);
  EXPECT_FALSE(Shown(Paths::LoadingStatus)) << "the loading panel fades out under the alert";

  screen_testing::Backend::Get().Restart();
  // Empties the list the running subscription writes to, so the retry is recorded alone. The full
  // three statuses below then prove that it starts at the version check and not at the step that
  // failed.
  _statuses->clear();
  Tap(Paths::AlertLeftButton);
  EXPECT_FALSE(AlertShown());
  ASSERT_TRUE(RunUntil([&] { return Screen() == "TutorialScene"; }, "the tutorial screen")) << Screen();
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Fetching app version", "Logging in", "Loading"}));
}

TEST_F(OpeningScreen, AFailedSignInShowsTheFailureAlertInsteadOfWaitingForEver) {
  // Waiting for the button makes sure that the scene is up before the failure is published.
  ASSERT_TRUE(RunUntil([&] { return Shown(Paths::StartButton); }, "the start button"));
  // What the sign-in component publishes when the anonymous sign-in fails or is cancelled.
  ::Common::Authenticator::Singleton().SignInFailed.OnNext("SignInAnonymouslyAsync was canceled.");
  ASSERT_TRUE(RunUntil([&] { return AlertShown(); }, "the failure alert"));
  EXPECT_EQ(Text(Paths::AlertMessage), "Connection Fail");
}

TEST_F(OpeningScreen, AReceivedDeepLinkIsOnlyLogged) {
  ASSERT_TRUE(RunUntil([&] { return Shown(Paths::StartButton); }, "the start button"));
  EXPECT_TRUE(net::DeepLinks::Instance().Deliver("https://example.org/invite?code=1"));
  // One frame without any time passing lets queued work run before the screen is checked.
  App().Frame(0);
  EXPECT_EQ(Screen(), Orvane::Scripts::Opening::OpeningSceneName);
  EXPECT_TRUE(Shown(Paths::StartButton));
}

}  // namespace
