// orvane-screens-home: the README's pictures of the opening screen and of the home screen's solo
// page, rendered headless at 540 x 960 against a built-in backend in a scratch folder:
//   orvane-screens-home --out DIR   writes DIR/opening-start.png and DIR/home-solo.png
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
#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/automation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/preferences.hpp"
#include "shell/common/command_queue.hpp"
#include "tools/assets/game_assets.hpp"

namespace fs = std::filesystem;

namespace {

bool QueueIdle() {
  const auto& queue = ::Common::CommandQueue::Instance();
  return !queue.IsPlaying() && queue.WaitingCount() == 0;
}

// Runs frames of 1/60 s until done() holds (the backend answers in real time, so idle frames
// give it a moment) or 60 s of game time pass.
bool RunUntil(ui::App& app, const std::function<bool()>& done) {
  app.Frame(0);
  for (int frame = 0; frame < 3600; ++frame) {
    if (done()) return true;
    if (QueueIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app.Frame(1.0 / 60);
  }
  return done();
}

bool Shown(ui::Automation& automation, const std::string& path) {
  const ui::Node* node = automation.Find(path);
  return node && node->IsActiveInHierarchy();
}

}  // namespace

int main(int argc, char** argv) {
  rx::MainLoop::Current();
  fs::path out = ".";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  }
  fs::create_directories(out);
  spdlog::set_level(spdlog::level::warn);
  orvane_assets::UseBuiltAssets();
  ui::Device::OverrideSystemLanguage("en");

  std::random_device seed;
  const fs::path scratch = fs::temp_directory_path() / ("orvane-screens-home-" + std::to_string(seed()));
  ui::Preferences::SetDevicePath(scratch / "preferences.json");
  int status = 0;
  {
    Orvane::Scripts::Common::Backend::EmbeddedBackend backend;
    Orvane::Scripts::Common::Backend::EmbeddedBackendOptions options;
    options.DataDir = scratch / "server";
    Orvane::Scripts::Common::Backend::UseEmbeddedBackend(
        backend, options, Orvane::Scripts::Common::ClientLanguage::Apply(net::Settings{}, "en"));
    // A player who is past the tutorial, so the start goes straight home.
    {
      std::promise<bool> signedIn;
      net::Context::Default()->GetAuth()->SignInAnonymously(
          [&signedIn](net::Outcome<net::User> user) { signedIn.set_value(user.Ok()); });
      if (!signedIn.get_future().get()) return 1;
      Orvane::Scripts::Common::CloudFunctionClient::Request("v1_userCompleteTutorial", {}).get();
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

      bool ok = RunUntil(app, [&] { return Shown(automation, Paths::StartButton) && QueueIdle(); });
      // Past the logo card's first turn, in its rest.
      for (int i = 0; i < 80; ++i) app.Frame(1.0 / 60);
      ok = ok && app.Screenshot((out / "opening-start.png").string());
      if (ok) automation.Tap(Paths::StartButton);
      ok = ok && RunUntil(app, [&] { return Shown(automation, Paths::DifficultyCell("novice")) && QueueIdle(); });
      for (int i = 0; i < 60; ++i) app.Frame(1.0 / 60);
      ok = ok && app.Screenshot((out / "home-solo.png").string());
      std::printf("%s %s\n", ok ? "wrote" : "failed to write", (out / "{opening-start,home-solo}.png").string().c_str());
      status = ok ? 0 : 1;
      tween::Engine::Default().KillAll();
      net::Context::Default()->Shutdown();
    }
    backend.Stop();
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return status;
}
