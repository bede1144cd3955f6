// Lobby bindings, match making as the player sees it, name and avatar editing.
#include "home/online/online_match_controller.hpp"

#include <spdlog/spdlog.h>

#include "platform/net/errors.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/stage.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/localization/localization.hpp"
#include "shell/sound/sound_manager.hpp"

namespace Orvane::Scripts::Home::Online {

using Scripts::Common::AlertAction;
using Scripts::Common::ButtonPanel;
using Scripts::Common::Localization;

namespace {

// Drives the online lobby: taps and text input call the view model, and the view model's
// observables come back on the main thread to update the panels. A chosen character starts match
// making, a found match is joined under a countdown, and the match screen loads once the view
// model reports it ready. Failures go through one alert that offers Cancel and, where useful,
// Retry. Start creates the view model before the Bind methods use it, and OnDestroy drops the
// subscriptions before the timer. Callbacks check a liveness token, as they can arrive after the
// controller has gone.
std::size_t CodePoints(const std::string& text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
  // once: "aé" is three bytes but gives 2.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool AllowedInName(unsigned char c) {
  // Tests single bytes: the bytes of a multi-byte UTF-8 character are all 0x80 or above and match
  // none of these ranges.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ',' || c == ' ' ||
         c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// Later rules overwrite the message of earlier ones. 21 letters pass and 22 get the length
// message, but 22 characters with a '-' among them get the alphanumeric one. An empty name keeps
// the required message, as the loop has nothing to look at.
std::optional<std::string> OnlineMatchController::ValidateName(const std::string& name) {
  std::optional<std::string> message;
  if (name.empty()) message = Localization::Get("homeRequiredName");
  if (CodePoints(name) > 21) message = Localization::Get("homeUpTo20Chars");
  for (unsigned char c : name) {
    if (!AllowedInName(c)) {
      message = Localization::Get("homeAlphanumericOnly");
      break;
    }
  }
  return message;
}

// The view model has to exist before Bind, which dereferences it, and the avatar selector is
// initialized before Bind walks its images.
void OnlineMatchController::Start() {
  _viewModel = ViewModel::Create(DatabaseOpener);
  OnlineMatchPanel->AvatarSelector->Initialize();
  Bind();
  BindCharacterSelectorPanel();
  BindCharacterDetailPanel();
  BindSettingsPanel();
  Scripts::Common::LogoPanel* logo = OnlineMatchPanel->LogoPanelBefore.Get();
  // The logo's move onto its place, in its parent's space: the page may scroll while it runs (a
  // move to a world position fixed when it starts would leave the logo behind).
  ui::Node& target = *OnlineMatchPanel->LogoPanelAfter;
  ui::Node& logoNode = logo->GetNode();
  const float ownWidth = logoNode.GetRect().w;
  // Scales the logo to the width of its target: 300 over an own width of 200 gives 1.5. A logo
  // without a width keeps scale 1 instead of dividing by zero.
  const float scale = ownWidth > 0 ? target.GetRect().w / ownWidth : 1.0f;
  tween::Sequence move;
  move.Append(tween::DOLocalMove(logoNode, target.GetLocalPosition(), 0.5));
  // Joined to the move, so both run over the same half second and the card starts to rotate only
  // after them.
  move.Join(tween::DOScale(logoNode, scale, 0.5));
  move.AppendCallback([logo] { logo->StartRotatingCard(); });
  // The callback holds a raw pointer to the logo, so the sequence is tied to the logo's life.
  move.SetLink(*logo);
  ::Common::CommandQueue::Instance().Enqueue(move);
  // Comes before the running match is looked up, so it cannot close the offer that the lookup may
  // show.
  AlertPanel->Hide();
  if (OfferRunningMatchOnStart) {
    // Cleared before the lookup is sent: the flag is shared by the whole process, and a lookup
    // that fails is not repeated by the next lobby.
    OfferRunningMatchOnStart = false;
    CheckRunningMatch();
  }
  if (auto* sound = Scripts::Common::SoundManager::Instance()) sound->PlayBGM(Scripts::Common::BGMType::Opening);
}

// Subscriptions go first, since their callbacks use the view model and the timer. The view model
// is stopped explicitly because GetViewModel hands out shared ownership, so releasing it here need
// not destroy it. It is null if Start never ran.
void OnlineMatchController::OnDestroy() {
  _compositeDisposable.Dispose();
  if (_viewModel) {
    _viewModel->CompositeDisposable.Dispose();
    _viewModel->StopListeningEverything();
  }
  _afterJoinTimer.reset();
}

// Wires the lobby, player and waiting panels to the view model. The timer is created first because
// its countdown is among the things subscribed to. All subscriptions go into _compositeDisposable,
// which OnDestroy disposes.
void OnlineMatchController::Bind() {
  _afterJoinTimer = std::make_unique<Scripts::Common::CountDownTimer>(_afterJoinTimeLeft);
  Views::OnlineMatchPanel& lobby = *OnlineMatchPanel;
  Views::MatchPlayerPanel& player = *lobby.MatchPlayerPanel;
  Views::MatchWaitingPanel& waiting = *lobby.MatchWaitingPanel;
  const tween::Liveness alive = TweenLiveness();
  // Runs fn on the main thread while this controller lives.
  auto guard = [alive](auto fn) {
    // The token is captured by value and tested before fn, which usually holds a bare this.
    return [alive, fn](const auto& value) {
      if (!alive.expired()) fn(value);
    };
  };
  auto clicks = [&](ui::Button& button, std::function<void()> fn) {
    button.OnClickAsObservable().Subscribe(guard([fn](const rx::Unit&) { fn(); })).AddTo(_compositeDisposable);
  };

  _afterJoinTimer->RemainingCountDown.AsObservable()
      .Subscribe(guard([this](int left) {
        // Only the end of the countdown matters here. The timer is stopped and reset so that the
        // next join starts afresh, and the flag is set before the cancel so that its answer leads
        // to the retry view. CancelMatch is not used, as it would switch the waiting panel to its
        // canceling state.
        if (left != 0) return;
        _afterJoinTimer->StopCountingDown();
        _afterJoinTimer->Reset();
        _cancelDueToTimeUpJoining = true;
        _viewModel->CancelMatchMaking();
      }))
      .AddTo(_compositeDisposable);

  clicks(*lobby.AvatarSelector->BackgroundButton, [this] { OnlineMatchPanel->AvatarSelector->GetNode().SetActive(false); });
  for (const auto& ref : lobby.AvatarSelector->AvatarImages) {
    Scripts::Common::AvatarImage* image = ref.Get();
    if (!image) continue;
    // Held as a Ref and looked up again on each tap, so an image destroyed in the meantime is
    // ignored.
    ui::Ref<Scripts::Common::AvatarImage> target(image);
    clicks(*image->GetNode().GetComponent<ui::Button>(), [this, target] {
      if (auto* a = target.Get()) TapAvatarImage(*a);
    });
  }
  if (auto* avatarButton = player.AvatarImage->GetNode().GetComponent<ui::Button>()) {
    clicks(*avatarButton, [this] { OnlineMatchPanel->AvatarSelector->GetNode().SetActive(true); });
  }
  player.InputField->OnValueChangedAsObservable()
      .Subscribe(guard([this](const std::string& text) {
        // A valid text yields nothing, which clears an earlier error.
        OnlineMatchPanel->MatchPlayerPanel->SetEditErrorMessage(ValidateName(text));
      }))
      .AddTo(_compositeDisposable);
  player.InputField->OnKeyboardStatusAsObservable()
      .Subscribe(guard([this](ui::KeyboardStatus status) {
        if (status == ui::KeyboardStatus::Done) {
          EndEditing();
        } else if (status == ui::KeyboardStatus::Canceled) {
          CancelEditing();
        } else if (status == ui::KeyboardStatus::LostFocus) {
          // A tap on the done button takes the focus first: cancel only when that tap (handled
          // in this frame) did not end the editing.
          const int edit = _editCount;
          const tween::Liveness alive = TweenLiveness();
          rx::MainLoop::Current().Post([this, alive, edit] {
            if (!alive.expired() && edit == _editCount) CancelEditing();
          });
        }
      }))
      .AddTo(_compositeDisposable);
  clicks(*player.EditNameButton, [this] {
    auto& p = *OnlineMatchPanel->MatchPlayerPanel;
    p.ShowEditing(true);
    // Checks the text already in the field, as no value change has been reported yet when editing
    // opens.
    p.SetEditErrorMessage(ValidateName(p.InputField->GetText()));
    p.InputField->Focus();
  });
  clicks(*player.DoneEditingButton, [this] { EndEditing(); });
  clicks(*player.StartButtonPanel->Button, [this] {
    ::Common::CommandQueue::Instance().PlayInstantly(OnlineMatchPanel->CharacterSelectorPanel->ShowAnimation());
  });
  clicks(*waiting.CancelButton->Button, [this] {
    // Marks this cancel as the player's own, so that its completion hides the waiting panel
    // instead of offering a retry after an earlier time-out.
    _cancelDueToTimeUpJoining = false;
    CancelMatch();
  });
  clicks(*waiting.RetryButton->Button, [this] { RetryMakingMatch(); });
  clicks(*lobby.SettingsButton->Button, [this] { OnlineMatchPanel->SettingsPanel->GetNode().SetActive(true); });
  clicks(*player.RankingButton->Button, [this] { OnlineMatchPanel->RankingPanel->GetNode().SetActive(true); });
  clicks(*lobby.RankingPanel->CloseButton->Button, [this] { OnlineMatchPanel->RankingPanel->GetNode().SetActive(false); });
  clicks(*lobby.SupportButton->Button, [this] { ShowCommunity(); });

  ViewModel& vm = *_viewModel;
  // Also the success path of EndEditing: the saved name ends the loading display and closes the
  // editor.
  vm.UserName.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](const std::string& name) {
        LoadingPanel->StopRotating();
        auto& p = *OnlineMatchPanel->MatchPlayerPanel;
        p.ShowEditing(false);
        p.DisplayedNameText->SetText(name);
        // Set without notifying, so that the stored name is not run through the value-changed
        // handler as if it had been typed.
        p.InputField->SetTextWithoutNotify(name);
        p.SetEditErrorMessage(std::nullopt);
      }))
      .AddTo(_compositeDisposable);
  // Likewise ends a successful avatar save, closing the selector that the tap came from.
  vm.AvatarImageName.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](const std::string& name) {
        LoadingPanel->StopRotating();
        OnlineMatchPanel->MatchPlayerPanel->SetAvatarImage(name);
        OnlineMatchPanel->AvatarSelector->GetNode().SetActive(false);
      }))
      .AddTo(_compositeDisposable);
  vm.Rating.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](int32_t rating) { OnlineMatchPanel->MatchPlayerPanel->RatingText->SetText(std::to_string(rating)); }))
      .AddTo(_compositeDisposable);
  vm.CanJoinMatch.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](bool can) {
        // The view model sets this to false when a search starts or is cancelled, and only true,
        // meaning a match path has arrived, leads to a join.
        if (can) JoinMatch();
      }))
      .AddTo(_compositeDisposable);
  vm.CanMoveMatch.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](bool can) {
        if (!can) return;
        // The countdown has to stop before the screen changes, or it could reach zero and cancel
        // the match that is about to be played.
        _afterJoinTimer->StopCountingDown();
        _afterJoinTimer->Reset();
        LoadScene(MatchSceneName);
      }))
      .AddTo(_compositeDisposable);
  vm.SucceedCancelingMatch.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](bool) {
        // The value carries no information, as the view model sends true even when the cancel call
        // failed. What follows depends on who asked for the cancel: the countdown or the player.
        if (_cancelDueToTimeUpJoining) {
          OnlineMatchPanel->MatchWaitingPanel->ShowRetry();
        } else {
          OnlineMatchPanel->MatchWaitingPanel->GetNode().SetActive(false);
        }
      }))
      .AddTo(_compositeDisposable);
  vm.Ranking.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](const std::vector<User::RankingUserEntity>& list) { OnlineMatchPanel->RankingPanel->AddRanking(list); }))
      .AddTo(_compositeDisposable);

  auto hideWaiting = [this] { OnlineMatchPanel->MatchWaitingPanel->GetNode().SetActive(false); };
  vm.MatchMakeErrorMessage.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this, hideWaiting](const LobbyFailure& failure) {
        // Hiding comes after CancelMatch, because CancelMatch itself puts the waiting panel into
        // its canceling state. Retry searches again from the start with the same character.
        ShowFailure(failure, [this, hideWaiting] { CancelMatch(); hideWaiting(); }, [this] { RetryMakingMatch(); });
      }))
      .AddTo(_compositeDisposable);
  vm.MatchJoinErrorMessage.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this, hideWaiting](const LobbyFailure& failure) {
        // Retry here joins the match already found, with a new countdown, and does not search for
        // another.
        ShowFailure(failure, [this, hideWaiting] { CancelMatch(); hideWaiting(); }, [this] { JoinMatch(); });
      }))
      .AddTo(_compositeDisposable);
  vm.UserNameUpdateErrorMessage.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](const LobbyFailure& failure) {
        // Retry reads the input field again, so it saves the text as it stands at that moment.
        ShowFailure(failure, [this] { CancelEditing(); }, [this] { EndEditing(); });
      }))
      .AddTo(_compositeDisposable);
  vm.AvatarUpdateErrorMessage.AsObservable()
      .ObserveOnMainThread()
      .Subscribe(guard([this](const LobbyFailure& failure) {
        ShowFailure(failure, [this] { CancelEditing(); }, [this] { UpdateAvatarImage(); });
      }))
      .AddTo(_compositeDisposable);
}

