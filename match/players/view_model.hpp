// The players view model: turns the match manager's records into what the players area shows
// (health, mana, levels, avatars, speeches, whose turn it is, which buttons may be used, whether
// the turn timer may run) and sends the player's Draw, Stay and Surrender to the manager, with
// the retries of ViewModelBase.
//
// Every output is fed on the main thread, where the manager publishes. Created with the manager
// and bound at once, before the first snapshot (the manager's streams do not replay).
#pragma once

#include <optional>
#include <string>

#include "match/common/i_match_manager.hpp"
#include "match/online/view_model_base.hpp"
#include "match/players/players_view_entities.hpp"
#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Players {

class ViewModel : public Common::ViewModelBase {
 public:
  explicit ViewModel(Common::IMatchManager& matchManager);
  ~ViewModel() override;

  rx::Subject<Entities::MatchConfig> MatchConfig;
  rx::ReactiveProperty<int> StayBonusMana{0, rx::Notify::EverySet};
  rx::ReactiveProperty<bool> CanCountDown{false, rx::Notify::EverySet};
  rx::ReactiveProperty<std::optional<bool>> IsMyTurn{std::nullopt, rx::Notify::OnChange};
  rx::Subject<PlayerButtonControlViewEntity> ButtonControlEntity;
  rx::ReactiveProperty<int> PlayerLevel{1, rx::Notify::OnChange};
  rx::ReactiveProperty<int> OpponentLevel{1, rx::Notify::OnChange};
  rx::ReactiveProperty<std::optional<Players::PlayersViewEntity>> PlayersViewEntity{std::nullopt,
                                                                                    rx::Notify::EverySet};
  rx::ReactiveProperty<std::optional<Players::PlayersDamageViewEntity>> PlayersDamageViewEntity{
      std::nullopt, rx::Notify::EverySet};
  rx::Subject<Entities::UserActionEntity> LastPlayerAction;
  rx::Subject<Entities::UserActionEntity> LastOpponentAction;
  rx::Subject<Entities::UserActionEntity> OpponentLastAction;
  rx::ReactiveProperty<std::string> OpponentBehaviourMessage{std::string(), rx::Notify::EverySet};
  rx::Subject<PlayerAvatarsEntity> PlayerAvatars;
  rx::Subject<Dialog::MatchResultEntity> MatchResultEntity;
  // A Draw, Stay or Surrender the game's rules refused (not retried). The buttons have been set
  // again from the last permissions by then.
  rx::Subject<Common::ActionRefusal> ActionRefused;

  // The player's actions: the retry count back to 0, then the manager's call, retried by the
  // base on connection failures.
  void Draw();
  void Stay();
  void Surrender();
  // A new game: the turn becomes empty, so the next turn always shows its banner.
  void ResetGame();

  // The last button permissions published (all off before the first).
  const PlayerButtonControlViewEntity& LastButtonControl() const { return _lastButtonControl; }

  rx::CompositeDisposable CompositeDisposable;

 private:
  void Bind();
  void PublishButtons(const PlayerButtonControlViewEntity& entity);
  void Refused(const Common::ActionRefusal& refusal);

  Common::IMatchManager* _matchManager;
  PlayerButtonControlViewEntity _lastButtonControl;
};

}  // namespace Orvane::Scripts::Match::Players
