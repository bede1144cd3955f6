// The demo's moves per screen.
#include "app/orvane/demo_player.hpp"

#include <system_error>

#include "app/orvane/node_paths.hpp"
#include "shell/common/command_queue.hpp"

namespace Orvane::App {

namespace {

// Game seconds between two taps, so each move's animation is seen.
constexpr double kTapPause = 0.6;
// Game seconds after a screen change before its picture is taken, unless its animations end first.
constexpr double kShotAfter = 3.0;

bool QueueIdle() {
  const auto& queue = ::Common::CommandQueue::Instance();
  return !queue.IsPlaying() && queue.WaitingCount() == 0;
}

}  // namespace

DemoPlayer::DemoPlayer(ui::App& app, AutomationSession& session, std::filesystem::path screenshots, std::ostream& out)
    : _app(app), _session(session), _folder(std::move(screenshots)), _out(out) {
  std::error_code ec;
  std::filesystem::create_directories(_folder, ec);
}

void DemoPlayer::OnScreen(const std::string& screen) {
  _screen = screen;
  ++_changes;
  _onScreen = 0;
  _sinceTap = 0;
  _shot = false;
  if (screen == "MatchScene") _matchPlayed = true;
  _out << "demo: screen " << screen << std::endl;
}

bool DemoPlayer::TapFirst(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (!_session.IsShown(path)) continue;
    const auto answer = _session.Handle({{"cmd", "tap"}, {"path", path}});
    if (answer.value("reached", false)) {
      _out << "demo: tap " << path << std::endl;
      _sinceTap = 0;
      return true;
    }
  }
  return false;
}

void DemoPlayer::PlayHome() {
  if (_matchPlayed) {
    // Back home after the match: the demo is over.
    _finished = true;
    return;
  }
  TapFirst({Paths::DifficultyCell("novice")});
}

void DemoPlayer::PlayMatch() {
  // The stand-in match screen, and the real one's ways on once it is built.
  TapFirst({"BackHome", "CompleteTutorial"});
}

void DemoPlayer::Tick(double seconds) {
  const std::string& screen = _app.GetStage().GetScreenName();
  if (screen != _screen) OnScreen(screen);
  _onScreen += seconds;
  _sinceTap += seconds;
  if (!_shot && (_onScreen >= kShotAfter || (_onScreen > 0.5 && QueueIdle()))) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d-", _changes);
    const auto file = _folder / (name + screen + ".png");
    _shot = true;
    if (_app.Screenshot(file.string())) _out << "demo: screenshot " << file.string() << std::endl;
  }
  // Each screen's picture first, then the moves.
  if (!_shot || _sinceTap < kTapPause || !QueueIdle()) return;
  if (screen == "OpeningScene") {
    TapFirst({Paths::StartButton});
  } else if (screen == "HomeScene") {
    PlayHome();
  } else {
    PlayMatch();
  }
}

}  // namespace Orvane::App