// Binds every character panel to a tap that starts match making and a detail button. The panels
// are built from master data only when there are none yet, so existing ones are kept and not
// doubled.
void OnlineMatchController::BindCharacterSelectorPanel() {
  Views::CharacterSelectorPanel& selector = *OnlineMatchPanel->CharacterSelectorPanel;
  if (selector.CharacterPanels.empty()) selector.InitializeFromMasterData();
  const tween::Liveness alive = TweenLiveness();
  for (const auto& ref : selector.CharacterPanels) {
    // A Ref copy goes into the callbacks, which test it again because the panel may be gone by the
    // time of a tap.
    ui::Ref<Views::CharacterPanel> panel = ref;
    if (!panel) continue;
    panel->CharacterCard->Button->OnClickAsObservable()
        .Subscribe([this, alive, panel](const rx::Unit&) {
          if (alive.expired() || !panel) return;
          ::Common::CommandQueue::Instance().PlayInstantly(OnlineMatchPanel->CharacterSelectorPanel->SelectCharacter(*panel));
          // The search starts without waiting for the selection animation to finish.
          StartMakingMatch(panel->CharacterCard->CharactorId);
        })
        .AddTo(_compositeDisposable);
    panel->DetailButtonPanel->Button->OnClickAsObservable()
        .Subscribe([this, alive, panel](const rx::Unit&) {
          if (alive.expired() || !panel) return;
          auto& detail = *OnlineMatchPanel->CharacterDetailPanel;
          // The detail panel is shared by all characters, so it is filled with this one's data
          // before it is shown.
          detail.SetData(panel->GetCharacterEntity(), panel->GetSpellLevelViewEntityMap());
          ::Common::CommandQueue::Instance().PlayInstantly(detail.ShowAnimation());
        })
        .AddTo(_compositeDisposable);
  }
  selector.BackgroundButton->OnClickAsObservable()
      .Subscribe([this, alive](const rx::Unit&) {
        if (alive.expired()) return;
        ::Common::CommandQueue::Instance().PlayInstantly(OnlineMatchPanel->CharacterSelectorPanel->HideAnimation());
      })
      .AddTo(_compositeDisposable);
}

