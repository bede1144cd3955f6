// The match screen's exit.
#include "match/transition/transition_controller.hpp"

#include "match/common/match_manager_object.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "shell/sound/sound_manager.hpp"

namespace Orvane::Scripts::Match {

using Scripts::Common::AlertAction;
using Scripts::Common::ButtonPanel;
using Scripts::Common::MessageBroker;

// Takes the player out of the match, in response to messages and to the view model's results.
// Start creates the view model before Bind, which subscribes to its subjects. A request to go home
// starts the loading indicator and a backend call; the result either changes the scene or opens an
// alert with a retry. A lost connection takes a shorter way, straight to the scene change.
void TransitionController::Start() {
  ControllerBase::Start();
  _viewModel = std::make_unique<ViewModel>();
  Bind();
  // Has to come before the check for a match, or it would hide the connection alert that the check
  // may open.
  if (AlertPanel) AlertPanel->Hide();
  // A screen without a match to show offers the way home at once rather than a dead end.
  if (!Common::MatchManagerObject::Find()) ShowConnectionAlert();
  if (auto* sound = Scripts::Common::SoundManager::Instance()) sound->PlayBGM(Scripts::Common::BGMType::Battle);
}

void TransitionController::OnDestroy() {
  // The subscriptions end before the view model is released, since their handlers call into it.
  _compositeDisposable.Dispose();
  _viewModel.reset();
  ControllerBase::OnDestroy();
}

void TransitionController::Bind() {
  // Messages may be published off the main thread; everything here touches the screen.
  auto onMain = [](auto source) { return source.ObserveOnMainThread(); };
  onMain(MessageBroker::Default().Receive<ConnectionUnstableMessage>())
      .Subscribe([this](const ConnectionUnstableMessage&) { ShowConnectionAlert(); })
      .AddTo(_compositeDisposable);
  onMain(MessageBroker::Default().Receive<GoBackToHomeMessage>())
      .Subscribe([this](const GoBackToHomeMessage& message) {
        if (message.IsTutorial)
          CompleteTutorial();
        else
          GetHomeData();
      })
      .AddTo(_compositeDisposable);
  onMain(_viewModel->CanGoBackHome.AsObservable())
      .Subscribe([this](const bool& can) {
        if (!can) return;
        if (LoadingPanel) LoadingPanel->StopRotating();
        if (transition) transition->SceneName = HomeSceneName;
        Transition();
      })
      .AddTo(_compositeDisposable);
  onMain(_viewModel->TutorialErrorMessage.AsObservable())
      .Subscribe([this](const std::string& message) {
        if (LoadingPanel) LoadingPanel->StopRotating();
        // The retry repeats only the step that failed. A failure to load the home data has its own
        // handler below, so the tutorial completion is not sent again for it.
        ShowAlert(message, [this] { CompleteTutorial(); });
      })
      .AddTo(_compositeDisposable);
  onMain(_viewModel->HomeDataErrorMessage.AsObservable())
      .Subscribe([this](const std::string& message) {
        if (LoadingPanel) LoadingPanel->StopRotating();
        ShowAlert(message, [this] { GetHomeData(); });
      })
      .AddTo(_compositeDisposable);
}

void TransitionController::CompleteTutorial() {
  // The indicator turns until one of the view model handlers in Bind stops it. On success the view
  // model loads the home data itself, so it keeps turning through both calls.
  if (LoadingPanel) LoadingPanel->StartRotateWithStatus(LoadingStatus);
  _viewModel->CompleteTutorial();
}

void TransitionController::GetHomeData() {
  if (LoadingPanel) LoadingPanel->StartRotateWithStatus(LoadingStatus);
  _viewModel->GetHomeData();
}

// Without an alert panel the message is dropped. The action is captured by value because the
// button is pressed long after this call has returned; with an empty action the button only closes
// the alert.
void TransitionController::ShowAlert(const std::string& message, std::function<void()> action) {
  if (!AlertPanel) return;
  AlertPanel->SetMessageAndActions(std::nullopt, message,
                                   AlertAction(RetryTitle,
                                               [this, action] {
                                                 if (action) action();
                                                 if (AlertPanel) AlertPanel->Hide();
                                               },
                                               ButtonPanel::ColorTypes::Red),
                                   std::nullopt);
  AlertPanel->Show();
}

// Shares the panel with ShowAlert, so whichever is called later decides the text and the button.
void TransitionController::ShowConnectionAlert() {
  if (!AlertPanel) return;
  // The button leads out of the match; the alert stays until the screen change removes it.
  AlertPanel->SetMessageAndActions(std::nullopt, std::string(ConnectionUnstableText),
                                   AlertAction(BackToOpeningTitle,
                                               [this] {
                                                 // No backend call is made on this way out, so it
                                                 // does not depend on the connection. The home data
                                                 // is not reloaded here.
                                                 if (transition) transition->SceneName = HomeSceneName;
                                                 Transition();
                                               },
                                               ButtonPanel::ColorTypes::Red),
                                   std::nullopt);
  AlertPanel->Show();
}

}  // namespace Orvane::Scripts::Match
