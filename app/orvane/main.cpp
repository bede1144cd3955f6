// orvane: the game. Starts the backend inside the process (offline play on this machine, its data
// in the user's data folder) or connects to a server (--backend URL), opens a resizable window with
// the portrait design canvas letterboxed into it, and runs the screens from the opening screen on.
//
//   orvane [--backend URL [--project ID] [--db-domain DOMAIN] [--ca-file PEM]] [--window WxH]
//          [--fullscreen] [--lang en|ja] [--headless] [--screenshot FILE] [--automation]
//          [--demo [--demo-out DIR]] [--backend-config FILE] [--log-level LEVEL]
//
// --automation reads one JSON command a line on standard input and writes one JSON answer a line
// on standard output (docs/automation.md); the log goes to standard error. With --headless there
// is no window and time is virtual: it runs only when a command (or the demo) asks for frames.
#include <CLI/CLI.hpp>
#include <SDL.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/orvane/automation_session.hpp"
#include "app/orvane/demo_player.hpp"
#include "app/orvane/game_screens.hpp"
#include "backend/common/client_language.hpp"
#include "backend/embedded/embedded_backend.hpp"
#include "opening/opening_controller.hpp"
#include "platform/net/context.hpp"
#include "platform/net/deep_links.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/resources.hpp"
#include "shell/common/command_queue.hpp"
#include "tools/assets/game_assets.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Options {
  std::string Backend, Project = "orvane", DbDomain, CaFile, BackendConfig;
  std::string Window = "540x960", Lang, Screenshot, DemoOut, LogLevel = "info", StoreUrl, DeepLink;
  bool Fullscreen = false, Headless = false, Automation = false, Demo = false;
};

// Lines of standard input, read on their own thread so that a window keeps drawing meanwhile.
class LineReader {
 public:
  LineReader() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard lock(_mutex);
        _lines.push_back(line);
        _wake.notify_all();
      }
      std::lock_guard lock(_mutex);
      _ended = true;
      _wake.notify_all();
    }).detach();
  }
  // The next line; waits for it when block is set. Nothing at the end of the input (or, unblocked,
  // when no line is there yet).
  std::optional<std::string> Next(bool block) {
    std::unique_lock lock(_mutex);
    if (block) _wake.wait(lock, [this] { return !_lines.empty() || _ended; });
    if (_lines.empty()) return std::nullopt;
    std::string line = std::move(_lines.front());
    _lines.pop_front();
    return line;
  }
  bool Ended() {
    std::lock_guard lock(_mutex);
    return _ended && _lines.empty();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::string> _lines;
  bool _ended = false;
};

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool QueueIdle() {
  const auto& queue = ::Common::CommandQueue::Instance();
  return !queue.IsPlaying() && queue.WaitingCount() == 0;
}

// The game's pictures, sounds and texts: $ORVANE_ASSETS_DIR, else the installed folder beside the
// executable (<prefix>/share/orvane/assets), else the build tree's.
void FindAssets() {
  if (const char* env = std::getenv("ORVANE_ASSETS_DIR"); env && *env) return;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path() / ".." / "share" / "orvane" / "assets";
    if (fs::is_directory(installed / "Sprites", ec)) {
      ui::Resources::SetRoot(installed.lexically_normal());
      spdlog::info("assets from {}", installed.lexically_normal().string());
      return;
    }
  }
  spdlog::info("assets from {}", orvane_assets::UseBuiltAssets().string());
}

std::optional<std::pair<int, int>> ParseWindow(const std::string& text) {
  int w = 0, h = 0;
  char x = 0;
  if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 100 || h < 100 ||
      w > 10000 || h > 10000)
    return std::nullopt;
  return std::make_pair(w, h);
}

