// What the match screen's end-to-end runs and its screenshot program share: the embedded backend
// behind the default client context, a signed-in player with the master data loaded, solo
// matches made through the game's own remote function, a headless app with the real
// "MatchScene" and a stand-in "HomeScene", and a frame loop on virtual time that waits for the
// backend's answers without letting virtual time race ahead.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/embedded/embedded_backend.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/automation.hpp"

namespace match_scene_testing {

// The stand-in home screen: a title, the signed-in player's name and rating from
// GlobalVariables' home data ("HomeScene/Title", "HomeScene/PlayerText").
void BuildStandInHomeScene(ui::Node& root);

class MatchHarness {
 public:
  struct Options {
    int Width = 540;
    int Height = 960;
    std::uint64_t Seed = 7;
  };
  explicit MatchHarness(Options options);
  MatchHarness() : MatchHarness(Options{}) {}
  ~MatchHarness();

  // Starts the embedded backend once per process and aims the default client context at it;
  // signs in and loads the master data into the globals. Throws on failure.
  void StartBackend();
  // Stops the backend (mid-match for the connection-loss run) and starts it again on the same
  // port and data.
  void StopBackend();
  void RestartBackend();
  bool BackendRunning() const;
  // Shuts the default client context down and stops the backend for good (call once, at the end
  // of the program, before static objects go).
  static void Shutdown();

  // A new solo match of the given difficulty; sets GlobalVariables::MatchInfo to it. Its path.
  std::string MakeSoloMatch(const std::string& difficulty = "novice");
  // The signed-in player's id.
  const std::string& MyId() const { return _myId; }

  // A new headless app with "MatchScene" and the stand-in "HomeScene" registered; loads the
  // match screen.
  void OpenMatchScene();
  ui::App& App() { return *_app; }
  ui::Automation& Automation() { return *_automation; }
  std::string ScreenName() const;

  struct RunOptions {
    // Virtual seconds and real seconds after which the run gives up.
    double MaxVirtualSeconds = 120;
    double MaxRealSeconds = 60;
    // Move virtual time on while the command queue is idle (timers, retries, transitions, the
    // fades played beside the queue); otherwise idle frames are of zero length and wait a
    // millisecond for the backend.
    bool AdvanceWhenIdle = true;
    // Length of one frame of virtual time.
    double Frame = 1.0 / 30;
  };
  // Runs frames until done() holds; false (and the reason in LastFailure) when a limit is hit.
  bool RunUntil(const std::function<bool()>& done, RunOptions options);
  bool RunUntil(const std::function<bool()>& done) { return RunUntil(done, RunOptions{}); }
  const std::string& LastFailure() const { return _lastFailure; }
  double VirtualNow() const;

  // The node at path is shown (active in the hierarchy, and every fading group above opaque).
  bool Visible(const std::string& path) const;
  // The node's text (ui::Text on the node), empty when none.
  std::string TextOf(const std::string& path) const;
  // The path's button can be tapped now (shown, interactable).
  bool Tappable(const std::string& path) const;
  // The path (below the screen's root) of the first shown node named name inside the node at
  // under, depth first; empty when there is none.
  std::string FindShown(const std::string& under, const std::string& name) const;
  // Taps the centre of the node; true when the tap reached it.
  bool Tap(const std::string& path);
  // Every shown text of the current screen whose laid-out lines leave its rectangle: "path: text".
  std::vector<std::string> OverflowingTexts() const;
  // Failures reported to the main loop while the app ran.
  const std::vector<std::string>& Errors() const { return _errors; }

 private:
  Options _options;
  std::string _myId;
  std::unique_ptr<ui::App> _app;
  std::unique_ptr<ui::Automation> _automation;
  std::string _lastFailure;
  std::vector<std::string> _errors;
};

}  // namespace match_scene_testing
