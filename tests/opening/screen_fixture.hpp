// Shared by the opening and home tests: one built-in backend for the test program with the
// backend client's default context aimed at it (restartable on the same port, with other remote
// configuration), and a headless app on virtual time with the screens under test and plain
// markers for the screens they lead to. Backend answers come in real time; the runs step frames
// until the screen shows what is waited for.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/common/authenticator.hpp"
#include "backend/common/client_language.hpp"
#include "backend/embedded/embedded_backend.hpp"
#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/automation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/preferences.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/common/command_queue.hpp"
#include "tests/support/run_until_idle.hpp"

namespace screen_testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The backend of the test program, started before the first test and stopped after the last.
// A test program registers it once: ORVANE_SCREEN_TEST_BACKEND(); at namespace scope.
class Backend : public ::testing::Environment {
 public:
  Backend() { Current() = this; }
  static Backend& Get() { return *Current(); }
  static Backend*& Current() {
    static Backend* backend = nullptr;
    return backend;
  }
  void SetUp() override {
    std::random_device seed;
    _dir = fs::temp_directory_path() / ("orvane-screen-tests-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
    _options.DataDir = _dir / "server";
    _options.GameConfig = {{"ComputerPace", 0}};
    net::Settings client;
    client.ConnectTimeout = 2s;
    client.RequestTimeout = 10s;
    Orvane::Scripts::Common::Backend::UseEmbeddedBackend(_backend, _options,
                                                         Orvane::Scripts::Common::ClientLanguage::Apply(client, "en"));
    _options.Port = _backend.Address()->Port;
  }
  void TearDown() override {
    net::Context::Default()->Shutdown();
    _backend.Stop();
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  // Stops the backend (calls fail as with a server that is down).
  void Stop() { _backend.Stop(); }
  // Starts it again on the same port and data, with remoteConfig as its remote configuration.
  void Restart(nlohmann::json remoteConfig = nlohmann::json::object()) {
    _backend.Stop();
    auto options = _options;
    options.RemoteConfig = std::move(remoteConfig);
    _backend.Start(options);
  }
  const fs::path& Dir() const { return _dir; }

 private:
  Orvane::Scripts::Common::Backend::EmbeddedBackend _backend;
  Orvane::Scripts::Common::Backend::EmbeddedBackendOptions _options;
  fs::path _dir;
};

// A headless app per test, with a fresh anonymous user (signed out of the last one).
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::MainLoop::Current().Reset();
    ui::Device::OverrideSystemLanguage("en");
    ui::Preferences::SetDevicePath(fs::temp_directory_path() / ("orvane-screen-prefs-" + std::to_string(::getpid()) + ".json"));
    net::Context::Default()->GetAuth()->SignOut();
    ui::AppOptions options;
    options.headless = true;
    options.width = 270;
    options.height = 480;
    options.audio = false;
    _app = std::make_unique<ui::App>(options);
    _automation = std::make_unique<ui::Automation>(*_app);
  }
  void TearDown() override {
    tween::Engine::Default().KillAll();
    _automation.reset();
    _app.reset();
    rx::MainLoop::Current().Reset();
    ui::Device::SetLinkLauncher(nullptr);
  }

  ui::App& App() { return *_app; }
  ui::Automation& Automation() { return *_automation; }
  ui::Stage& Stage() { return _app->GetStage(); }
  std::string Screen() { return Stage().GetScreenName(); }

  // A screen that only says its name (the screens the tested one leads to).
  void RegisterMarker(const std::string& name) {
    Stage().RegisterScreen(name, [name](ui::Node& root) { root.AddChild(name + "Marker"); });
  }
  bool Shown(const std::string& path) {
    const ui::Node* node = _automation->Find(path);
    return node && node->IsActiveInHierarchy() && !node->IsDestroyPending();
  }
  std::string Text(const std::string& path) {
    const ui::Node* node = _automation->Find(path);
    const auto* text = node ? dynamic_cast<const ui::Text*>(node->GetGraphic()) : nullptr;
    return text ? text->GetPlainText() : "";
  }
  // Runs frames of 1/60 s until done() holds. The backend answers in real time, so the bound is
  // real time (20 s) as well as game time (600 s); a frame with nothing queued yields the thread.
  bool RunUntil(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    _app->Frame(0);
    double ran = 0;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || ran > 600) {
        ADD_FAILURE() << what << " did not come within 20 s (" << ran << " s of game time)";
        return false;
      }
      if (orvane_testing::IsIdle()) std::this_thread::yield();
      _app->Frame(1.0 / 60);
      ran += 1.0 / 60;
    }
    return true;
  }
  // Taps a node; the test fails when the tap did not land on it (a tap that changes the screen
  // at once counts as landed: the node is gone with its screen).
  void Tap(const std::string& path) {
    const std::string screen = Screen();
    const auto tap = _automation->Tap(path);
    if (Screen() != screen) return;
    EXPECT_TRUE(tap.reached) << "tap on " << path << " hit " << (tap.hit ? tap.hit->GetPath() : std::string("nothing"));
  }

 private:
  std::unique_ptr<ui::App> _app;
  std::unique_ptr<ui::Automation> _automation;
};

}  // namespace screen_testing

#define ORVANE_SCREEN_TEST_BACKEND()                          \
  [[maybe_unused]] ::testing::Environment* const kScreenBackend = \
      ::testing::AddGlobalTestEnvironment(new ::screen_testing::Backend())
