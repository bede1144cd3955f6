// The match screen's end-to-end harness.
#include "tests/match/scene/match_harness.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "backend/common/authenticator.hpp"
#include "backend/models/opening_model.hpp"
#include "backend/models/solo_model.hpp"
#include "match/master/view_entity_factory.hpp"
#include "match/online/view_model_base.hpp"
#include "match/scene/match_scene.hpp"
#include "platform/net/context.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/preferences.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/sound/user_preferences.hpp"

namespace match_scene_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Orvane::Scripts::Common::GlobalVariables;
using Orvane::Scripts::Common::Backend::EmbeddedBackend;
using Orvane::Scripts::Common::Backend::EmbeddedBackendOptions;

namespace {

// Keeps one embedded backend for the whole process and lends it to every MatchHarness, while each
// harness owns its own app and automation. StartBackend brings the server up, signs in and fills
// the globals; MakeSoloMatch then stores a match there, and OpenMatchScene builds the app that
// shows it. From there RunUntil alternates the caller's condition with frames, and the path
// queries read the node tree through the automation. Both need OpenMatchScene first, since it
// creates the app and the automation.
struct Backend {
  fs::path Dir;
  EmbeddedBackend Server;
  EmbeddedBackendOptions Options;
  bool Started = false;
  static Backend& Get() {
    static Backend backend;
    return backend;
  }
  // Started is cleared first, so a second call does nothing. The client context goes before the
  // server it talks to.
  void Shutdown() {
    if (!Started) return;
    Started = false;
    net::Context::Default()->Shutdown();
    Server.Stop();
    // With an error code remove_all reports a failure instead of throwing, so a directory that
    // can't be deleted doesn't break the end of the run.
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

// Runs posted work until pred holds, waiting on the backend in real time; throws on time-out.
void PumpUntil(const std::function<bool()>& pred, const char* what, std::chrono::seconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    rx::MainLoop::Current().RunPending();
    // Checked again right after the pass, so work that has just met the condition neither sleeps
    // nor counts as timed out.
    if (pred()) return;
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(std::string("timed out: ") + what);
    std::this_thread::sleep_for(1ms);
  }
}

// Turns a stream into a blocking call: subscribes, pumps the main loop until a value or an error
// arrives, and returns the value. Only those two set done, so a stream that completes empty ends
// in the time-out.
template <class T>
T One(const rx::Observable<T>& stream, const char* what) {
  // The callbacks hold this state by shared pointer, because PumpUntil may throw and leave the
  // function while a late answer can still call them.
  auto result = std::make_shared<std::optional<T>>();
  auto error = std::make_shared<std::string>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto mutex = std::make_shared<std::mutex>();
  auto sub = stream.Subscribe(
      [=](const T& v) {
        std::lock_guard lock(*mutex);
        *result = v;
        *done = true;
      },
      [=](std::exception_ptr e) {
        std::lock_guard lock(*mutex);
        *error = Orvane::Scripts::Match::Common::ViewModelBase::ErrorText(e);
        *done = true;
      });
  PumpUntil([&] { return done->load(); }, what);
  sub.Dispose();
  // Taken again for the read, as a callback may still be writing on another thread.
  std::lock_guard lock(*mutex);
  // A value wins over an error that follows it; the error text is used only when no value came.
  if (!*result) throw std::runtime_error(std::string(what) + " failed: " + *error);
  return **result;
}

}  // namespace

void BuildStandInHomeScene(ui::Node& root) {
  ui::Node& back = root.AddChild("Background");
  back.Stretch();
  back.AddComponent<ui::Image>(tween::Color{0.93f, 0.90f, 0.84f, 1});
  ui::Node& title = root.AddChild("Title");
  title.Place({0, 300}, {900, 160});
  auto& titleText = title.AddComponent<ui::Text>("Home", 96);
  titleText.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  titleText.SetColor(tween::Color{0, 0, 0, 1});
  ui::Node& player = root.AddChild("PlayerText");
  player.Place({0, 0}, {900, 200});
  std::string line = "no home data";
  // Read once, while the scene is built: a name "Ann" rated 1500 gives "Ann 1500", and later
  // changes to the globals don't show.
  if (auto home = GlobalVariables::HomeEntity()) line = home->User.Name + " " + std::to_string(home->User.Rating);
  auto& playerText = player.AddComponent<ui::Text>(line, 56);
  playerText.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  playerText.SetColor(tween::Color{0, 0, 0, 1});
}

MatchHarness::MatchHarness(Options options) : _options(options) {}

MatchHarness::~MatchHarness() {
  tween::Engine::Default().KillAll();
  // The automation was built on *_app, so it goes before the app.
  _automation.reset();
  _app.reset();
  // The handler captures this and the main loop outlives the harness, so it must not stay
  // installed.
  rx::MainLoop::Current().SetErrorHandler({});
}

void MatchHarness::StartBackend() {
  Backend& b = Backend::Get();
  if (!b.Started) {
    b.Dir = fs::temp_directory_path() / ("orvane-match-scene-" + std::to_string(::getpid()));
    // Process ids are reused, so a directory of the same name may be left from an earlier run; the
    // data has to start empty.
    fs::remove_all(b.Dir);
    fs::create_directories(b.Dir);
    b.Options.DataDir = b.Dir / "data";
    // The computer answers at once and the next game follows its predecessor's end at once.
    b.Options.GameConfig = {{"ComputerPace", 0}, {"NextGameDelaySeconds", 0}, {"Seed", _options.Seed}};
    net::Settings client;
    client.ConnectTimeout = 3s;
    client.RequestTimeout = 5s;
    client.ReconnectDelay = 20ms;
    client.MaxReconnectDelay = 200ms;
    Orvane::Scripts::Common::Backend::UseEmbeddedBackend(b.Server, b.Options, client);
    // Keeps the port the server really got, so that RestartBackend comes back where the client
    // context already points.
    b.Options.Port = b.Server.Address().value().Port;
    // Set only once the server is up: if an earlier step throws, the next call sets everything up
    // again. Later harnesses skip this block, so only the first one's seed counts.
    b.Started = true;
    ui::Preferences::SetDevicePath(b.Dir / "prefs.json");
    Orvane::Scripts::Common::UserPreferences::ResetInstance();
  } else if (!b.Server.Running()) {
    // An earlier test may have stopped the server and ended before starting it again.
    RestartBackend();
  }
  auto& auth = ::Common::Authenticator::Singleton();
  if (!auth.GetUserId()) auth.CheckLogin();
  // The sign-in finishes through work posted to the main loop, so the loop has to be pumped until
  // the id is there.
  PumpUntil([&] { return auth.GetUserId().has_value(); }, "the sign-in");
  _myId = *auth.GetUserId();
  // Loaded once and shared through the globals. The home data is set in the same step, so later
  // calls don't refresh it.
  if (!GlobalVariables::MasterDataEntity()) {
    auto load = One(Orvane::Scripts::Opening::Model().InitialLoad("en"), "the initial load");
    GlobalVariables::SetMasterDataEntity(load.MasterData);
    GlobalVariables::SetHomeEntity(load.Home);
    if (load.MasterData)
      Orvane::Scripts::Match::Spells::ViewEntityFactory::Instance().InitializeMasterData(load.MasterData->SpellMasters);
  }
}

void MatchHarness::Shutdown() { Backend::Get().Shutdown(); }

// Leaves Started and the data directory alone, so the server can be started again with the same
// options.
void MatchHarness::StopBackend() { Backend::Get().Server.Stop(); }

void MatchHarness::RestartBackend() {
  Backend& b = Backend::Get();
  if (b.Server.Running()) return;
  b.Server.Start(b.Options);
}

bool MatchHarness::BackendRunning() const { return Backend::Get().Server.Running(); }

std::string MatchHarness::MakeSoloMatch(const std::string& difficulty) {
  auto made = One(Orvane::Scripts::Home::Solo::Model().SingleMatchMake(
                      Orvane::Scripts::Common::MatchInfoEntity::SoloMatchType, difficulty),
                  "the solo match making");
  GlobalVariables::SetMatchInfo(Orvane::Scripts::Common::MatchInfoEntity::SoloMatch(made.matchPath));
  return made.matchPath;
}

void MatchHarness::OpenMatchScene() {
  // Same order as in the destructor: the old automation and tweens go before the app they work on.
  _automation.reset();
  tween::Engine::Default().KillAll();
  _app.reset();
  ui::AppOptions options;
  options.headless = true;
  options.width = _options.Width;
  options.height = _options.Height;
  options.audio = false;
  _app = std::make_unique<ui::App>(options);
  _errors.clear();
  // Installed before the screen loads, so that failures during loading are recorded too.
  rx::MainLoop::Current().SetErrorHandler([this](const std::string& what, std::exception_ptr e) {
    _errors.push_back(what + ": " + Orvane::Scripts::Match::Common::ViewModelBase::ErrorText(e));
  });
  _automation = std::make_unique<ui::Automation>(*_app);
  ui::Stage& stage = _app->GetStage();
  Orvane::Scripts::Match::Scene::RegisterMatchScene(stage);
  // Registered before the match screen loads, so the way home has a screen to go to.
  stage.RegisterScreen("HomeScene", BuildStandInHomeScene);
  stage.LoadScreen(Orvane::Scripts::Match::Scene::MatchSceneName);
  _app->Frame(0);
}

std::string MatchHarness::ScreenName() const { return _app ? _app->GetStage().GetScreenName() : ""; }

double MatchHarness::VirtualNow() const { return rx::MainLoop::Current().Now(); }

bool MatchHarness::RunUntil(const std::function<bool()>& done, RunOptions options) {
  const double startVirtual = VirtualNow();
  const auto startReal = std::chrono::steady_clock::now();
  const ::Common::CommandQueue& queue = ::Common::CommandQueue::Instance();
  // Runs work already posted before done() is first asked, without moving virtual time.
  _app->Frame(0);
  while (!done()) {
    // A condition that never holds makes this a plain wait: a limit of 0.5 s passes in about 15
    // frames of 1/30 s, then the run returns false.
    if (VirtualNow() - startVirtual > options.MaxVirtualSeconds) {
      _lastFailure = "no end within " + std::to_string(options.MaxVirtualSeconds) + " s of virtual time";
      return false;
    }
    // Also ends a run whose virtual time stands still, as it does when idle frames have zero
    // length.
    if (std::chrono::steady_clock::now() - startReal > std::chrono::duration<double>(options.MaxRealSeconds)) {
      _lastFailure = "no end within " + std::to_string(options.MaxRealSeconds) + " s of real time";
      return false;
    }
    const bool busy = queue.IsPlaying() || queue.WaitingCount() > 0;
    if (busy) {
      _app->Frame(options.Frame);
    } else if (options.AdvanceWhenIdle) {
      // The backend's answers arrive on its own threads; give them a moment between frames.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      // At 30 frames a second the pauses add up to at least 6 ms of real time per virtual second.
      _app->Frame(options.Frame);
    } else {
      // Waiting for the backend: its answers are posted to the main loop and run in the frame.
      std::this_thread::sleep_for(1ms);
      _app->Frame(0);
    }
  }
  return true;
}

bool MatchHarness::Visible(const std::string& path) const {
  ui::Node* node = _automation->Find(path);
  if (!node || !node->IsActiveInHierarchy()) return false;
  // Starts at the node itself. A group at alpha 0.5 still counts as shown; 0.01 or less hides
  // everything below it.
  for (ui::Node* n = node; n; n = n->GetParent())
    if (auto* group = n->GetComponent<ui::CanvasGroup>(); group && group->GetAlpha() <= 0.01f) return false;
  return true;
}

std::string MatchHarness::TextOf(const std::string& path) const {
  ui::Node* node = _automation->Find(path);
  if (!node) return "";
  if (auto* text = node->GetComponent<ui::Text>()) return text->GetText();
  // Lets a path name a button and still give its label. Whether the node is shown is not checked.
  if (auto* text = node->GetComponentInChildren<ui::Text>()) return text->GetText();
  return "";
}

bool MatchHarness::Tappable(const std::string& path) const {
  if (!Visible(path)) return false;
  // Not null here, since Visible has already found it. A node lying on top isn't considered; Tap
  // tells whether the tap arrived.
  ui::Node* node = _automation->Find(path);
  auto* button = node->GetComponent<ui::Button>();
  if (!button) button = node->GetComponentInChildren<ui::Button>();
  return button && button->IsInteractable();
}

std::string MatchHarness::FindShown(const std::string& under, const std::string& name) const {
  ui::Node* start = _automation->Find(under);
  if (!start || !Visible(under)) return "";
  std::function<ui::Node*(ui::Node&)> walk = [&](ui::Node& n) -> ui::Node* {
    if (n.GetName() == name) return &n;
    for (std::size_t i = 0; i < n.GetChildCount(); ++i) {
      ui::Node& c = n.GetChild(i);
      // Testing each child's own state is enough: the start is known to be shown, and hidden
      // branches are never entered.
      if (!c.IsActiveSelf() || c.IsDestroyPending()) continue;
      if (auto* group = c.GetComponent<ui::CanvasGroup>(); group && group->GetAlpha() <= 0.01f) continue;
      if (ui::Node* found = walk(c)) return found;
    }
    return nullptr;
  };
  ui::Node* found = walk(*start);
  if (!found) return "";
  const std::string path = found->GetPath();
  // Drops the screen's name, so "HomeScene/Title" becomes "Title", the form the other path methods
  // take.
  return path.substr(path.find('/') + 1);
}

bool MatchHarness::Tap(const std::string& path) { return _automation->Tap(path).reached; }

std::vector<std::string> MatchHarness::OverflowingTexts() const {
  std::vector<std::string> out;
  ui::Node& root = _app->GetStage().GetScreenRoot();
  for (ui::Text* text : root.GetComponentsInChildren<ui::Text>()) {
    if (text->GetText().empty()) continue;
    const std::string path = text->GetNode().GetPath();
    if (!Visible(path.substr(path.find('/') + 1))) continue;
    const ui::TextLayout& layout = text->GetLayout();
    const ui::Rect rect = text->GetNode().GetRect();
    // Tolerates small differences: 301.5 in a width of 300 passes, 303 is reported.
    constexpr float slack = 2;
    if (layout.bounds.w > rect.w + slack || layout.bounds.h > rect.h + slack)
      out.push_back(path + ": " + text->GetText() + " (" + std::to_string(layout.bounds.w) + " x " +
                    std::to_string(layout.bounds.h) + " in " + std::to_string(rect.w) + " x " + std::to_string(rect.h) +
                    ")");
  }
  return out;
}

}  // namespace match_scene_testing
