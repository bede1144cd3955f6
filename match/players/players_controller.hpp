// The players area's controller: when it starts it creates the players view model on the match
// manager and binds it to the panels (avatars, health, mana, levels, speeches, action buttons,
// the turn banner, the time limit and the opponent's level-up banner). It runs one turn timer
// per player (none in the tutorial) and makes the player stay when the player's time runs out.
//
// Animations go through the command queue: queued ones play one after another, the others at
// once beside the queue. Every sequence the controller queues or plays is linked to it, so
// nothing of it runs once the controller is gone.
#pragma once

#include <memory>

#include "match/common/i_match_manager.hpp"
#include "match/common/match_manager_object.hpp"
#include "match/players/view_model.hpp"
#include "match/players/views/opponent_level_up_panel.hpp"
#include "match/players/views/players_panel.hpp"
#include "match/players/views/time_limit_panel.hpp"
#include "match/players/views/turn_change_panel.hpp"
#include "platform/rx/rx.hpp"
#include "platform/ui/node.hpp"
#include "shell/common/count_down_timer.hpp"

namespace Orvane::Scripts::Match::Players {

// A match controller: when it starts it finds the screen's match manager (the screen object
// "MatchManager").
class PlayersController : public Common::MatchControllerBase {
 public:
  // Panels set on the screen.
  ui::Ref<Views::PlayersPanel> PlayersPanel;
  ui::Ref<Views::TurnChangePanel> TurnChangePanel;
  ui::Ref<Views::TimeLimitPanel> TimeLimitPanel;
  ui::Ref<Views::OpponentLevelUpPanel> LevelUpPanel;  // the opponent's level-up banner

  // The stay action: buttons disabled, the stay speech with the stay-bonus badge, the player's
  // timer stopped, the stay call (also run when the player's time runs out).
  void TapStayButton();
  // The avatar effect of a cast spell (BetUp on both avatars, ReCast on the caster's), queued; any
  // other action or spell queues an empty sequence.
  void SpellEffect(const Entities::UserActionEntity& lastAction, bool isMine, Views::PlayerPanel* playerPanel,
                   Views::OpponentPanel* opponentPanel);

  // Inspection (tests): null before Start and in the tutorial.
  ViewModel* GetViewModel() const { return _viewModel.get(); }
  Scripts::Common::CountDownTimer* PlayerTimer() const { return _playerTimer.get(); }
  Scripts::Common::CountDownTimer* OpponentTimer() const { return _opponentTimer.get(); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Bind();
  void CreateTimers(int timeLimit);
  void StopTimers();
  Views::PlayerPanel* Player() const;
  // Queues s (or plays it at once) linked to this controller.
  void Enqueue(tween::Sequence s, std::function<void()> onComplete = {});
  void PlayInstantly(tween::Sequence s, std::function<void()> onComplete = {});

  std::unique_ptr<ViewModel> _viewModel;
  rx::CompositeDisposable _compositeDisposable;
  rx::CompositeDisposable _timerSubscriptions;
  std::shared_ptr<Scripts::Common::CountDownTimer> _playerTimer;
  std::shared_ptr<Scripts::Common::CountDownTimer> _opponentTimer;
};

}  // namespace Orvane::Scripts::Match::Players
