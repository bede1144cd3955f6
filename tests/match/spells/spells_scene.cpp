// The spell features' test screen.
#include "tests/match/spells/spells_scene.hpp"

#include <stdexcept>

#include "match/common/match_manager_object.hpp"
#include "match/master/view_entity_factory.hpp"
#include "platform/net/errors.hpp"
#include "platform/ui/image.hpp"
#include "server/rules/content.hpp"

namespace spells_testing {

namespace Spells = Orvane::Scripts::Match::Spells;
using nlohmann::json;

// "me" has to be the user Id that MatchJson gives the player, since that is how a snapshot's
// entries are told to be mine. It is set before Bind, so it is already in place for whatever Bind
// sets up.
TestManager::TestManager() {
  _myId = "me";
  Bind();
}

void TestManager::Push(const json& match) {
  PushMatch(Orvane::Scripts::Match::Entities::ReadMatch(match));
}

std::shared_ptr<const Spells::MasterEntity> TestManager::GetMasterEntity(std::string_view spellId) {
  return Spells::ViewEntityFactory::Instance().GetMasterEntity(spellId);
}

// Records the call and returns its still silent Answer: the caller waits until a test passes the
// entry to Answer, Refuse or Fail. A reference into Casts holds only until the next cast, as
// push_back may move the entries.
rx::Observable<SimpleMessageResponse> TestManager::CastSpell(const std::string& spellId,
                                                             const std::optional<std::string>& spellArg,
                                                             int32_t spellMana) {
  Casts.push_back(Call{spellId, spellArg, spellMana, {}});
  return Casts.back().Answer.AsObservable();
}

// Works like CastSpell, but the recorded Call keeps its defaults: an empty SpellId, no argument
// and 0 mana.
rx::Observable<SimpleMessageResponse> TestManager::LevelUp() {
  LevelUps.push_back(Call{});
  return LevelUps.back().Answer.AsObservable();
}

// One value and then completion, the shape of a call that succeeded; Refuse and Fail end the
// stream with an error instead, without a value.
void TestManager::Answer(Call& call) {
  call.Answer.OnNext(SimpleMessageResponse{"ok"});
  call.Answer.OnCompleted();
}

// The reason travels in the error's JSON details as {"reason": "notEnoughMana"}, while "refused"
// is only the message text.
void TestManager::Refuse(Call& call, const std::string& reason) {
  call.Answer.OnError(std::make_exception_ptr(
      net::FunctionsError(net::FunctionsErrorCode::FailedPrecondition, "refused", json{{"reason", reason}})));
}

// A different exception type from Refuse, so the code under test can tell a lost connection from a
// server that said no.
void TestManager::Fail(Call& call) {
  call.Answer.OnError(std::make_exception_ptr(net::NetworkError("connection reset")));
}

json MatchJson(const MatchState& s) {
  // Without used spells the field is null, not an empty array. {"ReplicateLow"} becomes [{"Id":
  // "ReplicateLow"}].
  json used = nullptr;
  if (!s.UsedSpells.empty()) {
    used = json::array();
    for (const auto& id : s.UsedSpells) used.push_back({{"Id", id}});
  }
  json log = nullptr;
  if (s.LastSpell) {
    log = json::array({{{"UserId", s.LastActor}, {"Actions", {{{"Name", "Spell"}, {"SpellId", *s.LastSpell}}}}}});
  } else {
    log = json::array({{{"UserId", s.LastActor}, {"Actions", {{{"Name", "Draw"}, {"Effect", "4"}}}}}});
  }
  // nlohmann reads a brace list made up of pairs led by a string as an object, and other lists as
  // an array. Hence the extra braces around {"Number", 5}: they give [{"Number": 5}]. Dropping a
  // level changes the JSON's shape without a compile error.
  return json{
      {"Id", "m1"},
      {"GameCount", s.GameCount},
      {"Users",
       {{{"Id", "me"}, {"Name", "Me"}, {"CharacterId", "honest"}, {"AvatarImageName", "1"}, {"IsJoined", true}},
        {{"Id", "op"}, {"Name", "Op"}, {"CharacterId", "trickster"}, {"AvatarImageName", "2"}, {"IsJoined", true}}}},
      {"Statuses",
       {{{"UserId", "me"},
         {"Level", s.Level},
         {"CurrentHealth", 40},
         {"Mana", s.Mana},
         {"LevelUpMana", s.LevelUpMana},
         {"NextLevelStartBonusMana", s.NextLevelStartBonusMana},
         {"GainMana", 3},
         {"LeftOfSurrender", 2}},
        {{"UserId", "op"}, {"Level", 1}, {"CurrentHealth", 40}, {"Mana", 10}, {"LeftOfSurrender", 2}}}},
      {"Config", {{"MaxHealth", 40}, {"HealthBet", 20}, {"NumberOfSurrender", 2}, {"TimeLimit", 30}}},
      {"Game",
       {{"Goal", 21},
        {"TurnUserId", "me"},
        {"Deck", {1, 2, 3, 4}},
        {"ActionLog", log},
        {"Statuses",
         {{{"UserId", "me"}, {"NumberCards", {{{"Number", 5}}}}, {"HealthBet", 20}, {"CanDraw", true},
           {"UsedSpells", used}},
          {{"UserId", "op"}, {"NumberCards", {{{"Number", 8}}}}, {"HealthBet", 20}, {"CanDraw", true}}}}}}};
}

// Reads from the source tree, so the working directory doesn't matter. The factory is a
// process-wide instance, so the loaded language stays in force for later users until the next
// load.
void LoadSpellMasters(const std::string& locale) {
  const rules::Content content = rules::Content::Load(std::string(ORVANE_SOURCE_DIR) + "/server/content");
  const std::string text = content.SpellMasters(locale).dump();
  Spells::ViewEntityFactory::Instance().InitializeMasterData(Spells::ReadMasterEntities(text));
}

void SpellsScene::Build(ui::Node& root) {
  root.AddChild("Background").AddComponent<ui::Image>().SetSpritePath("Sprites/Backgrounds/match");
  root.Find("Background")->Stretch();
  // Each build makes a new manager, so Casts and LevelUps start empty. Inventory and CutIn point
  // at components that belong to the tree under root and must not be used once that screen is
  // gone.
  Manager = std::make_shared<TestManager>();
  MatchCommon::MatchManagerObject::Create(root, Manager);
  Inventory = &Spells::Inventory::SpellsController::Create(root);
  CutIn = &Spells::SpellCutIn::SpellCutInController::Create(root);
}

// The snapshot goes in first, so that Reset, Start and Progress have a match to work on. It may be
// called again on a running scene, as the text fit test does.
void SpellsScene::StartGame(const MatchState& state) {
  Manager->Push(MatchJson(state));
  Manager->ResetGame();
  Manager->StartGame();
  Manager->ProgressGame();
}

}  // namespace spells_testing
