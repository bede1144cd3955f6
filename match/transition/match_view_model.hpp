// The match screen's way out: the tutorial completion and the home data reload before going home.
#pragma once

#include <string>

#include "backend/models/home_model.hpp"
#include "backend/models/user_model.hpp"
#include "match/online/view_model_base.hpp"

namespace Orvane::Scripts::Match {

class ViewModel : public Common::ViewModelBase {
 public:
  // The text of a failed tutorial completion or home data reload.
  static constexpr const char* FailedToLoadText = "Failed to load.";

  ViewModel() = default;
  ~ViewModel() override;

  // true once the home data is stored: the screen may leave.
  rx::Subject<bool> CanGoBackHome;
  rx::Subject<std::string> TutorialErrorMessage;
  rx::Subject<std::string> HomeDataErrorMessage;
  rx::CompositeDisposable CompositeDisposable;

  // "v1_userCompleteTutorial", then GetHomeData(); a failure emits on TutorialErrorMessage.
  void CompleteTutorial();
  // "v1_homeAll"; the result becomes GlobalVariables' home data and CanGoBackHome emits true; a
  // failure emits on HomeDataErrorMessage.
  void GetHomeData();

 private:
  Home::Model _homeModel;
  User::UserModel _userModel;
  std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace Orvane::Scripts::Match
