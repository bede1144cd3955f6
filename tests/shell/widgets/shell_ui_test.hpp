// Shared set-up of the shell's UI tests: a headless app with silent audio on the built asset
// folder, device preferences in a temporary file, virtual time from 0, and the failures reported
// to the main loop collected for checks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/preferences.hpp"
#include "platform/ui/resources.hpp"
#include "shell/sound/sound_manager.hpp"
#include "shell/sound/user_preferences.hpp"

namespace shell_testing {

class ShellUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::MainLoop::Current().Reset();
    prefsFile_ = std::filesystem::temp_directory_path() /
                 ("orvane-shell-prefs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::filesystem::remove(prefsFile_);
    ui::Preferences::SetDevicePath(prefsFile_);
    Orvane::Scripts::Common::UserPreferences::ResetInstance();
    ui::AppOptions options;
    options.headless = true;
    options.width = 270;
    options.height = 480;
    options.audio = false;
    app_ = std::make_unique<ui::App>(options);
    rx::MainLoop::Current().SetErrorHandler([this](const std::string& what, std::exception_ptr e) {
      std::string text = "?";
      try {
        if (e) std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        text = ex.what();
      } catch (...) {
      }
      errors_.push_back(what + ": " + text);
    });
  }
  void TearDown() override {
    tween::Engine::Default().KillAll();
    app_.reset();
    rx::MainLoop::Current().Reset();
    Orvane::Scripts::Common::UserPreferences::ResetInstance();
    std::filesystem::remove(prefsFile_);
  }

  ui::App& app() { return *app_; }
  ui::Stage& stage() { return app_->GetStage(); }
  ui::Node& root() { return stage().GetScreenRoot(); }
  // Registers a screen built by fn and loads it (at once, outside a frame).
  template <class F>
  void LoadScreen(const std::string& name, F fn) {
    stage().RegisterScreen(name, fn);
    stage().LoadScreen(name);
  }
  // Runs frames covering seconds of virtual time (the last frame may be shorter).
  void Run(double seconds, double frame = 1.0 / 60) {
    while (seconds > 1e-9) {
      const double dt = std::min(frame, seconds);
      app_->Frame(dt);
      seconds -= dt;
    }
  }
  // A kept sound manager on the persistent objects, awake and started.
  Orvane::Scripts::Common::SoundManager& MakeSoundManager() {
    ui::Node& node = root().AddChild("SoundManager");
    auto& manager = node.AddComponent<Orvane::Scripts::Common::SoundManager>();
    app_->Frame(0);
    return manager;
  }

  std::vector<std::string> errors_;

 private:
  std::unique_ptr<ui::App> app_;
  std::filesystem::path prefsFile_;
};

}  // namespace shell_testing
