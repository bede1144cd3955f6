// The match screen's exit: back to the home screen from the match result (reloading the home
// data, and first recording the tutorial as done when the match was the tutorial), and the
// connection alert when the match's calls keep failing. Also starts the battle music.
#pragma once

#include <memory>
#include <string>

#include "match/transition/match_view_model.hpp"
#include "shell/screen/scene_transition.hpp"
#include "shell/widgets/alert_panel.hpp"
#include "shell/widgets/loading_panel.hpp"

namespace Orvane::Scripts::Match {

class TransitionController : public Scripts::Common::ControllerBase {
 public:
  static constexpr const char* HomeSceneName = "HomeScene";
  static constexpr const char* LoadingStatus = "Loading";
  static constexpr const char* ConnectionUnstableText = "The connection is unstable.";
  static constexpr const char* BackToOpeningTitle = "Back to Opening";
  static constexpr const char* RetryTitle = "Retry";

  TransitionController() = default;
  TransitionController(const TransitionController&) = delete;

  ui::Ref<Scripts::Common::LoadingPanel> LoadingPanel;
  ui::Ref<Scripts::Common::AlertPanel> AlertPanel;

  // Each shows the loading panel with "Loading" and calls the view model's operation.
  void CompleteTutorial();
  void GetHomeData();
  // The alert with no title, message and one red "Retry" button that runs action and hides it.
  void ShowAlert(const std::string& message, std::function<void()> action);

  ViewModel* GetViewModel() const { return _viewModel.get(); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Bind();
  void ShowConnectionAlert();

  std::unique_ptr<ViewModel> _viewModel;
  rx::CompositeDisposable _compositeDisposable;
};

}  // namespace Orvane::Scripts::Match
