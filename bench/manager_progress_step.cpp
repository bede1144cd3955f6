// Benchmarks of the match manager on a typical mid-game snapshot: reading it from JSON text, and
// handling one progress step with a subscriber on every observable, as on the match screen.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "app/replay/replay_lib.hpp"
#include "match/entities/match_entities.hpp"

namespace {

using Orvane::Replay::ReplayManager;
namespace Ent = Orvane::Scripts::Match::Entities;

// The largest snapshot of the sample match whose game is still running: second game, both hands,
// a spell cast, four action runs, six cards left in the deck.
std::string MidGameText() {
  std::string path = ORVANE_SOURCE_DIR;
  path += "/docs/sample-match.jsonl";
  std::ifstream in(path);
  std::string best;
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (!j.contains("snapshot")) continue;
    const nlohmann::json& game = j["snapshot"]["game"];
    if (game.value("isGameSet", false)) continue;
    std::string text = j["snapshot"].dump();
    if (text.size() > best.size()) best = std::move(text);
  }
  if (best.empty()) throw std::runtime_error("no running snapshot in " + path);
  return best;
}

// Subscribes a do-nothing observer to every observable, as the screen's parts would.
void SubscribeAll(const ReplayManager& m, rx::CompositeDisposable& bag) {
  auto sink = [&bag](const auto& stream) { stream.Subscribe([](const auto& v) { benchmark::DoNotOptimize(&v); }).AddTo(bag); };
  sink(m.CanStartTurn()), sink(m.GamePhase()), sink(m.ActionLog()), sink(m.MatchConfig()), sink(m.CanDraw());
  sink(m.CanSurrender()), sink(m.PlayerDamageEntity()), sink(m.PlayersStatusEntity());
  sink(m.OpponentLastUserAction()), sink(m.UserActionsEntityForPlayerEffect()), sink(m.NumberCardsFieldEntity());
  sink(m.NumberCardShowDeckEntity()), sink(m.LastActionEffectEntity()), sink(m.Character());
  sink(m.SpellsListEntity()), sink(m.UserActionsEntityForSpellCutIn()), sink(m.GameStartEntity());
  sink(m.MatchStartEntity()), sink(m.GameSetEntity()), sink(m.IsMyTurn()), sink(m.GameResultDialogEntity());
  sink(m.MatchResultEntity());
}

// JSON text into a snapshot: what every database change costs before the manager sees it.
void BM_ReadMidGameSnapshot(benchmark::State& state) {
  const std::string text = MidGameText();
  for (auto _ : state) benchmark::DoNotOptimize(Ent::ReadMatch(std::string_view(text)));
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ReadMidGameSnapshot);

// One progress step of an already read snapshot.
void BM_HandleProgressStep(benchmark::State& state) {
  const std::shared_ptr<const Ent::MatchEntity> snapshot = Ent::ReadMatch(std::string_view(MidGameText()));
  ReplayManager manager("alice", {});
  rx::CompositeDisposable bag;
  SubscribeAll(manager, bag);
  manager.ProgressGame();
  for (auto _ : state) manager.Push(snapshot);
}
BENCHMARK(BM_HandleProgressStep);

// Both together: the figure the frame budget cares about.
void BM_ReadAndHandleProgressStep(benchmark::State& state) {
  const std::string text = MidGameText();
  ReplayManager manager("alice", {});
  rx::CompositeDisposable bag;
  SubscribeAll(manager, bag);
  manager.ProgressGame();
  for (auto _ : state) manager.Push(Ent::ReadMatch(std::string_view(text)));
}
BENCHMARK(BM_ReadAndHandleProgressStep);

}  // namespace

BENCHMARK_MAIN();
