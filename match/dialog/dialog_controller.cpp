// The match dialogs' controller.
#include "match/dialog/dialog_controller.hpp"

#include <spdlog/spdlog.h>

#include "match/dialog/main_thread.hpp"
#include "match/online/match_manager.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Dialog {

using Scripts::Common::MessageBroker;

// Joins the dialog view model to the panels: what the model publishes becomes animations, and
// button taps become calls on the view model or broker messages. Start creates the view model and
// then calls Bind, which makes the subscriptions; OnDestroy ends them. Dialogs that belong to the
// course of the match go through the shared queue in the order they are published, while the menu
// and the action log are played instantly beside it. The match itself moves on through the
// callbacks of the two start dialogs, which call ResetGame and ProgressGame on the manager.
std::string DialogController::ResultMessage(Common::Result result) {
  switch (result) {
    case Common::Result::Win:
      return "You win!";
    case Common::Result::Lose:
      return "You lose...";
    case Common::Result::Draw:
      return "Draw";
  }
  return "";
}

// Without a MatchManager this stops after the base Start: nothing is bound, the button nodes keep
// their state, and GetViewModel() goes on returning null.
void DialogController::Start() {
  Common::MatchControllerBase::Start();
  if (!MatchManager) return;
  _viewModel = std::make_unique<ViewModel>(*MatchManager);
  // The test is on the type: an IMatchManager that is not a Common::MatchManager counts as the
  // tutorial, so a new kind of manager loses the menu and the log unless it derives from that
  // class.
  _isTutorial = dynamic_cast<Common::MatchManager*>(MatchManager) == nullptr;
  // The menu and the action log belong to online and solo matches; the tutorial has neither.
  if (ActionLogButton) ActionLogButton->GetNode().SetActive(!_isTutorial);
  if (MenuButton) MenuButton->GetNode().SetActive(!_isTutorial);
  Bind();
}

void DialogController::OnDestroy() {
  // The handlers use _viewModel through this, so the subscriptions have to go before the view
  // model does.
  _compositeDisposable.Dispose();
  _viewModel.reset();
}

// Read when a dialog is queued, not when it plays; without a panel node the controller's own
// position stands in.
ui::Vec3 DialogController::ManaPosition() const {
  if (ui::Node* node = ManaPanelTransform.Get()) return node->GetPosition();
  return GetNode().GetPosition();
}

void DialogController::Bind() {
  ::Common::CommandQueue& queue = ::Common::CommandQueue::Instance();
  // A missing panel or button gives a default observable, so the callers can chain Subscribe
  // without a null check of their own.
  auto clicks = [](const ui::Ref<Scripts::Common::ButtonPanel>& button) {
    return button && button->Button ? button->Button->OnClickAsObservable() : rx::Observable<rx::Unit>();
  };

  // MenuButton is wired inside this block because its handler dereferences MenuPanel;
  // ActionLogButton sits in the block of its own panel for the same reason.
  if (MenuPanel) {
    MenuPanel->BackGroundButton->OnClickAsObservable()
        .Subscribe([this, &queue](const rx::Unit&) { queue.PlayInstantly(MenuPanel->HideAnimation()); })
        .AddTo(_compositeDisposable);
    clicks(MenuPanel->CancelButton)
        .Subscribe([this, &queue](const rx::Unit&) { queue.PlayInstantly(MenuPanel->HideAnimation()); })
        .AddTo(_compositeDisposable);
    clicks(MenuPanel->RetireButton).Subscribe([this](const rx::Unit&) { Retire(); }).AddTo(_compositeDisposable);
    clicks(MenuButton)
        .Subscribe([this, &queue](const rx::Unit&) { queue.PlayInstantly(MenuPanel->ShowAnimation()); })
        .AddTo(_compositeDisposable);
  }
  if (ActionLogPanel) {
    clicks(ActionLogButton)
        .Subscribe([this, &queue](const rx::Unit&) { queue.PlayInstantly(ActionLogPanel->ShowAnimation()); })
        .AddTo(_compositeDisposable);
    ActionLogPanel->BackgroundButton->OnClickAsObservable()
        .Subscribe([this, &queue](const rx::Unit&) { queue.PlayInstantly(ActionLogPanel->HideAnimation()); })
        .AddTo(_compositeDisposable);
  }
  if (MatchResultPanel) {
    clicks(MatchResultPanel->BackToHomeButton)
        .Subscribe([this](const rx::Unit&) {
          // One press only: the transition controller completes the move home.
          MatchResultPanel->BackToHomeButton->SetInteractable(false);
          MessageBroker::Default().Publish(GoBackToHomeMessage{_isTutorial});
        })
        .AddTo(_compositeDisposable);
  }

  OnMainThread(_viewModel->ActionLog.AsObservable())
      .Subscribe([this](const ViewModel::ActionLogList& log) {
        // An absent log is passed on too: that is how the rows of the previous game are cleared.
        if (ActionLogPanel) ActionLogPanel->AddActionLog(_viewModel->GameCount(), log, MatchManager->MyId());
      })
      .AddTo(_compositeDisposable);
  OnMainThread(_viewModel->MatchStartPlayersEntity.AsObservable())
      .Subscribe([this, &queue](const PlayersEntity& players) {
        // ResetGame is handed over as the callback of the queued dialog, so the manager waits for
        // the dialog instead of being called as soon as the players are known.
        queue.Enqueue(MatchStartPanel->Show(players), [this] { MatchManager->ResetGame(); });
      })
      .AddTo(_compositeDisposable);
  OnMainThread(_viewModel->MatchResultEntity.AsObservable())
      .Subscribe([this, &queue](const Dialog::MatchResultEntity& entity) {
        // A retired match keeps sending its result with every later snapshot; it is shown once.
        if (_matchResultQueued) return;
        // The flag is not reset in this class, so one controller shows one match result.
        _matchResultQueued = true;
        queue.Enqueue(MessagePanel->ShowMessageAnimation("Match is over", 1));
        queue.Enqueue(MatchResultPanel->Show(entity));
      })
      .AddTo(_compositeDisposable);
  OnMainThread(_viewModel->GameResultDialogEntity.AsObservable())
      .Subscribe([this, &queue](const Dialog::GameResultDialogEntity& entity) {
        queue.Enqueue(GameResultPanel->ShowResult(entity.Result, ResultMessage(entity.Result), entity.GainMana,
                                                  entity.BonusManaText.value_or(""), ManaPosition()));
      })
      .AddTo(_compositeDisposable);
  OnMainThread(_viewModel->GameSetMessage.AsObservable())
      .Subscribe([this, &queue](const std::string& text) { queue.Enqueue(MessagePanel->ShowMessageAnimation(text, 1)); })
      .AddTo(_compositeDisposable);
  OnMainThread(_viewModel->GameStartEntity.AsObservable())
      .Subscribe([this, &queue](const Dialog::GameStartEntity& entity) {
        queue.Enqueue(GameStartPanel->Show(entity, ManaPosition()), [this] { MatchManager->ProgressGame(); });
      })
      .AddTo(_compositeDisposable);
}

void DialogController::Retire() {
  ::Common::CommandQueue::Instance().PlayInstantly(MenuPanel->HideAnimation());
  // The message goes out before the request is started, so its receivers don't wait for an answer
  // and hear of it even when the request is refused.
  MessageBroker::Default().Publish(
      Players::PlayersActionMessage{Entities::UserActionEntity::UserActionNames::Retire});
  _viewModel->RetireMatch();
}

}  // namespace Orvane::Scripts::Match::Dialog
