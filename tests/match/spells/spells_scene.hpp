// A match screen holding only the spell features, for the spell tests and screenshots: a match
// manager fed with snapshots by hand (its cast and level-up answers held until the test gives
// them), the real spell master data of the server's content, the spell inventory and the cut-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/common/match_manager_base.hpp"
#include "match/spells/cutin/spell_cut_in_controller.hpp"
#include "match/spells/inventory/spells_controller.hpp"
#include "platform/rx/rx.hpp"
#include "platform/ui/node.hpp"

namespace spells_testing {

namespace MatchCommon = Orvane::Scripts::Match::Common;
using SimpleMessageResponse = MatchCommon::SimpleMessageResponse;

// One cast or level-up call the manager received; Answer, Refuse or Fail ends it.
struct Call {
  std::string SpellId;  // empty for a level-up
  std::optional<std::string> SpellArg;
  int32_t SpellMana = 0;
  rx::Subject<SimpleMessageResponse> Answer;
};

class TestManager final : public MatchCommon::MatchManagerBase {
 public:
  TestManager();
  // Hands a snapshot (JSON of the match node) to the manager.
  void Push(const nlohmann::json& match);

  std::vector<Call> Casts;
  std::vector<Call> LevelUps;
  // Ends a call: an answer, a refusal by the rules (FAILED_PRECONDITION with a reason), or a
  // lost connection.
  static void Answer(Call& call);
  static void Refuse(Call& call, const std::string& reason = "notEnoughMana");
  static void Fail(Call& call);

  std::shared_ptr<const Orvane::Scripts::Match::Spells::MasterEntity> GetMasterEntity(std::string_view spellId) override;
  rx::Observable<SimpleMessageResponse> Draw() override { return {}; }
  rx::Observable<SimpleMessageResponse> Stay() override { return {}; }
  rx::Observable<SimpleMessageResponse> Surrender() override { return {}; }
  rx::Observable<SimpleMessageResponse> CastSpell(const std::string& spellId, const std::optional<std::string>& spellArg,
                                                  int32_t spellMana) override;
  rx::Observable<SimpleMessageResponse> LevelUp() override;
  rx::Observable<SimpleMessageResponse> ForceEndMatch() override { return {}; }
  rx::Observable<SimpleMessageResponse> Retire() override { return {}; }
  void MatchEndPreProcess() override {}
};

// The player ("me", character "honest", avatar "1") against "op" (avatar "2"): my turn, level
// `level` with `mana` mana, and the spells I cast this game.
struct MatchState {
  int32_t Level = 1;
  int32_t Mana = 30;
  int32_t LevelUpMana = 20;
  int32_t NextLevelStartBonusMana = 6;
  std::vector<std::string> UsedSpells;
  // The game's last action block: who acted, and the spell cast (none: a draw).
  std::string LastActor = "op";
  std::optional<std::string> LastSpell;
  int32_t GameCount = 1;
};
nlohmann::json MatchJson(const MatchState& state);

// Loads the server's spell master data in a language ("en" or "ja") into the shared factory.
void LoadSpellMasters(const std::string& locale);

// Builds the screen under root: "MatchManager", the inventory and the cut-in.
struct SpellsScene {
  std::shared_ptr<TestManager> Manager;
  Orvane::Scripts::Match::Spells::Inventory::SpellsController* Inventory = nullptr;
  Orvane::Scripts::Match::Spells::SpellCutIn::SpellCutInController* CutIn = nullptr;
  void Build(ui::Node& root);
  // Pushes the first snapshot and runs Reset, Start and Progress: the game is on screen.
  void StartGame(const MatchState& state);
};

}  // namespace spells_testing
