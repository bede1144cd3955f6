// The shared core of every match manager: pairs the newest match snapshot with the newest game
// phase and publishes what it means for the screen (a game start, a move, a game's end, the
// match's end) as derived records. Concrete managers feed snapshots and answer the actions.
//
// Snapshots that lack a player's entries: a handled snapshot must hold the local player's user
// entry, both players' match statuses and both players' game statuses. When one is missing the
// manager logs a warning and publishes nothing for that pairing (not even a retire's match result
// or the opponent's last action); the snapshot still stays the newest one, so a later phase
// operation pairs with it again (and skips it again). The once-per-match records (Character,
// MatchStartEntity, MatchConfig) wait for the first snapshot that holds the local user entry.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/common/i_match_manager.hpp"

namespace Orvane::Scripts::Match::Common {

// A snapshot as it travels: shared, read-only; nullptr is the empty match node.
using MatchSnapshot = std::shared_ptr<const Ent::MatchEntity>;

// Per-screen singleton: the match screen keeps exactly one manager, reachable as its instance.
// That registration belongs to the screen layer; a concrete manager makes it when it is created,
// before it calls Bind(). Nothing in this class depends on the screen.
class MatchManagerBase : public IMatchManager {
 public:
  MatchManagerBase(const MatchManagerBase&) = delete;
  MatchManagerBase& operator=(const MatchManagerBase&) = delete;
  ~MatchManagerBase() override;

  const std::string& MyId() const override { return _myId; }
  rx::Observable<bool> CanStartTurn() const override { return _canStartTurn.AsObservable(); }
  rx::Observable<::Orvane::Scripts::Match::Common::GamePhase> GamePhase() const override {
    return _gamePhase.AsObservable();
  }
  rx::Observable<std::optional<std::vector<Ent::UserActionsEntity>>> ActionLog() const override {
    return _actionLog.AsObservable();
  }
  rx::Observable<Ent::MatchConfig> MatchConfig() const override { return _matchConfig.AsObservable(); }
  rx::Observable<bool> CanDraw() const override { return _canDrawSubject.AsObservable(); }
  rx::Observable<bool> CanSurrender() const override { return _canSurrenderSubject.AsObservable(); }
  rx::Observable<Players::PlayersDamageEntity> PlayerDamageEntity() const override {
    return _playerDamageEntity.AsObservable();
  }
  rx::Observable<Players::PlayersStatusEntity> PlayersStatusEntity() const override {
    return _playersStatusEntity.AsObservable();
  }
  rx::Observable<Ent::UserActionEntity> OpponentLastUserAction() const override {
    return _opponentLastUserAction.AsObservable();
  }
  rx::Observable<Ent::UserActionsEntity> UserActionsEntityForPlayerEffect() const override {
    return _userActionsEntityForPlayerEffect.AsObservable();
  }
  rx::Observable<NumberCard::NumberCardsFieldEntity> NumberCardsFieldEntity() const override {
    return _numberCardsFieldEntity.AsObservable();
  }
  rx::Observable<NumberCard::NumberCardShowDeckEntity> NumberCardShowDeckEntity() const override {
    return _numberCardShowDeckEntity.AsObservable();
  }
  rx::Observable<Ent::UserActionEntity> LastActionEffectEntity() const override {
    return _lastActionEffectEntity.AsObservable();
  }
  rx::Observable<std::string> Character() const override { return _character.AsObservable(); }
  rx::Observable<Spells::Inventory::SpellsListEntity> SpellsListEntity() const override {
    return _spellsListEntity.AsObservable();
  }
  rx::Observable<Ent::UserActionsEntity> UserActionsEntityForSpellCutIn() const override {
    return _userActionsEntityForSpellCutIn.AsObservable();
  }
  rx::Observable<Dialog::GameStartEntity> GameStartEntity() const override { return _gameStartEntity.AsObservable(); }
  rx::Observable<std::vector<Ent::MatchUserEntity>> MatchStartEntity() const override {
    return _matchStartEntity.AsObservable();
  }
  rx::Observable<Dialog::GameSetEntity> GameSetEntity() const override { return _gameSetEntity.AsObservable(); }
  rx::Observable<bool> IsMyTurn() const override { return _isMyTurn.AsObservable(); }
  rx::Observable<Dialog::GameResultDialogEntity> GameResultDialogEntity() const override {
    return _gameResultDialogEntity.AsObservable();
  }
  rx::Observable<Dialog::MatchResultEntity> MatchResultEntity() const override {
    return _matchResultEntity.AsObservable();
  }

