// Shared set-up of the UI tests: a headless app on a small surface, virtual time reset, and a
// recorder of the failures reported to the main loop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/automation.hpp"

namespace ui::testing {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::MainLoop::Current().Reset();
    AppOptions options;
    options.headless = true;
    options.width = 216;
    options.height = 384;
    options.audio = false;
    options.background = {0.1f, 0.1f, 0.1f, 1};
    app_ = std::make_unique<App>(options);
    rx::MainLoop::Current().SetErrorHandler([this](const std::string& what, std::exception_ptr e) {
      std::string text;
      try {
        if (e) std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        text = ex.what();
      } catch (...) {
        text = "?";
      }
      errors_.push_back(what + ": " + text);
    });
    automation_ = std::make_unique<Automation>(*app_);
  }
  void TearDown() override {
    tween::Engine::Default().KillAll();
    automation_.reset();
    app_.reset();
    rx::MainLoop::Current().Reset();
  }

  App& app() { return *app_; }
  Stage& stage() { return app_->GetStage(); }
  Automation& automation() { return *automation_; }
  Node& root() { return stage().GetScreenRoot(); }
  // Registers a screen built by fn and loads it.
  template <class F>
  void LoadScreen(const std::string& name, F fn) {
    stage().RegisterScreen(name, fn);
    stage().LoadScreen(name);
  }

  std::vector<std::string> errors_;

 private:
  std::unique_ptr<App> app_;
  std::unique_ptr<Automation> automation_;
};

}  // namespace ui::testing
