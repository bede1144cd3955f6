// orvane-screens-numbercard: screenshots (540 x 960) of the card area, played headless on virtual
// time from snapshots of the server's rules library: a dealt deck, a mid-game table, the
// show-deck view and a game result.
//   orvane-screens-numbercard --out DIR
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/replay/replay_lib.hpp"
#include "match/numbercard/controller.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/preferences.hpp"
#include "server/rules/engine.hpp"
#include "server/rules/snapshot.hpp"
#include "shell/common/command_queue.hpp"
#include "tools/assets/game_assets.hpp"

namespace {

namespace NC = Orvane::Scripts::Match::NumberCard;
namespace Ent = Orvane::Scripts::Match::Entities;

// One step of virtual time in seconds, so half a second of running is about 15 frames.
constexpr double kFrame = 1.0 / 30;

// Runs frames until done() holds (at most limit seconds).
void RunUntil(ui::App& app, const std::function<bool()>& done, double limit = 120) {
  // A frame of no length comes before done() is first asked, so a condition that already holds
  // can't end the wait before the app has handled what was just pushed. Running into the limit
  // returns in the same way as done().
  app.Frame(0);
  for (double t = 0; t < limit && !done(); t += kFrame) app.Frame(kFrame);
}

// Between two commands nothing plays while others still wait, so idle needs both tests.
void RunIdle(ui::App& app) {
  auto& queue = Common::CommandQueue::Instance();
  RunUntil(app, [&queue] { return !queue.IsPlaying() && queue.WaitingCount() == 0; });
}

void Run(ui::App& app, double seconds) {
  for (double t = 0; t < seconds; t += kFrame) app.Frame(kFrame);
}

// A failed write is reported and returned rather than ending the program, so the remaining
// pictures are still tried.
bool Save(ui::App& app, const std::filesystem::path& dir, const std::string& name) {
  const std::string path = (dir / name).string();
  if (!app.Screenshot(path)) {
    std::fprintf(stderr, "orvane-screens-numbercard: can't write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out = "docs/screens";
  // The bound leaves room for a value: a trailing --out without one is ignored and the default
  // directory stays.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
  }
  std::filesystem::create_directories(out);
  // The thread that touches the loop first becomes its main thread, so this comes before anything
  // else can use it.
  rx::MainLoop::Current();
  orvane_assets::UseBuiltAssets();
  ui::Preferences scratch(std::filesystem::temp_directory_path() / "orvane-screens-numbercard-prefs.json");
  ui::Preferences::SetDevicePath(scratch.Path());

  ui::AppOptions options;
  options.headless = true;
  options.width = 540;
  options.height = 960;
  options.audio = false;
  ui::App app(options);

  auto manager = std::make_shared<Orvane::Replay::ReplayManager>("me", [] {});
  // Filled in by the screen builder below, so it can be used once the screen has been loaded.
  NC::Controller* controller = nullptr;
  app.GetStage().RegisterScreen("Cards", [&](ui::Node& root) {
    ui::Node& background = root.AddChild("Background");
    background.Stretch();
    background.AddComponent<ui::Image>().SetSpritePath("Sprites/Backgrounds/match");
    controller = &NC::Controller::Create(root);
    controller->SetMatchManager(manager.get());
  });
  app.GetStage().LoadScreen("Cards");
  app.Frame(0);

  // The other controllers of the screen, as far as the phase steps go.
  rx::CompositeDisposable bag;
  // An empty sequence carries the phase step through the command queue, so the step takes its turn
  // behind the animations queued before it.
  auto queue = [](std::function<void()> done) { Common::CommandQueue::Instance().Enqueue(tween::Sequence(), done); };
  manager->MatchStartEntity().ObserveOnMainThread().Subscribe([&](const auto&) { queue([&] { manager->ResetGame(); }); }).AddTo(bag);
  manager->GameStartEntity().ObserveOnMainThread().Subscribe([&](const auto&) { queue([&] { manager->ProgressGame(); }); }).AddTo(bag);

  // A first game: the player holds a hidden 4, the opponent a hidden 2; the draws bring
  // 6, 10, 9 and 11 (the player ends on 19, the opponent goes over at 23).
  rules::Settings settings;
  // One bit for each spell: a count of 3 would give (1 << 3) - 1 = 7, binary 111.
  const rules::SpellSet all = (rules::SpellSet{1} << rules::kSpellCount) - 1;
  rules::MatchState state = rules::NewMatch(settings, {all, all}, 7, 0);
  state.Hands[0].Cards[0] = 4;
  state.Hands[1].Cards[0] = 2;
  // Cards are drawn from the back: 6 to the player, 10 to the opponent, then 9 and 11. DeckCount
  // has to agree with the number of cards listed here.
  state.Deck = {1, 3, 5, 7, 8, 11, 9, 10, 6};
  state.DeckCount = 9;
  rules::SnapshotInfo info;
  info.Users[0].Id = "me";
  info.Users[0].Name = "Me";
  info.Users[1].Id = "op";
  info.Users[1].Name = "Op";
  auto push = [&] {
    manager->Push(Ent::ReadMatch(rules::ToSnapshot(state, info)));
    RunIdle(app);
  };

  bool ok = true;
  push();
  Run(app, 0.5);
  ok &= Save(app, out, "numbercard-deck.png");

  for (int p : {0, 1, 0, 1}) {
    // The turn is set by hand before each draw, so the rules see the drawing player as the one to
    // move.
    state.Turn = static_cast<int8_t>(p);
    rules::Draw(state, p, 0);
    push();
  }
  Run(app, 0.5);
  ok &= Save(app, out, "numbercard-table.png");

  controller->ShowDeck();
  Run(app, 1.0);
  ok &= Save(app, out, "numbercard-show-deck.png");
  // The panel is closed again so that it doesn't cover the result picture.
  controller->ShowDeckPanel->BackgroundButton->Click();
  Run(app, 0.5);

  state.Turn = 0;
  rules::Stay(state, 0, 0);
  rules::Stay(state, 1, 0);
  // Pushed without waiting for an idle queue: the picture is due when the opponent's score reads
  // 23 (2 + 10 + 11), not after the queue has run empty.
  manager->Push(Ent::ReadMatch(rules::ToSnapshot(state, info)));
  ui::Text* opponent = controller->NumbersMainPanel->ResultPanel->OpponentScoreText.Get();
  RunUntil(app, [opponent] { return opponent && opponent->GetText() == "23"; });
  Run(app, 0.3);
  ok &= Save(app, out, "numbercard-result.png");

  // Subscriptions and running tweens end here, while the app, manager and queue steps they refer
  // to still exist.
  bag.Dispose();
  tween::Engine::Default().KillAll();
  return ok ? 0 : 1;
}
