// orvane --demo: plays the game by itself through the same node paths a player taps (the tutorial
// on a first launch, then one solo match from the home screen), printing each screen change and
// writing one screenshot per screen into a folder.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/orvane/automation_session.hpp"

namespace Orvane::App {

class DemoPlayer {
 public:
  DemoPlayer(ui::App& app, AutomationSession& session, std::filesystem::path screenshots, std::ostream& out);

  // Looks at the screen after a frame and taps what a player would; seconds is the game time the
  // frame ran.
  void Tick(double seconds);
  // True once a solo match has been played and the home screen is back.
  bool Finished() const { return _finished; }
  const std::filesystem::path& ScreenshotFolder() const { return _folder; }

 private:
  void OnScreen(const std::string& screen);
  bool Tappable(const std::string& path) const;
  bool TapFirst(const std::vector<std::string>& paths);
  void PlayHome();
  void PlayMatch();

  ui::App& _app;
  AutomationSession& _session;
  std::filesystem::path _folder;
  std::ostream& _out;
  std::string _screen;
  int _changes = 0;
  double _onScreen = 0;     // game seconds on the current screen
  double _sinceTap = 0;     // game seconds since the last tap
  bool _shot = false;       // the current screen's picture is taken
  bool _matchPlayed = false;
  std::pair<int, int> _acted{-1, -1};  // the tutorial stage acted on last
  bool _finished = false;
};

}  // namespace Orvane::App
