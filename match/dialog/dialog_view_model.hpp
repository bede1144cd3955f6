// The match dialogs' view model: what frames each game and the match (start, game set, result,
// match result), the action log, the retire and suspend calls with their shared retries, and the
// liveness bookkeeping between the two players through the connection checker.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/common/i_match_manager.hpp"
#include "match/connection/connection_checker.hpp"
#include "match/dialog/players_entity.hpp"
#include "match/online/view_model_base.hpp"

namespace Orvane::Scripts::Match::Dialog {

class ViewModel : public Common::ViewModelBase {
 public:
  using ActionLogList = std::optional<std::vector<Entities::UserActionsEntity>>;

  // Keeps the manager, creates the connection checker for GlobalVariables::MatchInfo and the
  // manager's MyId, then binds. The manager must outlive the view model.
  explicit ViewModel(Common::IMatchManager& matchManager);
  // The same with a checker of the caller's (tests; null: none).
  ViewModel(Common::IMatchManager& matchManager, std::unique_ptr<Common::ConnectionChecker> connectionChecker);
  ~ViewModel() override;

  rx::Subject<ActionLogList> ActionLog;
  rx::Subject<PlayersEntity> MatchStartPlayersEntity;
  rx::Subject<Dialog::GameStartEntity> GameStartEntity;
  rx::Subject<std::string> GameSetMessage;
  rx::Subject<Dialog::GameResultDialogEntity> GameResultDialogEntity;
  rx::Subject<Dialog::MatchResultEntity> MatchResultEntity;
  rx::CompositeDisposable CompositeDisposable;

  int GameCount() const { return _gameCount; }

  // The player leaves the match: RetryCount to 0, then RetireMatchInternal().
  void RetireMatch();
  // The opponent is given up: RetryCount to 0, then SuspendMatchInternal().
  void SuspendMatch();
  void RetireMatchInternal();
  void SuspendMatchInternal();
  // A new game: an absent action log.
  void ResetGame();
  // The match is decided: the checker goes first, then the result is published.
  void MatchSet(const Dialog::MatchResultEntity& matchResultEntity);

  // The text shown when a game is over.
  static std::string GameSetText(const GameSetEntity& entity, const std::string& myId);
  // The connection checker (disposed once the match result has arrived; null when none).
  Common::ConnectionChecker* ConnectionChecker() const { return _connectionChecker.get(); }

 private:
  void Bind();
  void DisposeChecker();

  Common::IMatchManager& _matchManager;
  std::unique_ptr<Common::ConnectionChecker> _connectionChecker;
  int _gameCount = 0;
};

}  // namespace Orvane::Scripts::Match::Dialog
