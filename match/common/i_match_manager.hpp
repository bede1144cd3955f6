// The one interface through which every part of the match screen reaches the match manager:
// the observables of derived records, the phase operations and the player's actions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/entities/simple_message_response.hpp"
#include "match/common/dialog_entities.hpp"
#include "match/common/game_phase.hpp"
#include "match/common/number_card_entities.hpp"
#include "match/common/players_entities.hpp"
#include "match/common/spells_list_entity.hpp"
#include "match/entities/match_entities.hpp"
#include "match/master/master_entity.hpp"
#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Common {

// Types are spelled qualified below: several members are named after the type they carry.
namespace Ent = ::Orvane::Scripts::Match::Entities;
using SimpleMessageResponse = ::Orvane::Scripts::Common::SimpleMessageResponse;

// Every observable is a subject: a subscriber gets only what is published after it subscribed,
// so the screen's parts subscribe when they start, before the first snapshot arrives.
// Everything here runs on the main thread; publication is synchronous and nests.
class IMatchManager {
 public:
  virtual ~IMatchManager() = default;

  // The local player's id.
  virtual const std::string& MyId() const = 0;
  // true, each time StartTurn() is called.
  virtual rx::Observable<bool> CanStartTurn() const = 0;
  // The phase set by the phase operations, and Result then Damage at the end of a game.
  virtual rx::Observable<::Orvane::Scripts::Match::Common::GamePhase> GamePhase() const = 0;
  // At each progress step while the deck is not out: Game.ActionLog (null before the first action).
  virtual rx::Observable<std::optional<std::vector<Ent::UserActionsEntity>>> ActionLog() const = 0;
  // Once, at the first snapshot: the match's rules.
  virtual rx::Observable<Ent::MatchConfig> MatchConfig() const = 0;
  // When the action buttons are released: whether the local player may draw / surrender.
  virtual rx::Observable<bool> CanDraw() const = 0;
  virtual rx::Observable<bool> CanSurrender() const = 0;
  // At the end of each game.
  virtual rx::Observable<Players::PlayersDamageEntity> PlayerDamageEntity() const = 0;
  // At each game start step and each progress step.
  virtual rx::Observable<Players::PlayersStatusEntity> PlayersStatusEntity() const = 0;
  // At each handled step whose game's last action run is the opponent's: that run's last action.
  virtual rx::Observable<Ent::UserActionEntity> OpponentLastUserAction() const = 0;
  // At each progress step whose game has an action log: its last run.
  virtual rx::Observable<Ent::UserActionsEntity> UserActionsEntityForPlayerEffect() const = 0;
  // At each progress step, once per hand.
  virtual rx::Observable<NumberCard::NumberCardsFieldEntity> NumberCardsFieldEntity() const = 0;
  // At each progress step while the deck is not out.
  virtual rx::Observable<NumberCard::NumberCardShowDeckEntity> NumberCardShowDeckEntity() const = 0;
  // At each progress step whose game has an action log: the last action of its last run.
  virtual rx::Observable<Ent::UserActionEntity> LastActionEffectEntity() const = 0;
  // Once, at the first snapshot: the local player's character id.
  virtual rx::Observable<std::string> Character() const = 0;
  // At each progress step while the deck is not out.
  virtual rx::Observable<Spells::Inventory::SpellsListEntity> SpellsListEntity() const = 0;
  // At each progress step whose game has an action log: its last run.
  virtual rx::Observable<Ent::UserActionsEntity> UserActionsEntityForSpellCutIn() const = 0;
  // At each game start step.
  virtual rx::Observable<Dialog::GameStartEntity> GameStartEntity() const = 0;
  // Once, at the first snapshot: the match's users.
  virtual rx::Observable<std::vector<Ent::MatchUserEntity>> MatchStartEntity() const = 0;
  // At the end of each game.
  virtual rx::Observable<Dialog::GameSetEntity> GameSetEntity() const = 0;
  // At each progress step while the deck is not out: whether it is the local player's turn.
  virtual rx::Observable<bool> IsMyTurn() const = 0;
  // At the end of each game.
  virtual rx::Observable<Dialog::GameResultDialogEntity> GameResultDialogEntity() const = 0;
  // At the end of the match (health gone and EndMatch(), or a retired snapshot).
  virtual rx::Observable<Dialog::MatchResultEntity> MatchResultEntity() const = 0;

  // Phase operations, called at the end of the screen's animations.
  virtual void StartGame() = 0;     // phase becomes Start
  virtual void StartTurn() = 0;     // CanStartTurn true, then the held action-button flags are released
  virtual void ProgressGame() = 0;  // phase becomes Progress
  virtual void ResetGame() = 0;     // phase becomes Reset
  virtual void EndMatch() = 0;      // phase becomes EndMatch

  // The spell master record for the id; nullptr for an id without one.
  virtual std::shared_ptr<const Spells::MasterEntity> GetMasterEntity(std::string_view spellId) = 0;

  // The player's actions. Each returns a stream that yields the answer once and completes, or
  // fails; nothing is sent before it is subscribed. Their effect shows only in later snapshots.
  virtual rx::Observable<SimpleMessageResponse> Draw() = 0;
  virtual rx::Observable<SimpleMessageResponse> Stay() = 0;
  virtual rx::Observable<SimpleMessageResponse> Surrender() = 0;
  virtual rx::Observable<SimpleMessageResponse> CastSpell(const std::string& spellId,
                                                          const std::optional<std::string>& spellArg,
                                                          int32_t spellMana) = 0;
  virtual rx::Observable<SimpleMessageResponse> LevelUp() = 0;
  // Ends the match because the opponent has stopped answering.
  virtual rx::Observable<SimpleMessageResponse> ForceEndMatch() = 0;
  // The local player leaves the match for good.
  virtual rx::Observable<SimpleMessageResponse> Retire() = 0;

  // Called by the manager when a game ends with the match decided.
  virtual void MatchEndPreProcess() = 0;
};

}  // namespace Orvane::Scripts::Match::Common