void OnlineMatchController::BindCharacterDetailPanel() {
  const tween::Liveness alive = TweenLiveness();
  OnlineMatchPanel->CharacterDetailPanel->BackgroundButton->OnClickAsObservable()
      .Subscribe([this, alive](const rx::Unit&) {
        if (alive.expired()) return;
        ::Common::CommandQueue::Instance().PlayInstantly(OnlineMatchPanel->CharacterDetailPanel->HideAnimation());
      })
      .AddTo(_compositeDisposable);
}

// The background closes the panel, and the tutorial button leaves the lobby for the tutorial
// screen.
void OnlineMatchController::BindSettingsPanel() {
  const tween::Liveness alive = TweenLiveness();
  Views::SettingsPanel& settings = *OnlineMatchPanel->SettingsPanel;
  settings.BackgroundButton->OnClickAsObservable()
      .Subscribe([this, alive](const rx::Unit&) {
        if (!alive.expired()) OnlineMatchPanel->SettingsPanel->GetNode().SetActive(false);
      })
      .AddTo(_compositeDisposable);
  settings.TutorialButton->Button->OnClickAsObservable()
      .Subscribe([this, alive](const rx::Unit&) {
        if (alive.expired()) return;
        // Set before the screen is loaded, so that the tutorial's match info is in place when the
        // new screen starts.
        Scripts::Common::GlobalVariables::SetMatchInfo(Scripts::Common::MatchInfoEntity::Tutorial());
        LoadScene(TutorialSceneName);
      })
      .AddTo(_compositeDisposable);
}

