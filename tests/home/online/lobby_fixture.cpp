// The lobby tests' backend, second player and app.
#include "tests/home/online/lobby_fixture.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "backend/common/authenticator.hpp"
#include "backend/embedded/embedded_backend.hpp"
#include "backend/models/home_model.hpp"
#include "backend/models/opening_model.hpp"
#include "backend/models/user_model.hpp"
#include "home/home_scene.hpp"
#include "home/online/online_page.hpp"
#include "match/master/view_entity_factory.hpp"
#include "platform/net/auth.hpp"
#include "platform/net/functions.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/preferences.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/sound/user_preferences.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Orvane::Scripts::Common::GlobalVariables;

namespace lobby_testing {

namespace {

struct Backend {
  Orvane::Scripts::Common::Backend::EmbeddedBackend Server;
  Orvane::Scripts::Common::Backend::EmbeddedBackendOptions Options;
  fs::path Dir;
  net::ServerAddress Address;
  // Set as soon as the server has an address, before the sign-in and the initial load, so
  // StopBackend also cleans up when one of those fails.
  bool Started = false;
  // Empty until the sign-in has succeeded.
  std::string MyId;
  static Backend& Get() {
    static Backend* backend = new Backend();  // outlives the tests; stopped by the environment
    return *backend;
  }
};

// Blocks the calling thread without running frames, so the stream must be able to answer without
// them. It suits streams of one value: a second one would set the promise twice, which throws. A
// stream that completes without a value ends in the 20 s time-out.
template <class T>
T Wait(const rx::Observable<T>& stream) {
  // Shared with both callbacks, so an answer that comes after the time-out still has a promise to
  // write to.
  auto promise = std::make_shared<std::promise<T>>();
  auto sub = stream.Subscribe([promise](const T& v) { promise->set_value(v); },
                              [promise](std::exception_ptr e) { promise->set_exception(e); });
  auto future = promise->get_future();
  if (future.wait_for(20s) != std::future_status::ready) throw std::runtime_error("no answer");
  return future.get();
}

// Later calls return at once, so the tests of one program share the server, the signed-in user and
// whatever earlier tests saved there.
void StartBackendOnce() {
  Backend& b = Backend::Get();
  if (b.Started) return;
  // The process id keeps test programs that run side by side out of each other's data. Ids are
  // reused, hence the removal of an old folder of the same name.
  b.Dir = fs::temp_directory_path() / ("orvane-lobby-test-" + std::to_string(::getpid()));
  fs::remove_all(b.Dir);
  fs::create_directories(b.Dir);
  b.Options.DataDir = b.Dir / "data";
  net::Settings client;
  client.ConnectTimeout = 3s;
  client.RequestTimeout = 5s;
  client.ReconnectDelay = 20ms;
  client.MaxReconnectDelay = 200ms;
  // Must come before the authenticator is used below, since it puts this server behind the default
  // client context.
  Orvane::Scripts::Common::Backend::UseEmbeddedBackend(b.Server, b.Options, client);
  b.Address = b.Server.Address().value();
  b.Started = true;
  ui::Preferences::SetDevicePath(b.Dir / "prefs.json");
  ui::Device::OverrideSystemLanguage("en");
  auto& auth = ::Common::Authenticator::Singleton();
  auth.CheckLogin();
  // Polls for at least 10 s (2000 times 5 ms) and then goes on; without a sign-in MyId stays
  // empty.
  for (int i = 0; i < 2000 && !auth.GetUserId(); ++i) std::this_thread::sleep_for(5ms);
  b.MyId = auth.GetUserId().value_or("");
  Wait(Orvane::Scripts::User::UserModel().Lookup());
  auto load = Wait(Orvane::Scripts::Opening::Model().InitialLoad("en"));
  GlobalVariables::SetMasterDataEntity(load.MasterData);
  GlobalVariables::SetHomeEntity(load.Home);
  // The spell factory keeps its own master data, so it is filled from the same load as the
  // globals.
  Orvane::Scripts::Match::Spells::ViewEntityFactory::Instance().InitializeMasterData(load.MasterData->SpellMasters);
}

class StopBackend : public ::testing::Environment {
 public:
  void TearDown() override {
    Backend& b = Backend::Get();
    // Nothing was started when the test filter left out all the lobby tests.
    if (!b.Started) return;
    // Works from the outside in: animations, then the client, then the server it talks to, and
    // last the folder with the server's data.
    tween::Engine::Default().KillAll();
    net::Context::Default()->Shutdown();
    b.Server.Stop();
    // With an error code the removal does not throw, so a leftover file cannot fail the run.
    std::error_code ec;
    fs::remove_all(b.Dir, ec);
  }
};
[[maybe_unused]] ::testing::Environment* const kStop = ::testing::AddGlobalTestEnvironment(new StopBackend);

// A screen that only says where the lobby went.
void BuildNamedScreen(ui::Node& root) { root.AddChild("Arrived"); }

}  // namespace

OtherPlayer::OtherPlayer(const std::string& name) {
  Backend& b = Backend::Get();
  // Copies the default context's settings to reach the same server. Only the user file differs,
  // and that is what makes this a separate user.
  net::Settings settings = net::Context::Default()->GetSettings();
  settings.UserFile = b.Dir / ("user-" + name + "-" + std::to_string(std::rand()) + ".json");
  _context = net::Context::Create(settings);
  std::promise<std::string> signedIn;
  _context->GetAuth()->SignInAnonymously([&signedIn](net::Outcome<net::User> user) {
    signedIn.set_value(user.Ok() ? user.Value().UserId : std::string());
  });
  _id = signedIn.get_future().get();
  if (_id.empty()) throw std::runtime_error("the other player could not sign in");
  Call("v1_userLookupUser");
  Call("v1_userUpdateUserName", {{"name", name}});
}

OtherPlayer::~OtherPlayer() {
  if (_context) _context->Shutdown();
}

// Waits without a time limit of its own and runs no frames, so the lobby on screen does not react
// until the test calls Step or WaitFor.
nlohmann::json OtherPlayer::Call(const std::string& function, nlohmann::json data) {
  std::promise<net::Outcome<nlohmann::json>> done;
  _context->DefaultApp()->GetFunctions()->Call(function, std::move(data),
                                           [&done](net::Outcome<nlohmann::json> r) { done.set_value(std::move(r)); });
  auto result = done.get_future().get();
  if (!result.Ok()) throw std::runtime_error(function + " failed");
  return result.Value();
}

void LobbyTest::SetUp() {
  StartBackendOnce();
  // Earlier tests may have changed the name or the avatar on the shared server. The globals are
  // refreshed before OpenHome builds the screen.
  ReloadHome();
  rx::MainLoop::Current().Reset();
  Orvane::Scripts::Common::UserPreferences::ResetInstance();
  Orvane::Scripts::Home::Online::UseOnlineLobby();
  // The flag is static and outlives a test. A test that wants the offer sets it and calls OpenHome
  // again.
  Orvane::Scripts::Home::Online::OnlineMatchController::OfferRunningMatchOnStart = false;
  OpenHome();
}

// Also called in the middle of a test. It destroys the old app, so references taken from lobby(),
// controller() or vm() before the call must be fetched again.
void LobbyTest::OpenHome() {
  // The automation refers to the app and running tweens may refer to its nodes, so both go before
  // the app.
  _automation.reset();
  tween::Engine::Default().KillAll();
  _app.reset();
  ui::AppOptions options;
  options.headless = true;
  options.width = 270;
  options.height = 480;
  options.audio = false;
  _app = std::make_unique<ui::App>(options);
  _automation = std::make_unique<ui::Automation>(*_app);
  ui::Stage& stage = _app->GetStage();
  stage.RegisterScreen(Orvane::Scripts::Home::HomeSceneName, Orvane::Scripts::Home::BuildHomeScene);
  stage.RegisterScreen("MatchScene", BuildNamedScreen);
  stage.RegisterScreen("TutorialScene", BuildNamedScreen);
  stage.LoadScreen(Orvane::Scripts::Home::HomeSceneName);
  _app->Frame(0);
  // The lobby is the second page: show it, as a tap on its tab does.
  _automation->Tap("Tabs/OnlineTab");
  Step(1);
}

void LobbyTest::TearDown() {
  _automation.reset();
  tween::Engine::Default().KillAll();
  _app.reset();
  // The queue may hold sequences of the screen that went; let it see they are gone.
  for (int i = 0; i < 3; ++i) rx::MainLoop::Current().Advance(0);
}

void LobbyTest::LoadMasterData(const std::string& locale) {
  auto load = Wait(Orvane::Scripts::Opening::Model().InitialLoad(locale));
  GlobalVariables::SetMasterDataEntity(load.MasterData);
  Orvane::Scripts::Match::Spells::ViewEntityFactory::Instance().InitializeMasterData(load.MasterData->SpellMasters);
}

void LobbyTest::ReloadHome() {
  auto home = Wait(Orvane::Scripts::Home::Model().GetHome());
  // Publishes a new object instead of changing the old one, so whoever still holds the earlier
  // pointer keeps the earlier data.
  GlobalVariables::SetHomeEntity(std::make_shared<const Orvane::Scripts::Home::Entities::HomeEntity>(home));
}

bool LobbyTest::WaitFor(const std::function<bool()>& done, const std::string& what) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  // One frame runs before the first check, so answers already waiting are delivered.
  _app->Frame(0);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      // Only marks the test as failed; callers wrap the call in ASSERT_TRUE to stop there.
      ADD_FAILURE() << what << " did not happen within 20 s";
      return false;
    }
    // Gives the backend real time to work. The frames have length zero, so virtual time-outs such
    // as the join countdown do not advance while waiting.
    std::this_thread::sleep_for(2ms);
    _app->Frame(0);
  }
  return true;
}

void LobbyTest::OpenSelector() {
  _automation->Tap(lobby().MatchPlayerPanel->StartButtonPanel->GetNode().GetPath());
  Step(0.6);
}

void LobbyTest::Step(double seconds) {
  // The last frame takes the remainder: 1.55 s is 46 frames of 1/30 s and one of about 0.017 s.
  // The small bound keeps a rounding remainder from adding another frame.
  while (seconds > 1e-9) {
    const double dt = std::min(1.0 / 30, seconds);
    _app->Frame(dt);
    seconds -= dt;
  }
}

Orvane::Scripts::Home::Online::OnlineMatchController& LobbyTest::controller() {
  auto* found = _app->GetStage().GetScreenRoot().GetComponentInChildren<Orvane::Scripts::Home::Online::OnlineMatchController>(true);
  // Once another screen such as MatchScene has opened, lobby() and vm() throw as well, since both
  // go through here.
  if (!found) throw std::runtime_error("no lobby on screen");
  return *found;
}

std::string LobbyTest::ScreenName() const { return _app->GetStage().GetScreenName(); }
const std::string& LobbyTest::MyId() const { return Backend::Get().MyId; }

}  // namespace lobby_testing
