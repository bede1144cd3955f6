// The lobby tests' set-up: the embedded backend behind the default client context (started once
// per program), the signed-in player with the initial load in the globals, a second player on
// its own client context, and a headless app with the real home screen and its online lobby.
// Backend answers come in real time, so waits run zero-length frames until they arrive; virtual
// time moves only when a test steps it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "home/online/online_match_controller.hpp"
#include "platform/net/context.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/automation.hpp"

namespace lobby_testing {

// Another player of the same server, with its own sign-in.
class OtherPlayer {
 public:
  explicit OtherPlayer(const std::string& name);
  ~OtherPlayer();
  // Calls a remote function and waits for its result (throws on failure).
  nlohmann::json Call(const std::string& function, nlohmann::json data = nlohmann::json::object());
  const std::string& Id() const { return _id; }

 private:
  std::shared_ptr<net::Context> _context;
  std::string _id;
};

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs zero-length frames (real time passes) until done holds; fails after 20 s.
  bool WaitFor(const std::function<bool()>& done, const std::string& what);
  // Steps virtual time by seconds in frames of 1/30 s.
  void Step(double seconds);

  ui::App& app() { return *_app; }
  ui::Automation& automation() { return *_automation; }
  Orvane::Scripts::Home::Online::OnlineMatchController& controller();
  Orvane::Scripts::Home::Online::Views::OnlineMatchPanel& lobby() { return *controller().OnlineMatchPanel; }
  Orvane::Scripts::Home::Online::ViewModel& vm() { return *controller().GetViewModel(); }
  std::string ScreenName() const;
  const std::string& MyId() const;
  bool Shown(const ui::Node& node) const { return node.IsActiveInHierarchy(); }
  // Taps the start button and waits for the character selector to show.
  void OpenSelector();
  // Reloads the home data of the signed-in player into the globals.
  static void ReloadHome();
  // Loads the master data in the locale ("en" or "ja") into the globals and the spell factory.
  static void LoadMasterData(const std::string& locale);
  // Opens the home screen (and its lobby) anew.
  void OpenHome();

 private:
  std::unique_ptr<ui::App> _app;
  std::unique_ptr<ui::Automation> _automation;
};

}  // namespace lobby_testing