void OnlineMatchController::LoadScene(const char* name) { GetStage().LoadScreen(name); }

// Shows the waiting state first and then sends the request. The outcome comes back through
// CanJoinMatch or MatchMakeErrorMessage.
void OnlineMatchController::StartMakingMatch(const std::string& character) {
  OnlineMatchPanel->MatchWaitingPanel->StartMatching();
  _viewModel->MatchMaking(character);
}

void OnlineMatchController::RetryMakingMatch() {
  OnlineMatchPanel->MatchWaitingPanel->StartMatching();
  // The view model keeps the character of the last search, so a retry needs no new choice.
  _viewModel->MatchMaking(_viewModel->CharacterId);
}

// Reached when a match path arrives and again from Retry in the join failure alert. The countdown
// limits the wait for all players to have joined; CanMoveMatch or a cancel stops it.
void OnlineMatchController::JoinMatch() {
  OnlineMatchPanel->MatchWaitingPanel->JoinMatch();
  _viewModel->JoinMatch();
  _afterJoinTimer->StartCountingDown();
}

// The timer is stopped first so that it cannot report a time-out while the cancel is under way.
// The waiting panel leaves its canceling state when SucceedCancelingMatch arrives.
void OnlineMatchController::CancelMatch() {
  _afterJoinTimer->StopCountingDown();
  _afterJoinTimer->Reset();
  _viewModel->CancelMatchMaking();
  OnlineMatchPanel->MatchWaitingPanel->StartCancelingMatch();
}