  // Phase operations. A phase is paired at once with the newest snapshot, so StartGame()
  // presents whatever snapshot is newest at that moment, except a finished game whose end has
  // already been shown: then it waits for the next game's snapshot. The tutorial overrides all
  // but ProgressGame().
  void StartGame() override;
  void StartTurn() override;
  void ProgressGame() final;
  void ResetGame() override;
  void EndMatch() override;

  // The result for a winner id: Draw when none, Win when it is the local player, Lose otherwise.
  Result GetResult(const std::optional<std::string>& winnerId) const;
  // Names the screen whose reactions run inside a snapshot push, for failure reports.
  void SetScreenName(std::string name) { _screenName = std::move(name); }

 protected:
  MatchManagerBase() = default;

  // Subscribes the manager to its own snapshot and phase streams. Call once, after _myId is set
  // and before the first snapshot is pushed; a second call is logged and ignored.
  void Bind();
  // Hands a snapshot (or nullptr) to the manager; all handling runs inside this call. The
  // snapshot must not change afterwards: a manager that keeps one mutable match pushes a copy.
  // A failure thrown by a reaction of the screen is reported to the main loop as the fault of
  // that screen (see SetScreenName), not passed on as a bad snapshot.
  void PushMatch(MatchSnapshot snapshot);

  std::string _myId;                    // the local player's id; set before Bind()
  rx::Subject<MatchSnapshot> _match;    // every snapshot, as the concrete manager pushes it

 private:
  void HandleFirstMatch(const MatchSnapshot& match);
  void HandlePair(const MatchSnapshot& match, Common::GamePhase phase);
  void RunGameStart(const Ent::MatchEntity& match);
  void RunProgress(const Ent::MatchEntity& match);
  void RunGameEnd(const Ent::MatchEntity& match);
  // Publishes the held action-button flags (ControlActionButtons).
  void ControlActionButtons();
  Players::PlayersStatusEntity MakePlayersStatus(const Ent::MatchEntity& match) const;

  bool _canDraw = false;
  bool _canSurrender = false;
  std::optional<bool> _previousIsMyTurn;  // the turn flag of this game's previous progress step
  std::optional<int32_t> _shownGameEnd;    // GameCount of the last game whose end was published
  bool _bound = false;
  bool _matchStarted = false;  // the once-per-match records have been published
  std::string _screenName = "the match screen";

  rx::Subject<bool> _canStartTurn;
  rx::Subject<Common::GamePhase> _gamePhase;
  rx::Subject<std::optional<std::vector<Ent::UserActionsEntity>>> _actionLog;
  rx::Subject<Ent::MatchConfig> _matchConfig;
  rx::Subject<bool> _canDrawSubject;
  rx::Subject<bool> _canSurrenderSubject;
  rx::Subject<Players::PlayersDamageEntity> _playerDamageEntity;
  rx::Subject<Players::PlayersStatusEntity> _playersStatusEntity;
  rx::Subject<Ent::UserActionEntity> _opponentLastUserAction;
  rx::Subject<Ent::UserActionsEntity> _userActionsEntityForPlayerEffect;
  rx::Subject<NumberCard::NumberCardsFieldEntity> _numberCardsFieldEntity;
  rx::Subject<NumberCard::NumberCardShowDeckEntity> _numberCardShowDeckEntity;
  rx::Subject<Ent::UserActionEntity> _lastActionEffectEntity;
  rx::Subject<std::string> _character;
  rx::Subject<Spells::Inventory::SpellsListEntity> _spellsListEntity;
  rx::Subject<Ent::UserActionsEntity> _userActionsEntityForSpellCutIn;
  rx::Subject<Dialog::GameStartEntity> _gameStartEntity;
  rx::Subject<std::vector<Ent::MatchUserEntity>> _matchStartEntity;
  rx::Subject<Dialog::GameSetEntity> _gameSetEntity;
  rx::Subject<bool> _isMyTurn;
  rx::Subject<Dialog::GameResultDialogEntity> _gameResultDialogEntity;
  rx::Subject<Dialog::MatchResultEntity> _matchResultEntity;

  // The manager's own two subscriptions; declared last so they end before the subjects go.
  rx::CompositeDisposable _compositeDisposable;
};

}  // namespace Orvane::Scripts::Match::Common
