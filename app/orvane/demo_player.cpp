// The demo's moves per screen: the same node paths and the same guidance a player follows.
#include "app/orvane/demo_player.hpp"

#include <system_error>

#include "app/orvane/node_paths.hpp"
#include "platform/ui/automation.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/common/command_queue.hpp"

namespace Orvane::App {

namespace {

// Game seconds between two taps, so each move's animation is seen.
constexpr double kTapPause = 0.6;
// Game seconds after a screen change before its picture is taken, unless its animations end first.
constexpr double kShotAfter = 3.0;
// The demo draws below this total and stays from it on.
constexpr int kStayFrom = 17;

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
  _acted = {-1, -1};
  if (screen == "MatchScene") _matchPlayed = true;
  _out << "demo: screen " << screen << std::endl;
}

bool DemoPlayer::Tappable(const std::string& path) const {
  if (!_session.IsShown(path)) return false;
  const ui::Node* node = ui::Automation(_app).Find(path);
  const auto* control = node->GetComponent<ui::Selectable>();
  if (!control) control = node->GetComponentInChildren<ui::Selectable>();
  return control && control->IsInteractable();
}

bool DemoPlayer::TapFirst(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (!Tappable(path)) continue;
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
  if (TapFirst({Paths::BackToHomeButton, Paths::MatchAlertButton, "BackHome", "CompleteTutorial"})) return;
  // The tutorial's stages say what to tap; each stage is acted on once.
  const nlohmann::json guide = _session.Overlay();
  if (guide.value("active", false)) {
    const std::pair<int, int> stage{guide.value("tutorial", -1), guide.value("stage", -1)};
    if (stage == _acted || !guide["next"].is_string()) return;
    if (TapFirst({guide["next"].get<std::string>()})) _acted = stage;
    return;
  }
  if (_screen != "MatchScene" || !Tappable(Paths::DrawButton)) return;
  int score = 0;
  if (const ui::Node* node = ui::Automation(_app).Find(Paths::PlayerScore)) {
    if (const auto* text = dynamic_cast<const ui::Text*>(node->GetGraphic())) score = std::atoi(text->GetPlainText().c_str());
  }
  TapFirst({score < kStayFrom ? Paths::DrawButton : Paths::StayButton});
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