// Raising the count tells a pending lost-focus check that this edit was confirmed. The loading
// panel runs until UserName or UserNameUpdateErrorMessage answers.
void OnlineMatchController::EndEditing() {
  ++_editCount;
  LoadingPanel->StartRotateWithStatus("Saving your name");
  _viewModel->UpdateUserName(OnlineMatchPanel->MatchPlayerPanel->InputField->GetText());
}

// Sends nothing to the backend: the field simply goes back to the last name the view model holds.
void OnlineMatchController::CancelEditing() {
  auto& p = *OnlineMatchPanel->MatchPlayerPanel;
  p.ShowEditing(false);
  p.InputField->SetTextWithoutNotify(_viewModel->UserName.Value());
  p.SetEditErrorMessage(std::nullopt);
}

void OnlineMatchController::TapAvatarImage(Scripts::Common::AvatarImage& avatarImage) {
  // Remembered beyond the tap because Retry after a failed save calls UpdateAvatarImage with no
  // argument.
  _selectedAvatarImage = avatarImage;
  UpdateAvatarImage();
}

void OnlineMatchController::UpdateAvatarImage() {
  // Nothing has been tapped yet, or the tapped image no longer exists.
  if (!_selectedAvatarImage) return;
  LoadingPanel->StartRotateWithStatus("Saving your avatar");
  _viewModel->UpdateAvatarImageName(_selectedAvatarImage->ImageName);
}

