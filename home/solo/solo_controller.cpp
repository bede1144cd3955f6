// Solo page bindings.
#include "home/solo/solo_controller.hpp"

#include <spdlog/spdlog.h>

#include "shell/global/global_variables.hpp"
#include "shell/localization/localization.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Home::Solo {

using Scripts::Common::AlertAction;
using Scripts::Common::ButtonPanel;
using Scripts::Common::Localization;

// Ties the solo page's view to its view model. Start fills the view from the home data, then binds
// each open row's tap to MakeMatch, which shows the busy overlay and requests a match. The outcome
// returns through one of two subscriptions: success publishes the scene change, while failure goes
// to ShowFailure, whose retry action calls MakeMatch again with the same id. The rows have to
// exist before the taps are bound, since the binding loop walks the cells once.
void SoloController::Start() {
  if (auto home = Scripts::Common::GlobalVariables::HomeEntity()) {
    MainView->SetSeason(home->Season);
    MainView->AddDifficulties(home->SoloDifficulties);
  } else {
    spdlog::error("SoloController: no home data to show");
  }
  // Callbacks hold this token beside the raw this pointer and test it first, so one delivered
  // after the component is gone returns without touching it.
  const tween::Liveness alive = TweenLiveness();
  for (const auto& ref : MainView->Cells) {
    // Cells also holds locked rows; they fail the cast and so get no tap handler.
    auto* cell = dynamic_cast<Views::DifficultyEnabledCell*>(ref.Get());
    if (!cell) continue;
    const std::string id = cell->GetEntity().Id;
    cell->BackgroundButton->OnClickAsObservable()
        .ObserveOnMainThread()
        .Subscribe([this, alive, id](const rx::Unit&) {
          if (alive.expired()) return;
          MakeMatch(id);
        })
        .AddTo(_compositeDisposable);
  }
  _viewModel->CanJoinSingleMatch.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([alive](bool made) {
        // The property starts out false, so only true may open the match screen.
        if (alive.expired() || !made) return;
        Scripts::Common::MessageBroker::Default().Publish(MoveMatchSceneMessage{});
      })
      .AddTo(_compositeDisposable);
  _viewModel->SingleMatchFailed.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this, alive](const std::string&) {
        if (alive.expired()) return;
        ShowFailure(_lastDifficultyId);
      })
      .AddTo(_compositeDisposable);
}

void SoloController::OnDestroy() {
  _compositeDisposable.Dispose();
  _viewModel->CompositeDisposable.Dispose();
}

void SoloController::MakeMatch(const std::string& difficultyId) {
  // The failure signal carries only an error text, so the id is remembered here for the retry.
  _lastDifficultyId = difficultyId;
  MainView->MakingSingleMatchPanel->StartRotateWithStatus(Localization::Get("homeMakingSoloMatch"));
  _viewModel->SingleMatchMaking(difficultyId);
}

void SoloController::ShowFailure(const std::string& difficultyId) {
  MainView->MakingSingleMatchPanel->StopRotating();
  Scripts::Common::AlertPanel* alert = AlertPanel.Get();
  if (!alert) return;
  const tween::Liveness alive = TweenLiveness();
  alert->SetMessageAndActions(
      std::nullopt, Localization::Get("homeFailedSoloMatch"),
      AlertAction(
          Localization::Get("homeClose"),
          [this, alive] {
            if (!alive.expired()) AlertPanel->Hide();
          },
          ButtonPanel::ColorTypes::Gray),
      AlertAction(
          RetryButtonTitle,
          [this, alive, difficultyId] {
            if (alive.expired()) return;
            AlertPanel->Hide();
            MakeMatch(difficultyId);
          },
          ButtonPanel::ColorTypes::Red));
  alert->Show();
}

}  // namespace Orvane::Scripts::Home::Solo
