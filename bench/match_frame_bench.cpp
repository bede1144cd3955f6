// Frame time of the whole match screen ("MatchScene") at its busiest moment: one snapshot in
// which the player drew and then cast Replicate High with both hands full, so the cut-in, the
// replicate's deck effect and the draw are queued together. The manager is fed by hand (no
// backend); the software renderer draws into a surface at half and at full design resolution.
// One iteration is one App::Frame(1/60) while those animations play; between runs the screen is
// rebuilt and brought back to the full hands outside the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "match/common/match_manager_base.hpp"
#include "match/master/master_entity.hpp"
#include "match/master/view_entity_factory.hpp"
#include "match/scene/match_scene.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/app.hpp"
#include "server/rules/content.hpp"
#include "shell/common/command_queue.hpp"
#include "tools/assets/game_assets.hpp"

namespace {

using nlohmann::json;
namespace MatchCommon = Orvane::Scripts::Match::Common;
using Response = rx::Observable<Orvane::Scripts::Common::SimpleMessageResponse>;

class BenchManager final : public MatchCommon::MatchManagerBase {
 public:
  BenchManager() {
    _myId = "me";
    Bind();
  }
  void Push(const json& match) { PushMatch(Orvane::Scripts::Match::Entities::ReadMatch(match)); }
  std::shared_ptr<const Orvane::Scripts::Match::Spells::MasterEntity> GetMasterEntity(std::string_view id) override {
    return Orvane::Scripts::Match::Spells::ViewEntityFactory::Instance().GetMasterEntity(id);
  }
  Response Draw() override { return {}; }
  Response Stay() override { return {}; }
  Response Surrender() override { return {}; }
  Response CastSpell(const std::string&, const std::optional<std::string>&, int32_t) override { return {}; }
  Response LevelUp() override { return {}; }
  Response ForceEndMatch() override { return {}; }
  Response Retire() override { return {}; }
  void MatchEndPreProcess() override {}
};

json Cards(std::initializer_list<int> numbers) {
  json out = json::array();
  for (int n : numbers) out.push_back({{"Number", n}, {"IsFace", out.empty() ? false : true}});
  return out;
}

// The match with the given hands, deck and last run of actions (null: none yet).
json Snapshot(const json& mine, const json& theirs, const json& deck, const json& log, const json& used) {
  return json{
      {"Id", "bench"},
      {"GameCount", 1},
      {"Users",
       {{{"Id", "me"}, {"Name", "Player"}, {"Rating", 1500}, {"CharacterId", "honest"}, {"AvatarImageName", "1"},
         {"IsJoined", true}},
        {{"Id", "op"}, {"Name", "Apprentice"}, {"Rating", 1300}, {"CharacterId", "trickster"},
         {"AvatarImageName", "2"}, {"IsJoined", true}}}},
      {"Statuses",
       {{{"UserId", "me"}, {"Level", 2}, {"CurrentHealth", 60}, {"Mana", 60}, {"GainMana", 10},
         {"BonusManaText", "Draw Bonus"}, {"LeftOfSurrender", 2}},
        {{"UserId", "op"}, {"Level", 1}, {"CurrentHealth", 40}, {"Mana", 30}, {"LeftOfSurrender", 2}}}},
      {"Config", {{"MaxHealth", 60}, {"HealthBet", 20}, {"NumberOfSurrender", 2}, {"TimeLimit", 30}}},
      {"Game",
       {{"Goal", 21},
        {"TurnUserId", "me"},
        {"Deck", deck},
        {"ActionLog", log},
        {"Statuses",
         {{{"UserId", "me"}, {"NumberCards", mine}, {"HealthBet", 20}, {"CanDraw", true}, {"UsedSpells", used}},
          {{"UserId", "op"}, {"NumberCards", theirs}, {"HealthBet", 20}, {"CanDraw", true}}}}}}};
}

json FullHands() {
  return Snapshot(Cards({2, 3, 4, 5}), Cards({6, 7, 8, 9}), {1, 10, 11},
                  json::array({{{"UserId", "op"}, {"Actions", {{{"Name", "Draw"}, {"Effect", "9"}}}}}}), nullptr);
}

json Busiest() {
  json run = {{"UserId", "me"},
              {"Actions", {{{"Name", "Draw"}, {"Effect", "10"}}, {{"Name", "Spell"}, {"SpellId", "ReplicateHigh"}, {"Effect", "11"}}}}};
  return Snapshot(Cards({2, 3, 4, 5, 10}), Cards({6, 7, 8, 9}), {1, 11, 11}, json::array({run}),
                  json::array({{{"Id", "ReplicateHigh"}}}));
}

bool QueueBusy() {
  const ::Common::CommandQueue& q = ::Common::CommandQueue::Instance();
  return q.IsPlaying() || q.WaitingCount() > 0;
}

// Frames until the queue has been idle for a moment (the screen's own phase steps included).
void Settle(ui::App& app) {
  for (int idle = 0, frames = 0; idle < 30 && frames < 60 * 120; ++frames) {
    app.Frame(1.0 / 60);
    idle = QueueBusy() ? 0 : idle + 1;
  }
}

// A fresh screen with both hands full, and the busiest snapshot pushed.
std::shared_ptr<BenchManager> Prepare(ui::App& app) {
  tween::Engine::Default().KillAll();
  auto manager = std::make_shared<BenchManager>();
  app.GetStage().RegisterScreen("MatchScene", [manager](ui::Node& root) {
    Orvane::Scripts::Match::Scene::BuildMatchScene(root, manager);
  });
  app.GetStage().LoadScreen("MatchScene");
  app.Frame(0);
  manager->Push(FullHands());  // match start, game start, the hands dealt
  Settle(app);
  manager->Push(Busiest());
  return manager;
}


// range(0): output width in pixels (height 16/9 of it).
void BM_MatchFrame(benchmark::State& state) {
  rx::MainLoop::Current().Reset();
  orvane_assets::UseBuiltAssets();
  const rules::Content content = rules::Content::Load(std::string(ORVANE_SOURCE_DIR) + "/server/content");
  Orvane::Scripts::Match::Spells::ViewEntityFactory::Instance().InitializeMasterData(
      Orvane::Scripts::Match::Spells::ReadMasterEntities(content.SpellMasters("en").dump()));
  ui::AppOptions options;
  options.headless = true;
  options.width = static_cast<int>(state.range(0));
  options.height = options.width * 16 / 9;
  options.audio = false;
  ui::App app(options);
  rx::MainLoop::Current().SetErrorHandler([](const std::string&, std::exception_ptr) {});
  auto manager = Prepare(app);
  for (auto _ : state) {
    if (!QueueBusy()) {
      state.PauseTiming();
      manager = Prepare(app);
      state.ResumeTiming();
    }
    app.Frame(1.0 / 60);
  }
  state.counters["frames_drawn"] = app.GetFramesDrawn();
  tween::Engine::Default().KillAll();
}

BENCHMARK(BM_MatchFrame)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
