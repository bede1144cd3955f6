// The online lobby's controller: binds the lobby's panels to the online view model, runs the
// join time-out on the main loop's clock, shows the failure alerts and the community alert, and
// moves to the match screen once both players have joined.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "home/online/online_view_model.hpp"
#include "home/online/views/online_views.hpp"
#include "platform/rx/subscription.hpp"
#include "shell/common/count_down_timer.hpp"
#include "shell/widgets/alert_panel.hpp"
#include "shell/widgets/loading_panel.hpp"

namespace Orvane::Scripts::Home::Online {

class OnlineMatchController : public ui::Component {
 public:
  static constexpr const char* MatchSceneName = "MatchScene";
  static constexpr const char* TutorialSceneName = "TutorialScene";
  static constexpr const char* CommunityTitle = "Join the Community!";
  static constexpr const char* CommunityMessage =
      "We are managing Discord <sprite=0> community that allows you to get the newest information of Orvane that "
      "is under development. And your feedbacks are really helpful for this game. Join the community to improve "
      "our great game with us!";
  // The community invite link (a setting; the game may replace it before the lobby opens).
  static inline std::string CommunityInviteUrl = "https://discord.gg/orvane";
  // The first lobby of the process asks the backend whether an online match of the player still
  // runs (the client was closed or killed during it) and offers to go back to it. Cleared once
  // asked; set it again to ask again.
  static inline bool OfferRunningMatchOnStart = true;

  ui::Ref<Views::OnlineMatchPanel> OnlineMatchPanel;
  ui::Ref<Scripts::Common::LoadingPanel> LoadingPanel;
  ui::Ref<Scripts::Common::AlertPanel> AlertPanel;
  // How the view model opens database nodes (the backend's databases when empty); set before start.
  Match::Common::DatabaseNodeOpener DatabaseOpener;

  const std::shared_ptr<ViewModel>& GetViewModel() const { return _viewModel; }
  const Scripts::Common::CountDownTimer* AfterJoinTimer() const { return _afterJoinTimer.get(); }
  bool CancelDueToTimeUpJoining() const { return _cancelDueToTimeUpJoining; }

  void StartMakingMatch(const std::string& character);
  void RetryMakingMatch();
  void JoinMatch();
  void CancelMatch();
  void EndEditing();
  void CancelEditing();
  void TapAvatarImage(Scripts::Common::AvatarImage& avatarImage);
  void UpdateAvatarImage();
  Scripts::Common::AlertAction CancelAction(std::function<void()> action);

  // The name's error text, or nothing when it may be saved: empty, more than 21 characters,
  // anything but ASCII letters, digits, white space and commas (the last failing rule wins).
  static std::optional<std::string> ValidateName(const std::string& name);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Bind();
  void BindCharacterSelectorPanel();
  void BindCharacterDetailPanel();
  void BindSettingsPanel();
  void ShowFailure(const LobbyFailure& failure, std::function<void()> cancel, std::function<void()> retry);
  void ShowCommunity();
  void CheckRunningMatch();
  void OfferRunningMatch(const User::RunningMatchEntity& running);
  void LoadScene(const char* name);

  std::shared_ptr<ViewModel> _viewModel;
  std::unique_ptr<Scripts::Common::CountDownTimer> _afterJoinTimer;
  int _afterJoinTimeLeft = 11;
  rx::CompositeDisposable _compositeDisposable;
  bool _cancelDueToTimeUpJoining = false;
  int _editCount = 0;  // EndEditing calls so far
  ui::Ref<Scripts::Common::AvatarImage> _selectedAvatarImage;
};

}  // namespace Orvane::Scripts::Home::Online
