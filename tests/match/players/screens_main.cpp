// orvane-screens-players: renders the README's screenshots of the match screen's players area,
// headless on virtual time, as PNGs of 540 x 960:
//   players-mid-game.png     health bars with the bets at stake, mana, levels, the action buttons
//   players-turn-banner.png  the turn-change banner for the opponent's turn
// Usage: orvane-screens-players --out DIR
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/entities/simple_message_response.hpp"
#include "match/common/match_manager_base.hpp"
#include "match/common/match_manager_object.hpp"
#include "match/players/views/players_layout.hpp"
#include "platform/record/record.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/preferences.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/global/global_variables.hpp"
#include "tools/assets/game_assets.hpp"

namespace {

namespace MC = Orvane::Scripts::Match::Common;
namespace Ent = Orvane::Scripts::Match::Entities;
using Orvane::Scripts::Common::SimpleMessageResponse;
using nlohmann::json;

// A manager fed with fixed snapshots; its actions answer at once.
class ShowManager final : public MC::MatchManagerBase {
 public:
  ShowManager() {
    _myId = "me";
    Bind();
  }
  void Push(const json& match) { PushMatch(std::make_shared<const Ent::MatchEntity>(rec::Read<Ent::MatchEntity>(match))); }
  std::shared_ptr<const Orvane::Scripts::Match::Spells::MasterEntity> GetMasterEntity(std::string_view) override {
    return nullptr;
  }
  rx::Observable<SimpleMessageResponse> Draw() override { return Ok(); }
  rx::Observable<SimpleMessageResponse> Stay() override { return Ok(); }
  rx::Observable<SimpleMessageResponse> Surrender() override { return Ok(); }
  rx::Observable<SimpleMessageResponse> CastSpell(const std::string&, const std::optional<std::string>&,
                                                  int32_t) override {
    return Ok();
  }
  rx::Observable<SimpleMessageResponse> LevelUp() override { return Ok(); }
  rx::Observable<SimpleMessageResponse> ForceEndMatch() override { return Ok(); }
  rx::Observable<SimpleMessageResponse> Retire() override { return Ok(); }
  void MatchEndPreProcess() override {}

 private:
  static rx::Observable<SimpleMessageResponse> Ok() { return rx::Return(SimpleMessageResponse{"ok"}); }
};

// The third game of a match: the player has 70 health with 20 at stake, the opponent 30 with 30
// at stake (all it has left), the player's turn.
json MidGame() {
  return json::parse(R"({
    "Id": "m1", "GameCount": 3,
    "Users": [
      {"Id": "me", "Name": "Me", "CharacterId": "c", "AvatarImageName": "1", "IsJoined": true},
      {"Id": "op", "Name": "Op", "CharacterId": "c", "AvatarImageName": "2", "IsJoined": true}],
    "Statuses": [
      {"UserId": "me", "Level": 2, "CurrentHealth": 70, "Mana": 12, "GainMana": 3, "BonusManaText": "Draw Bonus",
       "LeftOfSurrender": 2},
      {"UserId": "op", "Level": 3, "CurrentHealth": 30, "Mana": 8, "GainMana": 3, "BonusManaText": "Start Bonus",
       "LeftOfSurrender": 3}],
    "Config": {"TimeLimit": 30, "MaxHealth": 100, "HealthBet": 10, "StayBonusMana": 2, "NumberOfSurrender": 3},
    "Game": {
      "Goal": 21, "TurnUserId": "me", "Deck": [1, 2, 3, 4],
      "Statuses": [
        {"UserId": "me", "NumberCards": [{"Number": 5}], "HealthBet": 20, "CanDraw": true, "NextDrawBonusMana": 1},
        {"UserId": "op", "NumberCards": [{"Number": 8}], "HealthBet": 30, "CanDraw": true, "NextDrawBonusMana": 1}]}
  })");
}

void RunFor(ui::App& app, double seconds) {
  for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) app.Frame(1.0 / 60);
}

void RunUntilIdle(ui::App& app) {
  const auto& queue = ::Common::CommandQueue::Instance();
  app.Frame(0);
  for (int i = 0; i < 60 * 30 && (queue.IsPlaying() || queue.WaitingCount() > 0); ++i) app.Frame(1.0 / 60);
}

bool Save(ui::App& app, const std::filesystem::path& out, const char* name) {
  const std::filesystem::path path = out / name;
  const bool ok = app.Screenshot(path.string());
  std::printf("%s %s\n", ok ? "saved" : "failed to save", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out = ".";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      std::fprintf(stderr, "usage: orvane-screens-players --out DIR\n");
      return 2;
    }
  }
  std::filesystem::create_directories(out);
  rx::MainLoop::Current();
  orvane_assets::UseBuiltAssets();
  ui::Preferences scratch(std::filesystem::temp_directory_path() / "orvane-screens-players-prefs.json");
  ui::Preferences::SetDevicePath(scratch.Path());
  Orvane::Scripts::Common::GlobalVariables::SetMatchInfo(Orvane::Scripts::Common::MatchInfoEntity::SoloMatch("m"));

  ui::AppOptions options;
  options.headless = true;
  options.width = 540;
  options.height = 960;
  options.audio = false;
  ui::App app(options);
  auto manager = std::make_shared<ShowManager>();
  Orvane::Scripts::Match::Players::Views::PlayersArea area;
  app.GetStage().RegisterScreen("MatchScene", [&](ui::Node& root) {
    ui::Node& background = root.AddChild("Background");
    background.Stretch();
    background.AddComponent<ui::Image>().SetSpritePath("Sprites/Backgrounds/match");
    MC::MatchManagerObject::Create(root, manager);
    area = Orvane::Scripts::Match::Players::Views::BuildPlayersArea(root);
  });
  app.GetStage().LoadScreen("MatchScene");
  app.Frame(0);

  // The game shown as the dialogs and the card area would drive it, to the player's turn.
  json match = MidGame();
  manager->Push(match);
  manager->ResetGame();
  manager->StartGame();
  manager->ProgressGame();
  RunUntilIdle(app);
  RunFor(app, 3.2);  // the buttons in, and a few seconds off the clock
  bool ok = Save(app, out, "players-mid-game.png");

  // The player stays (speech and stay badge, the buttons disabled); the turn passes to the
  // opponent: the badge flies into the mana counter, then the banner at its fullest.
  area.Controller->TapStayButton();
  match["Statuses"][0]["Mana"] = 14;
  match["Game"]["TurnUserId"] = "op";
  match["Game"]["Statuses"][0]["IsStay"] = true;
  match["Game"]["ActionLog"] = json::parse(R"([{"UserId": "me", "Actions": [{"Name": "Stay"}]}])");
  manager->Push(match);
  RunFor(app, 1.0 + 0.5 + 0.8 + 0.4);
  ok = Save(app, out, "players-turn-banner.png") && ok;
  std::filesystem::remove(scratch.Path());
  return ok ? 0 : 1;
}
