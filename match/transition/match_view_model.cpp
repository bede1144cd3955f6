// The match screen's way out.
#include "match/transition/match_view_model.hpp"

#include <spdlog/spdlog.h>

#include <memory>

#include "shell/global/global_variables.hpp"

namespace Orvane::Scripts::Match {

// Makes the backend calls that come before leaving the match and reports their outcome through
// subjects. A successful CompleteTutorial goes straight on to GetHomeData, so both routes end in
// CanGoBackHome or in an error message.
ViewModel::~ViewModel() { CompositeDisposable.Dispose(); }

// Answers come on the backend's completion thread; every emission is moved to the main thread,
// and nothing is emitted once the view model is gone.
void ViewModel::CompleteTutorial() {
  // Held weakly so that a pending answer does not keep the token alive. It is checked inside the
  // posted task, because the view model may be destroyed between posting and running.
  std::weak_ptr<int> alive = _lifetime;
  _userModel.CompleteTutorial()
      .Subscribe(
          [this, alive](const User::UserEntity&) {
            rx::MainLoop::Current().Post([this, alive] {
              if (!alive.expired()) GetHomeData();
            });
          },
          [this, alive](std::exception_ptr error) {
            spdlog::error("v1_userCompleteTutorial failed: {}", ErrorText(error));
            rx::MainLoop::Current().Post([this, alive] {
              if (!alive.expired()) TutorialErrorMessage.OnNext(FailedToLoadText);
            });
          })
      .AddTo(CompositeDisposable);
}

void ViewModel::GetHomeData() {
  std::weak_ptr<int> alive = _lifetime;
  _homeModel.GetHome()
      .Subscribe(
          [this, alive](const Home::Entities::HomeEntity& home) {
            // The answer arrives by reference, so it is copied into shared ownership for the task
            // that runs later.
            auto stored = std::make_shared<const Home::Entities::HomeEntity>(home);
            rx::MainLoop::Current().Post([this, alive, stored] {
              if (alive.expired()) return;
              // Stored before the emission, because a receiver of CanGoBackHome may leave for the
              // home screen at once.
              Scripts::Common::GlobalVariables::SetHomeEntity(stored);
              CanGoBackHome.OnNext(true);
            });
          },
          [this, alive](std::exception_ptr error) {
            spdlog::error("v1_homeAll failed: {}", ErrorText(error));
            rx::MainLoop::Current().Post([this, alive] {
              if (!alive.expired()) HomeDataErrorMessage.OnNext(FailedToLoadText);
            });
          })
      .AddTo(CompositeDisposable);
}

}  // namespace Orvane::Scripts::Match
