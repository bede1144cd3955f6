// The opening screen's controller: creates the opening view model when the screen starts, binds
// the start button and the view model's streams to the panels, and moves to "HomeScene" or
// "TutorialScene" once the initial data is loaded.
#pragma once

#include <memory>
#include <string>

#include "opening/opening_view_model.hpp"
#include "opening/views/opening_root_panel.hpp"
#include "platform/rx/subscription.hpp"
#include "shell/widgets/alert_panel.hpp"
#include "shell/widgets/loading_panel.hpp"

namespace Orvane::Scripts::Opening {

class OpeningController : public ui::Component {
 public:
  static constexpr const char* HomeSceneName = "HomeScene";
  static constexpr const char* TutorialSceneName = "TutorialScene";
  static constexpr const char* UpdateButtonTitle = "Update!";
  static constexpr const char* RetryButtonTitle = "Retry";

  ui::Ref<Views::OpeningRootPanel> OpeningRootPanel;
  ui::Ref<Scripts::Common::LoadingPanel> LoadingPanel;
  ui::Ref<Scripts::Common::AlertPanel> AlertPanel;

  // The store page opened by "Update!" when the remote configuration names none (a setting of
  // the program; empty: none).
  static inline std::string FallbackStoreUrl;

  // Binds the start button and the view model's streams to the panels.
  void Bind();
  // Logs a received deep link; a deep link has no other effect.
  static void OnDynamicLink(const std::string& link);
  // Opens an outside link with the platform (available to a button of the layout).
  static void OpenUrl(const std::string& urlString);

  const std::shared_ptr<ViewModel>& GetViewModel() const { return _viewModel; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowUpdateAlert(const std::string& storeUrl);
  void ShowFailureAlert(const std::string& message);

  std::shared_ptr<ViewModel> _viewModel;
  rx::CompositeDisposable _compositeDisposable;
};

}  // namespace Orvane::Scripts::Opening