json ReadJsonFile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file);
  json value = json::parse(in);
  if (!value.is_object()) throw std::runtime_error(file + ": the backend settings are a JSON object");
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  // The main loop's main thread is the thread that touches it first.
  rx::MainLoop::Current();

  Options o;
  CLI::App cli{"orvane: the Orvane card game. By default it plays offline against a backend started inside the "
               "program (its data in $XDG_DATA_HOME/orvane); --backend plays against a server."};
  cli.set_version_flag("--version", ui::Device::AppVersion());
  cli.add_option("--backend", o.Backend, "server URL (https://host:port) instead of the built-in backend");
  cli.add_option("--project", o.Project, "project id of the server's databases (default orvane)");
  cli.add_option("--db-domain", o.DbDomain, "domain of the server's database addresses (default: reached through the server)");
  cli.add_option("--ca-file", o.CaFile, "PEM trust anchors for an https server")->check(CLI::ExistingFile);
  cli.add_option("--backend-config", o.BackendConfig,
                 "JSON settings of the built-in backend: {\"game\": {...}, \"remote_config\": {...}}")
      ->check(CLI::ExistingFile);
  cli.add_option("--window", o.Window, "window size WxH in pixels (default 540x960)");
  cli.add_flag("--fullscreen", o.Fullscreen, "fill the screen");
  cli.add_option("--lang", o.Lang, "language of the texts: en or ja (default: the system language)")
      ->check(CLI::IsMember({"en", "ja"}));
  cli.add_flag("--headless", o.Headless, "no window: draw into memory; time runs only when asked");
  cli.add_option("--screenshot", o.Screenshot, "save the first screen, once settled, as PNG and quit");
  cli.add_flag("--automation", o.Automation, "read JSON commands from standard input (docs/automation.md)");
  cli.add_flag("--demo", o.Demo, "play by itself: the tutorial on a first launch, then a solo match");
  cli.add_option("--demo-out", o.DemoOut, "folder for the demo's screenshots (default: a new folder under /tmp)");
  cli.add_option("--store-url", o.StoreUrl, "store page for the update alert when the server names none");
  cli.add_option("--deep-link", o.DeepLink, "a deep link delivered at start");
  cli.add_option("--log-level", o.LogLevel, "trace, debug, info, warn, error or off (default info)")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  CLI11_PARSE(cli, argc, argv);

  const auto windowSize = ParseWindow(o.Window);
  if (!windowSize) {
    std::cerr << "orvane: --window takes WxH, e.g. 540x960\n";
    return 2;
  }
  if (o.Headless && !o.Automation && !o.Demo && o.Screenshot.empty()) {
    std::cerr << "orvane: --headless needs --automation, --demo or --screenshot\n";
    return 2;
  }
  if (o.Automation && o.Demo) {
    std::cerr << "orvane: --automation and --demo exclude each other\n";
    return 2;
  }
  // Standard output carries the automation answers and the demo's lines; the log goes to stderr.
  spdlog::set_default_logger(spdlog::stderr_color_mt("orvane"));
  spdlog::set_level(spdlog::level::from_str(o.LogLevel));

  // The language of the texts and of every call to the backend.
  const std::string language =
      Orvane::Scripts::Common::ClientLanguage::Normalize(o.Lang.empty() ? ui::Device::SystemLanguage() : o.Lang);
  ui::Device::OverrideSystemLanguage(language);
  Orvane::Scripts::Opening::OpeningController::FallbackStoreUrl = o.StoreUrl;
  FindAssets();

  Orvane::Scripts::Common::Backend::EmbeddedBackend embedded;
  try {
    net::Settings client = Orvane::Scripts::Common::ClientLanguage::Apply(net::Settings{}, language);
    if (!o.Backend.empty()) {
      client.Server = net::ServerAddress::Parse(o.Backend);
      client.ProjectId = o.Project;
      if (!o.DbDomain.empty()) client.DatabaseDomain = o.DbDomain;
      if (!o.CaFile.empty()) client.CaFile = fs::path(o.CaFile);
      net::Context::ConfigureDefault(client);
      spdlog::info("playing against {}", client.Server.ToString());
    } else {
      Orvane::Scripts::Common::Backend::EmbeddedBackendOptions backend;
      backend.ProjectId = o.Project;
      backend.AppVersion = ui::Device::AppVersion();
      if (!o.BackendConfig.empty()) {
        const json settings = ReadJsonFile(o.BackendConfig);
        if (settings.contains("game")) backend.GameConfig = settings["game"];
        if (settings.contains("remote_config")) backend.RemoteConfig = settings["remote_config"];
      }
      Orvane::Scripts::Common::Backend::UseEmbeddedBackend(embedded, std::move(backend), client);
    }
  } catch (const std::exception& e) {
    std::cerr << "orvane: " << e.what() << "\n";
    embedded.Stop();
    return 1;
  }
  if (!o.DeepLink.empty()) net::DeepLinks::Instance().Deliver(o.DeepLink);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  int exitCode = 0;
  {
    ui::AppOptions options;
    options.headless = o.Headless;
    options.width = windowSize->first;
    options.height = windowSize->second;
    options.audio = !o.Headless && !o.Automation;
    std::unique_ptr<ui::App> app;
    try {
      app = std::make_unique<ui::App>(options);
    } catch (const std::exception& e) {
      std::cerr << "orvane: " << e.what()
                << (o.Headless ? "" : " (no display? try orvane --headless --demo)") << "\n";
      net::Context::Default()->Shutdown();
      embedded.Stop();
      // 3 tells a script that no window could be opened.
      return o.Headless ? 1 : 3;
    }
    if (o.Fullscreen && !o.Headless) {
      if (SDL_Window* window = SDL_GetWindowFromID(1)) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    Orvane::App::RegisterGameScreens(app->GetStage());
    app->GetStage().LoadScreen(Orvane::App::FirstScreen);

    // One frame: headless, 1/60 s of virtual time, paced by the real clock while no animation is
    // queued (the game is waiting for the backend, whose answers and the computer's moves come in
    // real time); with a window, the real time since the last frame.
    auto last = std::chrono::steady_clock::now();
    auto frame = [&]() -> double {
      if (o.Headless) {
        if (!QueueIdle()) {
          app->Frame(1.0 / 60);
        } else {
          std::this_thread::sleep_for(std::chrono::microseconds(16667));
          app->Frame(1.0 / 60);
        }
        return 1.0 / 60;
      }
      const int drawn = app->GetFramesDrawn();
      const auto now = std::chrono::steady_clock::now();
      const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.1);
      last = now;
      app->Frame(dt);
      if (app->GetFramesDrawn() == drawn) SDL_WaitEventTimeout(nullptr, 8);
      return dt;
    };

    Orvane::App::AutomationSession session(*app, frame);
    if (o.Automation) {
      LineReader reader;
      while (!g_stop && !session.QuitRequested() && !app->QuitRequested()) {
        auto line = reader.Next(o.Headless);
        if (line) {
          if (line->find_first_not_of(" \t\r") == std::string::npos) continue;
          std::cout << session.HandleLine(*line).dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
          continue;
        }
        if (reader.Ended()) break;
        if (!o.Headless) frame();
      }
    } else if (o.Demo) {
      fs::path folder = o.DemoOut;
      if (folder.empty()) {
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        folder = fs::temp_directory_path() / ("orvane-demo-" + std::to_string(stamp));
      }
      Orvane::App::DemoPlayer demo(*app, session, folder, std::cout);
      std::cout << "demo: screenshots go to " << demo.ScreenshotFolder().string() << std::endl;
      // A demo that cannot get on (no backend, a stuck screen) ends after this much game time.
      double played = 0;
      const double limit = 1800;
      while (!g_stop && !app->QuitRequested() && !(o.Headless && demo.Finished()) && played < limit) {
        const double dt = frame();
        played += dt;
        demo.Tick(dt);
      }
      if (demo.Finished()) {
        std::cout << "demo: done" << std::endl;
      } else if (played >= limit) {
        std::cout << "demo: stopped after " << limit << " s without finishing" << std::endl;
        exitCode = 1;
      }
    } else if (!o.Screenshot.empty()) {
      // The first screen settles once its opening animation has played.
      double waited = 0;
      app->Frame(0);
      while (waited < 0.25 || (!QueueIdle() && waited < 30)) waited += frame();
      for (int i = 0; i < 6; ++i) frame();
      if (!app->Screenshot(o.Screenshot)) {
        std::cerr << "orvane: could not write " << o.Screenshot << "\n";
        exitCode = 1;
      }
    } else {
      while (!g_stop && !app->QuitRequested()) frame();
    }
    tween::Engine::Default().KillAll();
    net::Context::Default()->Shutdown();
    app.reset();
  }
  embedded.Stop();
  return exitCode;
}
