// The match transition against a real in-process server: the way home from a match and from the
// tutorial (which calls, in which order, when the screen changes), a failed reload with its
// retry, and the connection alert.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "backend/common/authenticator.hpp"
#include "match/common/match_manager_base.hpp"
#include "match/common/match_manager_object.hpp"
#include "match/transition/transition_controller.hpp"
#include "platform/net/context.hpp"
#include "platform/ui/automation.hpp"
#include "server/core/services.hpp"
#include "server/game/install.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tests/server/core/support/test_server.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Orvane::Scripts::Common::GlobalVariables;
using Orvane::Scripts::Common::MessageBroker;
using Orvane::Scripts::Match::TransitionController;
namespace Match = Orvane::Scripts::Match;

// The server of this executable; the names of the functions called, and how many home reloads
// are still to fail.
class ServerEnvironment : public ::testing::Environment {
 public:
  // Starts the real game server with two of its functions wrapped, then points the default network
  // context at it. Each wrapper notes the call and forwards it to the real handler, so the tests
  // see true answers as well as the order of calls.
  void SetUp() override {
    server = std::make_unique<srvtest::TestServer>([](srv::ServerOptions& o) {
      o.Install = [](srv::Services& s) {
        game::Install(s);
        for (const char* name : {"v1_homeAll", "v1_userCompleteTutorial"}) {
          // The real handler has to be fetched before Register puts the wrapper under the same
          // name; looked up afterwards, it would be the wrapper itself. It is captured by value
          // because this loop's variables are gone when calls arrive.
          srv::FunctionHandler real = s.Functions.Find(name);
          s.Functions.Register(name, [real, name = std::string(name)](const srv::CallContext& c, const json& data) {
            {
              // Locked only while noting the call: the block ends before the real handler runs, so
              // a slow handler doesn't hold up a test that reads the list.
              std::lock_guard lock(mutex);
              calls.push_back(name);
              if (name == "v1_homeAll" && failHome > 0) {
                // The call was noted before this throw, so a failed reload counts in the list as
                // well. With failHome at 1, the first v1_homeAll fails and the second goes
                // through.
                --failHome;
                throw srv::FunctionError("UNAVAILABLE", "the home data is not there now");
              }
            }
            return real(c, data);
          });
        }
      };
    });
    net::Settings settings;
    // The port is known only once the server above has been constructed, so the client is
    // configured after it.
    settings.Server = net::ServerAddress{"http", "127.0.0.1", server->Port()};
    settings.UserFile = server->DataDir() / "client-user.json";
    net::Context::ConfigureDefault(settings);
  }
  void TearDown() override {
    // The client stops before the server is destroyed, so no request is left talking to a server
    // that is going away.
    net::Context::Default()->Shutdown();
    server.reset();
  }
  static inline std::unique_ptr<srvtest::TestServer> server;
  // Guards the call list, which the server's threads append to while the test thread reads and
  // clears it. These members are static because the wrappers and the tests have no pointer to the
  // environment object.
  static inline std::mutex mutex;
  static inline std::vector<std::string> calls;
  static inline int failHome = 0;
};
// Initializers in one source file run from top to bottom, so the main loop is obtained before the
// environment below is created, and both happen before main. The comma expression only serves to
// give the constant a value.
[[maybe_unused]] const bool mainLoopTaken = (rx::MainLoop::Current(), true);
// GoogleTest takes ownership of the environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// A match for the screen to have; the transition never calls it.
class QuietManager final : public Orvane::Scripts::Match::Common::MatchManagerBase {
 public:
  using Response = rx::Observable<Orvane::Scripts::Common::SimpleMessageResponse>;
  std::shared_ptr<const Orvane::Scripts::Match::Spells::MasterEntity> GetMasterEntity(std::string_view) override {
    return nullptr;
  }
  Response Draw() override { return {}; }
  Response Stay() override { return {}; }
  Response Surrender() override { return {}; }
  Response CastSpell(const std::string&, const std::optional<std::string>&, int32_t) override { return {}; }
  Response LevelUp() override { return {}; }
  Response ForceEndMatch() override { return {}; }
  Response Retire() override { return {}; }
  void MatchEndPreProcess() override {}
};

// Signs in, then builds a match screen holding a manager, the transition and its two panels, and
// records which server functions each test causes to be called.
class TransitionTest : public shell_testing::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    auto& auth = ::Common::Authenticator::Singleton();
    // The authenticator is a singleton that outlives a test, so usually only the first test signs
    // in and the later ones find the user Id already there.
    if (!auth.GetUserId()) auth.CheckLogin();
    ASSERT_TRUE(WaitFor([&] { return auth.GetUserId().has_value(); })) << "no sign-in";
    {
      std::lock_guard lock(ServerEnvironment::mutex);
      // Cleared after the sign-in, so that the list a test compares holds just the calls it caused
      // itself.
      ServerEnvironment::calls.clear();
    }
    stage().RegisterScreen("HomeScene", [](ui::Node& root) { root.AddChild("Home"); });
    LoadScreen("MatchScene", [this](ui::Node& root) {
      Orvane::Scripts::Match::Common::MatchManagerObject::Create(root, std::make_shared<QuietManager>());
      ui::Node& node = root.AddChild("Transition");
      node.Stretch();
      // The fade, the scene transition and the controller share one node, and the links between
      // them that a scene would hold are assigned by hand here.
      auto& anim = node.AddComponent<ui::Animator>();
      anim.AddFade("end", 0, 1);
      node.AddComponent<Orvane::Scripts::Common::SceneTransition>().TransitionAnim = anim;
      auto& loading = Orvane::Scripts::Common::LoadingPanel::Create(node);
      auto& alert = Orvane::Scripts::Common::AlertPanel::Create(node);
      controller = &node.AddComponent<TransitionController>();
      controller->LoadingPanel = loading;
      controller->AlertPanel = alert;
    });
    app().Frame(0);
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(ServerEnvironment::mutex);
    return ServerEnvironment::calls;
  }
  // Frames of 0 s while waiting for the server (real time), then virtual time as asked.
  bool WaitFor(const std::function<bool()>& done) {
    // Two clocks are at work. The deadline is 20 s of real time, as the server answers in real
    // time, while the frames last 0 s, so virtual time stands still. That lets a test measure the
    // delay before the screen change exactly, however long the server took.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);  // the server's answer, on its own threads
      app().Frame(0);
    }
    return true;
  }
  // The controller is null until the screen has been built, hence the check before the panel is
  // read.
  bool AlertShown() { return controller && controller->AlertPanel->GetNode().IsActiveSelf(); }

  TransitionController* controller = nullptr;
};

