// Shared by the players area's tests: a headless app with the built assets and a sound manager,
// a match manager fed with snapshots by the test, the real players area on screen, and the
// snapshots of a running match between "me" and "op".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/entities/simple_message_response.hpp"
#include "match/common/match_manager_base.hpp"
#include "match/common/match_manager_object.hpp"
#include "match/players/views/players_layout.hpp"
#include "platform/record/record.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/localization/localization.hpp"
#include "shell/sound/sound_manager.hpp"
#include "tests/shell/widgets/shell_ui_test.hpp"
#include "tests/support/run_until_idle.hpp"

namespace players_testing {

namespace Common = Orvane::Scripts::Match::Common;
namespace Ent = Orvane::Scripts::Match::Entities;
using Orvane::Scripts::Common::SimpleMessageResponse;
using nlohmann::json;

// A match manager whose snapshots come from the test and whose actions answer as the test says
// (by default at once with "ok"), counting the calls.
class TestMatchManager final : public Common::MatchManagerBase {
 public:
  using Answer = std::function<rx::Observable<SimpleMessageResponse>()>;

  TestMatchManager() {
    _myId = "me";
    Bind();
  }
  void Push(const json& match) { PushMatch(std::make_shared<const Ent::MatchEntity>(rec::Read<Ent::MatchEntity>(match))); }

  int draws = 0, stays = 0, surrenders = 0;
  Answer drawAnswer, stayAnswer, surrenderAnswer;

  std::shared_ptr<const Orvane::Scripts::Match::Spells::MasterEntity> GetMasterEntity(std::string_view) override {
    return nullptr;
  }
  rx::Observable<SimpleMessageResponse> Draw() override { return Count(draws, drawAnswer); }
  rx::Observable<SimpleMessageResponse> Stay() override { return Count(stays, stayAnswer); }
  rx::Observable<SimpleMessageResponse> Surrender() override { return Count(surrenders, surrenderAnswer); }
  rx::Observable<SimpleMessageResponse> CastSpell(const std::string&, const std::optional<std::string>&,
                                                  int32_t) override {
    return rx::Return(SimpleMessageResponse{"ok"});
  }
  rx::Observable<SimpleMessageResponse> LevelUp() override { return rx::Return(SimpleMessageResponse{"ok"}); }
  rx::Observable<SimpleMessageResponse> ForceEndMatch() override { return rx::Return(SimpleMessageResponse{"ok"}); }
  rx::Observable<SimpleMessageResponse> Retire() override { return rx::Return(SimpleMessageResponse{"ok"}); }
  void MatchEndPreProcess() override {}

 private:
  static rx::Observable<SimpleMessageResponse> Count(int& counter, const Answer& answer) {
    return rx::Defer<SimpleMessageResponse>([&counter, answer] {
      ++counter;
      return answer ? answer() : rx::Return(SimpleMessageResponse{"ok"});
    });
  }
};

// The first game of a match: limit 30 s, health 100, default bet 10, stay bonus 2, 3 surrenders.
// "me" is to move; both have 3 mana and may draw.
inline json BaseMatch() {
  return json::parse(R"({
    "Id": "m1", "GameCount": 1,
    "Users": [
      {"Id": "me", "Name": "Me", "CharacterId": "c", "AvatarImageName": "1", "IsJoined": true},
      {"Id": "op", "Name": "Op", "CharacterId": "c", "AvatarImageName": "2", "IsJoined": true}],
    "Statuses": [
      {"UserId": "me", "Level": 1, "CurrentHealth": 100, "Mana": 3, "GainMana": 3, "BonusManaText": "Start Bonus",
       "LeftOfSurrender": 3},
      {"UserId": "op", "Level": 1, "CurrentHealth": 100, "Mana": 3, "GainMana": 3, "BonusManaText": "Start Bonus",
       "LeftOfSurrender": 3}],
    "Config": {"TimeLimit": 30, "MaxHealth": 100, "HealthBet": 10, "StayBonusMana": 2, "NumberOfSurrender": 3},
    "Game": {
      "Goal": 21, "TurnUserId": "me", "Deck": [1, 2, 3, 4],
      "Statuses": [
        {"UserId": "me", "NumberCards": [{"Number": 5}], "HealthBet": 10, "CanDraw": true, "NextDrawBonusMana": 1},
        {"UserId": "op", "NumberCards": [{"Number": 8}], "HealthBet": 10, "CanDraw": true, "NextDrawBonusMana": 1}]}
  })");
}

// The base match with JSON-pointer edits.
inline json Match(const std::vector<std::pair<std::string, json>>& edits = {}) {
  json m = BaseMatch();
  for (const auto& [pointer, value] : edits) m[json::json_pointer(pointer)] = value;
  return m;
}

// The players area on a screen with its match manager, a sound manager (silent) and the built
// text table.
class PlayersTest : public shell_testing::ShellUiTest {
 protected:
  void SetUp() override {
    shell_testing::ShellUiTest::SetUp();
    Orvane::Scripts::Common::Localization::ResetInstance();
    Orvane::Scripts::Common::GlobalVariables::SetMatchInfo(Orvane::Scripts::Common::MatchInfoEntity::SoloMatch("m"));
  }
  void TearDown() override {
    Orvane::Scripts::Common::GlobalVariables::SetMatchInfo(std::nullopt);
    shell_testing::ShellUiTest::TearDown();
  }

  // Loads the screen and runs its first frame (every panel and the controller have started).
  void Build() {
    manager = std::make_shared<TestMatchManager>();
    LoadScreen("Match", [this](ui::Node& r) {
      Common::MatchManagerObject::Create(r, manager);
      area = Orvane::Scripts::Match::Players::Views::BuildPlayersArea(r);
    });
    sound = &MakeSoundManager();
  }
  // The first snapshot shown as the dialogs and the card area would: match start, reset, game
  // start, progress; then the queue runs dry (the turn banner and the turn's start included).
  void StartGame(const json& match = BaseMatch()) {
    manager->Push(match);
    manager->ResetGame();
    manager->StartGame();
    manager->ProgressGame();
    orvane_testing::RunUntilIdle(app());
    Run(0.4);  // the buttons' slide, played beside the queue
  }
  void Idle() { orvane_testing::RunUntilIdle(app()); }

  Orvane::Scripts::Match::Players::Views::PlayerPanel& player() { return *area.PlayersPanel->PlayerPanel; }
  Orvane::Scripts::Match::Players::Views::OpponentPanel& opponent() { return *area.PlayersPanel->OpponentPanel; }
  Orvane::Scripts::Match::Players::PlayersController& controller() { return *area.Controller; }
  // Interactable flags of Draw, Spell, Stay, Surrender.
  std::vector<bool> Interactable() {
    auto& p = player();
    return {p.DrawPanel->GetInteractable(), p.SpellsPanel->GetInteractable(), p.StayPanel->GetInteractable(),
            p.SurrenderPanel->GetInteractable()};
  }
  // Effects played on the sound manager since the start, and the last one's clip.
  int SoundCount() const { return sound->SEAudioSource()->OneShotCount(); }
  std::string LastSound() const { return sound->SEAudioSource()->LastOneShot(); }
  static std::string SoundOf(Orvane::Scripts::Common::SEType type) {
    return Orvane::Scripts::Common::SoundManager::SEClipPath(type).value_or("");
  }

  std::shared_ptr<TestMatchManager> manager;
  Orvane::Scripts::Match::Players::Views::PlayersArea area;
  Orvane::Scripts::Common::SoundManager* sound = nullptr;
};

}  // namespace players_testing
