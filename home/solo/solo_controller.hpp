// The solo page's controller: shows the season and the difficulties of the home data, makes a solo
// match when an open difficulty is tapped and asks for the match screen once it is made. A failed
// match making hides the busy overlay and offers to try again.
#pragma once

#include <memory>
#include <string>

#include "home/solo/solo_view_model.hpp"
#include "home/solo/views/solo_views.hpp"
#include "platform/rx/subscription.hpp"
#include "shell/widgets/alert_panel.hpp"

namespace Orvane::Scripts::Home::Solo {

class SoloController : public ui::Component {
 public:
  static constexpr const char* RetryButtonTitle = "Retry";

  ui::Ref<Views::MainView> MainView;
  // The alert of a failed match making.
  ui::Ref<Scripts::Common::AlertPanel> AlertPanel;

  const std::shared_ptr<ViewModel>& GetViewModel() const { return _viewModel; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void MakeMatch(const std::string& difficultyId);
  void ShowFailure(const std::string& difficultyId);

  std::shared_ptr<ViewModel> _viewModel = ViewModel::Create();
  rx::CompositeDisposable _compositeDisposable;
  std::string _lastDifficultyId;
};

}  // namespace Orvane::Scripts::Home::Solo