TEST_F(TransitionTest, BackHomeFromAMatchReloadsOnlyTheHomeDataAndLeavesASecondLater) {
  // Emptied first, so that a non-null entity later proves that this test's reload has arrived and
  // not an earlier one.
  GlobalVariables::SetHomeEntity(nullptr);
  MessageBroker::Default().Publish(Match::GoBackToHomeMessage{false});
  ASSERT_TRUE(WaitFor([] { return GlobalVariables::HomeEntity() != nullptr; }));
  EXPECT_EQ(Calls(), std::vector<std::string>{"v1_homeAll"});
  app().Frame(0);
  EXPECT_EQ(stage().GetScreenName(), "MatchScene");
  // The two runs bracket the one-second delay: at 0.9 s the match screen is still up, and at 0.9 +
  // 0.2 = 1.1 s the home screen has replaced it.
  Run(0.9);
  EXPECT_EQ(stage().GetScreenName(), "MatchScene");
  Run(0.2);
  EXPECT_EQ(stage().GetScreenName(), "HomeScene");
}

TEST_F(TransitionTest, BackHomeFromTheTutorialRecordsItDoneBeforeReloading) {
  GlobalVariables::SetHomeEntity(nullptr);
  MessageBroker::Default().Publish(Match::GoBackToHomeMessage{true});
  ASSERT_TRUE(WaitFor([] { return GlobalVariables::HomeEntity() != nullptr; }));
  // The order matters: the home data is read after the completion has been recorded, which is why
  // the reloaded user below already has DidTutorial set.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"v1_userCompleteTutorial", "v1_homeAll"}));
  EXPECT_TRUE(GlobalVariables::HomeEntity()->User.DidTutorial);
  Run(1.1);
  EXPECT_EQ(stage().GetScreenName(), "HomeScene");
}

TEST_F(TransitionTest, AFailedReloadOffersARetryThatRepeatsIt) {
  // One failure only, so the first reload brings up the alert and the retry succeeds. The home
  // entity isn't cleared here; the test waits on the alert and on the number of calls instead.
  ServerEnvironment::failHome = 1;
  MessageBroker::Default().Publish(Match::GoBackToHomeMessage{false});
  ASSERT_TRUE(WaitFor([&] { return AlertShown(); }));
  EXPECT_EQ(controller->AlertPanel->MessageText->GetText(), "Failed to load.");
  EXPECT_EQ(controller->AlertPanel->LeftButton->ButtonText->GetText(), "Retry");
  Run(0.5);
  ui::Automation(app()).Tap("Transition/AlertPanel/Box/Buttons/LeftButton");
  // The tap itself closes the alert, before the server has answered the retry.
  EXPECT_FALSE(AlertShown());
  // Two calls: the one that failed and the one repeated by the button.
  ASSERT_TRUE(WaitFor([&] { return Calls().size() == 2; }));
  Run(1.5);
  EXPECT_EQ(stage().GetScreenName(), "HomeScene");
}

TEST_F(TransitionTest, ConnectionAlertLeadsHomeWithoutReloading_AndIsRefilledByASecondMessage) {
  MessageBroker::Default().Publish(Match::ConnectionUnstableMessage{});
  app().Frame(0);
  ASSERT_TRUE(AlertShown());
  // Sent while the first alert is still open. The checks below expect one panel on the stage with
  // its text and button intact, so a repeated message must reuse the panel and not stack another.
  MessageBroker::Default().Publish(Match::ConnectionUnstableMessage{});
  app().Frame(0);
  EXPECT_EQ(stage().FindComponents<Orvane::Scripts::Common::AlertPanel>().size(), 1u);
  EXPECT_EQ(controller->AlertPanel->MessageText->GetText(), "The connection is unstable.");
  EXPECT_EQ(controller->AlertPanel->LeftButton->ButtonText->GetText(), "Back to Opening");
  // There is nothing to retry here, so the alert offers a single choice and its right side stays
  // hidden.
  EXPECT_FALSE(controller->AlertPanel->RightPanel->IsActiveSelf());
  ui::Automation(app()).Tap("Transition/AlertPanel/Box/Buttons/LeftButton");
  EXPECT_TRUE(AlertShown());  // the screen change removes it
  Run(1.1);
  EXPECT_EQ(stage().GetScreenName(), "HomeScene");
  // Unlike the other ways home, this one goes without asking the server for anything, as the
  // connection is what failed.
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
