// Bindings of the opening screen and its alerts.
#include "opening/opening_controller.hpp"

#include <spdlog/spdlog.h>

#include "platform/net/deep_links.hpp"
#include "platform/rx/observable.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/stage.hpp"
#include "shell/localization/localization.hpp"
#include "shell/sound/sound_manager.hpp"

namespace Orvane::Scripts::Opening {

namespace {

using Scripts::Common::AlertAction;
using Scripts::Common::ButtonPanel;
using Scripts::Common::SoundManager;

// Without a SoundManager instance the call does nothing, so the tap that triggers it still works
// with no sound.
void PlaySE(Scripts::Common::SEType type) {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySE(type);
}

}  // namespace

// The view model has to exist before Bind(), which dereferences it to reach the streams.
void OpeningController::Start() {
  _viewModel = ViewModel::Create();
  Bind();
  if (auto* alert = AlertPanel.Get()) alert->Hide();
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayBGM(Scripts::Common::BGMType::Opening);
  // The receiver holds nothing of the screen, so it may stay registered for the whole run.
  static const bool registered = [] {
    net::DeepLinks::Instance().AddReceiver(&OpeningController::OnDynamicLink);
    return true;
  }();
  (void)registered;
}

// Two bags end here: the controller's own holds the button and stream subscriptions made in
// Bind(), the view model's holds its sign-in subscriptions. The null check covers a screen
// destroyed before Start() created the view model.
void OpeningController::OnDestroy() {
  _compositeDisposable.Dispose();
  if (_viewModel) _viewModel->CompositeDisposable.Dispose();
}

// The view model publishes on the backend's completion thread, so each of its streams hops to the
// main thread before touching a panel. That hop can land after the screen is gone, which is why
// those callbacks test the liveness token before they use this.
void OpeningController::Bind() {
  ViewModel& vm = *_viewModel;
  const tween::Liveness alive = TweenLiveness();

  Views::OpeningRootPanel& root = *OpeningRootPanel;
  root.StartButton->Button->OnClickAsObservable()
      .Subscribe([this](const rx::Unit&) {
        PlaySE(Scripts::Common::SEType::TouchStart);
        // Hiding the button keeps a second tap from starting a parallel version check. After a
        // failure the sequence is restarted from the alert's Retry button instead.
        OpeningRootPanel->StartButton->GetNode().SetActive(false);
        _viewModel->CheckAppVersion();
      })
      .AddTo(_compositeDisposable);

  // LookupUser() publishes the tutorial flag before the load starts, so a pair with a true second
  // part already carries this user's flag. For example (true, false) is dropped, (true, true)
  // leads to the home scene and (false, true) to the tutorial.
  rx::CombineLatest(vm.DidTutorial.AsObservable(), vm.IsLoadedInitialData.AsObservable())
      .Filter([](const std::pair<bool, bool>& p) { return p.second; })
      .ObserveOnMainThread()
      .Subscribe([this, alive](const std::pair<bool, bool>& p) {
        if (alive.expired()) return;
        LoadingPanel->StopRotating();
        GetStage().LoadScreen(p.first ? HomeSceneName : TutorialSceneName);
      })
      .AddTo(_compositeDisposable);

  // An outdated application stops here: the view model publishes the link instead of going on to
  // Login().
  vm.StoreUrlString.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this, alive](const std::string& url) {
        if (alive.expired()) return;
        LoadingPanel->StopRotating();
        ShowUpdateAlert(url);
      })
      .AddTo(_compositeDisposable);

  vm.LoadingMessage.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this, alive](const std::string& message) {
        if (alive.expired()) return;
        LoadingPanel->StartRotateWithStatus(message);
      })
      .AddTo(_compositeDisposable);

  vm.ErrorMessage.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this, alive](const std::string& message) {
        if (alive.expired()) return;
        LoadingPanel->StopRotating();
        ShowFailureAlert(message);
      })
      .AddTo(_compositeDisposable);
}

// The link is captured by value because the tap comes after this call has returned. The fallback
// is read at the tap, so a change to it while the alert is open still counts.
void OpeningController::ShowUpdateAlert(const std::string& storeUrl) {
  AlertPanel->SetMessageAndActions(
      std::nullopt, Scripts::Common::Localization::Get("openingNewVersionAvailable"),
      AlertAction(
          UpdateButtonTitle, [storeUrl] { OpenUrl(storeUrl.empty() ? FallbackStoreUrl : storeUrl); }, ButtonPanel::ColorTypes::Green), std::nullopt);
  AlertPanel->Show();
}

void OpeningController::ShowFailureAlert(const std::string& message) {
  const tween::Liveness alive = TweenLiveness();
  AlertPanel->SetMessageAndActions(std::nullopt, message,
                                   AlertAction(
                                       RetryButtonTitle,
                                       [this, alive] {
                                         // The tap may come long after the alert was set up, so
                                         // the token is checked again here.
                                         if (alive.expired()) return;
                                         // Retry runs the whole sequence from the version check,
                                         // whichever step failed.
                                         _viewModel->CheckAppVersion();
                                         AlertPanel->Hide();
                                       },
                                       ButtonPanel::ColorTypes::Red),
                                   std::nullopt);
  AlertPanel->Show();
}

void OpeningController::OnDynamicLink(const std::string& link) { spdlog::info("Received dynamic link {}", link); }

// A link that cannot be opened is only logged; the caller gets no result.
void OpeningController::OpenUrl(const std::string& urlString) {
  if (!ui::Device::OpenLink(urlString)) spdlog::warn("opening: could not open the link '{}'", urlString);
}

}  // namespace Orvane::Scripts::Opening