// Builds the gray Cancel button used by the failure, running match and community alerts. The
// action runs before the alert is hidden and may be empty, in which case the button only closes
// the alert.
AlertAction OnlineMatchController::CancelAction(std::function<void()> action) {
  const tween::Liveness alive = TweenLiveness();
  return AlertAction(
      "Cancel",
      [this, alive, action] {
        if (alive.expired()) return;
        if (action) action();
        AlertPanel->Hide();
      },
      ButtonPanel::ColorTypes::Gray);
}

// Common end of the four failure streams. The loading display is stopped first, since a failed
// name or avatar save leaves it running.
void OnlineMatchController::ShowFailure(const LobbyFailure& failure, std::function<void()> cancel,
                                        std::function<void()> retry) {
  LoadingPanel->StopRotating();
  const tween::Liveness alive = TweenLiveness();
  // A refusal would be refused again: it is shown once, with Cancel only.
  std::optional<AlertAction> right;
  if (failure.Retryable) {
    right.emplace(
        "Retry",
        [this, alive, retry] {
          if (alive.expired()) return;
          retry();
          AlertPanel->Hide();
        },
        ButtonPanel::ColorTypes::Red);
  }
  AlertPanel->SetMessageAndActions(std::nullopt, failure.Message, CancelAction(std::move(cancel)), right);
  AlertPanel->Show();
}

// Runs beside the normal lobby start and blocks nothing. A failed lookup is only logged, and the
// player sees the lobby as usual.
void OnlineMatchController::CheckRunningMatch() {
  const tween::Liveness alive = TweenLiveness();
  _viewModel->UserModel.Lookup()
      .ObserveOnMainThread()
      .Subscribe(
          [this, alive](const User::UserEntity& user) {
            if (alive.expired() || !user.RunningMatch) return;
            // Offers only matches of the type this lobby plays, and only with a path, which the
            // match screen's info is built from.
            if (user.RunningMatch->MatchType != ViewModel::MatchName || user.RunningMatch->MatchPath.empty()) return;
            OfferRunningMatch(*user.RunningMatch);
          },
          [](std::exception_ptr error) {
            spdlog::warn("online lobby: could not ask for a running match: {}",
                         error ? net::ErrorText(error) : "unknown failure");
          })
      .AddTo(_compositeDisposable);
}

// Cancel just closes the alert. Accepting skips match making and goes straight to the match screen
// with the stored path and user index. The entity is captured by value because the reference
// belongs to the lookup's callback, which has returned by the time the player answers.
void OnlineMatchController::OfferRunningMatch(const User::RunningMatchEntity& running) {
  const tween::Liveness alive = TweenLiveness();
  AlertPanel->SetMessageAndActions(
      Localization::Get("homeReturnToMatchTitle"), Localization::Get("homeReturnToMatch"), CancelAction({}),
      AlertAction(
          Localization::Get("homeReturnToMatchYes"),
          [this, alive, running] {
            if (alive.expired()) return;
            AlertPanel->Hide();
            Scripts::Common::GlobalVariables::SetMatchInfo(
                Scripts::Common::MatchInfoEntity::OnlineMatch(running.MatchPath, running.UserIndex));
            LoadScene(MatchSceneName);
          },
          ButtonPanel::ColorTypes::Green));
  AlertPanel->Show();
}

void OnlineMatchController::ShowCommunity() {
  // Uses the same alert panel as failures and the running match offer, so it replaces their text
  // and actions. Join only opens the link and leaves the alert up.
  AlertPanel->SetMessageAndActions(
      std::string(CommunityTitle), std::string(CommunityMessage),
      CancelAction([this] { OnlineMatchPanel->MatchWaitingPanel->GetNode().SetActive(false); }),
      AlertAction(
          "Join", [] { ui::Device::OpenLink(CommunityInviteUrl); }, ButtonPanel::ColorTypes::Green));
  AlertPanel->Show();
}

}  // namespace Orvane::Scripts::Home::Online
