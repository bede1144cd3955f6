// orvane-screens-lobby: the README's pictures of the online lobby, rendered headless at 540 x 960
// against a built-in backend in a scratch folder, with a few other players in the ranking:
//   orvane-screens-lobby --out DIR   writes DIR/lobby-home.png, lobby-characters.png,
//                                    lobby-waiting.png and lobby-ranking.png
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "app/orvane/game_screens.hpp"
#include "app/orvane/node_paths.hpp"
#include "backend/common/client_language.hpp"
#include "backend/common/cloud_function_client.hpp"
#include "backend/embedded/embedded_backend.hpp"
#include "home/online/online_match_controller.hpp"
#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "platform/net/functions.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/automation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/preferences.hpp"
#include "shell/common/command_queue.hpp"
#include "tools/assets/game_assets.hpp"

namespace fs = std::filesystem;
using Orvane::Scripts::Home::Online::OnlineMatchController;

namespace {

// Both checks are needed: a command may be playing with nothing behind it, or be waiting before it
// starts. RunUntil sleeps only when this holds, and main waits for it before the first two taps so
// that queued steps are over.
bool QueueIdle() {
  const auto& queue = ::Common::CommandQueue::Instance();
  return !queue.IsPlaying() && queue.WaitingCount() == 0;
}

// Runs up to 3600 frames of 1/60 s, that is 60 s of game time, testing done() before each and once
// more after the last. The 5 ms sleep comes only with an idle queue: the backend answers in real
// time, while queued commands need nothing but frames.
bool RunUntil(ui::App& app, const std::function<bool()>& done) {
  app.Frame(0);
  for (int frame = 0; frame < 3600; ++frame) {
    if (done()) return true;
    if (QueueIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app.Frame(1.0 / 60);
  }
  return done();
}

// Lets game time pass with no condition and no sleep, so it suits animations but not waits for the
// backend. One second is about 60 frames.
void Run(ui::App& app, double seconds) {
  for (double t = 0; t < seconds; t += 1.0 / 60) app.Frame(1.0 / 60);
}

// A path that finds no node counts as not shown, so RunUntil can ask for a node before its screen
// is there.
bool Shown(ui::Automation& automation, const std::string& path) {
  const ui::Node* node = automation.Find(path);
  return node && node->IsActiveInHierarchy();
}

// Another player on its own client: signs in, takes a name and an avatar.
bool AddPlayer(const net::Settings& base, const fs::path& userFile, const std::string& name, int avatar) {
  net::Settings settings = base;
  // Each player needs a user file of its own; with a shared one the sign-ins would not be kept
  // apart.
  settings.UserFile = userFile;
  auto context = net::Context::Create(settings);
  std::promise<bool> signedIn;
  context->GetAuth()->SignInAnonymously([&signedIn](net::Outcome<net::User> user) { signedIn.set_value(user.Ok()); });
  // Blocks until the callback has run, which also keeps the promise it captured by reference
  // alive. No frames run meanwhile, so the answer must not depend on them.
  bool ok = signedIn.get_future().get();
  auto call = [&](const std::string& function, nlohmann::json data) {
    std::promise<bool> done;
    context->DefaultApp()->GetFunctions()->Call(function, std::move(data),
                                                [&done](net::Outcome<nlohmann::json> r) { done.set_value(r.Ok()); });
    return done.get_future().get();
  };
  // The chain stops at the first failed call, yet Shutdown below is still reached.
  ok = ok && call("v1_userLookupUser", nlohmann::json::object());
  ok = ok && call("v1_userUpdateUserName", {{"name", name}});
  ok = ok && call("v1_userUpdateAvatarImageName", {{"avatarImageName", std::to_string(avatar)}});
  context->Shutdown();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  rx::MainLoop::Current();
  fs::path out = ".";
  // Stopping at i + 1 < argc ignores an --out without a value; if the option is repeated, the last
  // one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  }
  fs::create_directories(out);
  spdlog::set_level(spdlog::level::warn);
  orvane_assets::UseBuiltAssets();
  ui::Device::OverrideSystemLanguage("en");

  std::random_device seed;
  // The random number keeps the folders of simultaneous runs apart.
  const fs::path scratch = fs::temp_directory_path() / ("orvane-screens-lobby-" + std::to_string(seed()));
  ui::Preferences::SetDevicePath(scratch / "preferences.json");
  int status = 0;
  {
    // The backend is declared outside the app's block, so it outlives the app and is gone before
    // the scratch folder is removed.
    Orvane::Scripts::Common::Backend::EmbeddedBackend backend;
    Orvane::Scripts::Common::Backend::EmbeddedBackendOptions options;
    options.DataDir = scratch / "server";
    // The returned settings are kept because AddPlayer copies them to reach the same backend,
    // changing only the user file.
    const net::Settings client = Orvane::Scripts::Common::Backend::UseEmbeddedBackend(
        backend, options, Orvane::Scripts::Common::ClientLanguage::Apply(net::Settings{}, "en"));
    {
      std::promise<bool> signedIn;
      net::Context::Default()->GetAuth()->SignInAnonymously(
          [&signedIn](net::Outcome<net::User> user) { signedIn.set_value(user.Ok()); });
      if (!signedIn.get_future().get()) return 1;
      // The tutorial is completed before any screen loads, so that the start button leads straight
      // to the home screen.
      Orvane::Scripts::Common::CloudFunctionClient::Request("v1_userCompleteTutorial", {}).get();
      Orvane::Scripts::Common::CloudFunctionClient::Request("v1_userUpdateUserName", {{"name", "Mika"}}).get();
    }
    const char* others[] = {"Aoi", "Ren", "Sol"};
    // Aoi, Ren and Sol get avatars 1, 2 and 3 and the files other-0.json to other-2.json.
    for (int i = 0; i < 3; ++i) {
      if (!AddPlayer(client, scratch / ("other-" + std::to_string(i) + ".json"), others[i], i + 1)) return 1;
    }
    {
      ui::AppOptions appOptions;
      appOptions.headless = true;
      appOptions.audio = false;
      ui::App app(appOptions);
      ui::Automation automation(app);
      Orvane::App::RegisterGameScreens(app.GetStage());
      app.GetStage().LoadScreen(Orvane::App::FirstScreen);
      namespace Paths = Orvane::App::Paths;
      // Looked up afresh on each call, since the controller does not exist until the home screen
      // has loaded; the wait before the tab tap therefore tests it for null.
      auto lobby = [&]() -> OnlineMatchController* {
        return app.GetStage().GetScreenRoot().GetComponentInChildren<OnlineMatchController>(true);
      };
      auto shot = [&](const char* name) { return app.Screenshot((out / name).string()); };

      // From here ok carries the first failure forward: later taps, waits and shots are skipped,
      // and the exit status becomes 1.
      bool ok = RunUntil(app, [&] { return Shown(automation, Paths::StartButton) && QueueIdle(); });
      if (ok) automation.Tap(Paths::StartButton);
      ok = ok && RunUntil(app, [&] { return Shown(automation, Paths::OnlineTab) && lobby() && QueueIdle(); });
      if (ok) automation.Tap(Paths::OnlineTab);
      // Four entries are Mika and the three added players; a picture taken sooner could show a
      // partial ranking.
      ok = ok && RunUntil(app, [&] { return lobby()->GetViewModel()->Ranking.Value().size() >= 4; });
      Run(app, 2);
      ok = ok && shot("lobby-home.png");
      auto& panel = *lobby()->OnlineMatchPanel;
      if (ok) automation.Tap(panel.MatchPlayerPanel->StartButtonPanel->GetNode().GetPath());
      Run(app, 1);
      ok = ok && shot("lobby-characters.png");
      if (ok) panel.CharacterSelectorPanel->CharacterPanels.front()->CharacterCard->Button->Click();
      Run(app, 2);
      ok = ok && shot("lobby-waiting.png");
      if (ok) panel.MatchWaitingPanel->CancelButton->Button->Click();
      // The waiting panel has to be gone before the ranking button is tapped, and closing it may
      // take an answer from the backend, hence a wait on the state and not a fixed time.
      ok = ok && RunUntil(app, [&] { return !panel.MatchWaitingPanel->GetNode().IsActiveInHierarchy(); });
      if (ok) automation.Tap(panel.MatchPlayerPanel->RankingButton->GetNode().GetPath());
      Run(app, 1);
      ok = ok && shot("lobby-ranking.png");
      std::printf("%s %s\n", ok ? "wrote" : "failed to write",
                  (out / "lobby-{home,characters,waiting,ranking}.png").string().c_str());
      status = ok ? 0 : 1;
      // The engine is a shared default that outlives app, so its tweens are ended while the nodes
      // they may move still exist.
      tween::Engine::Default().KillAll();
      // The client is shut down before the backend it talks to is stopped.
      net::Context::Default()->Shutdown();
    }
    backend.Stop();
  }
  // With an error code remove_all does not throw on a file system error, so a leftover folder
  // leaves the exit status as it is.
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return status;
}
