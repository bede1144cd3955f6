// Online lobby state, calls and listeners.
#include "home/online/online_view_model.hpp"

#include <spdlog/spdlog.h>

#include "backend/common/authenticator.hpp"
#include "backend/common/backend_database_node.hpp"
#include "backend/common/call_refusal.hpp"
#include "match/entities/match_entities.hpp"
#include "platform/net/errors.hpp"
#include "platform/record/record.hpp"
#include "platform/rx/main_loop.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/localization/localization.hpp"

namespace Orvane::Scripts::Home::Online {

using Match::Common::NodeValueEvent;
using Scripts::Common::GlobalVariables;
using Scripts::Common::Localization;

// Holds the lobby's state and turns backend calls and database listeners into observable values. A
// search returns a queue path, the queue node supplies a match path, and the match node shows when
// every player has joined. Listener events are posted to the main loop and dropped if their
// listener has since been stopped. Objects come from Create, because listening needs
// weak_from_this, which works only once a shared_ptr owns the object.
std::shared_ptr<ViewModel> ViewModel::Create(Match::Common::DatabaseNodeOpener opener) {
  std::shared_ptr<ViewModel> vm(new ViewModel(std::move(opener)));
  vm->_rankingDatabaseReference = vm->Listen(RankingDBName, "", &ViewModel::HandleRankingChange, vm->_rankingGeneration);
  return vm;
}

ViewModel::ViewModel(Match::Common::DatabaseNodeOpener opener)
    : _opener(opener ? std::move(opener) : Scripts::Common::BackendDatabaseNodeOpener()) {
  // Starts from the user data already loaded, if there is any, so the lobby has a name, avatar and
  // rating without a call of its own.
  if (auto home = GlobalVariables::HomeEntity()) {
    UserName.SetValue(home->User.Name);
    AvatarImageName.SetValue(home->User.AvatarImageName);
    Rating.SetValue(home->User.Rating);
  }
}

ViewModel::~ViewModel() {
  CompositeDisposable.Dispose();
  StopListeningEverything();
}

// Opens a node and routes its events to a member function on the main loop. The generation must be
// a member of this object, since its address is kept. Returns null when the node cannot be opened,
// which the stop methods accept.
std::shared_ptr<Match::Common::DatabaseNode> ViewModel::Listen(const std::string& database, const std::string& path,
                                                               Handler handler, const std::uint64_t& generation) {
  std::shared_ptr<Match::Common::DatabaseNode> node = _opener(database, path);
  if (!node) {
    spdlog::error("online lobby: cannot open '{}' in '{}'", path, database);
    return nullptr;
  }
  std::weak_ptr<ViewModel> weak = weak_from_this();
  const std::uint64_t* counter = &generation;
  const std::uint64_t at = generation;
  node->StartListening([weak, handler, counter, at](const NodeValueEvent& event) {
    rx::MainLoop::Current().Post([weak, handler, counter, at, event] {
      auto vm = weak.lock();
      // The order matters: the counter lives inside the view model, so it may be read only once
      // the lock has succeeded. A listener started at generation 3 is stopped by raising it to 4,
      // and an event still queued with 3 is then ignored.
      if (!vm || *counter != at) return;
      ((*vm).*handler)(event);
    });
  });
  return node;
}

// Gives the player a localized text and keeps the details for the log. A refusal by the backend is
// logged as a warning with its status, any other failure as an error.
LobbyFailure ViewModel::FailureOf(const char* key, std::exception_ptr error) {
  LobbyFailure failure{Localization::Get(key), Scripts::Common::IsRetryableFailure(error)};
  if (auto refusal = Scripts::Common::RefusalOf(error)) {
    spdlog::warn("online lobby: {} refused: {} {}", key, refusal->Status, refusal->Message);
  } else {
    spdlog::error("online lobby: {}: {}", key, error ? net::ErrorText(error) : "unknown failure");
  }
  return failure;
}

void ViewModel::MatchMaking(const std::string& characterId) {
  CharacterId = characterId;
  // Cleared so that the path found by this search shows up as a fresh change to true, even after
  // an earlier match was found.
  CanJoinMatch.SetValue(false);
  std::weak_ptr<ViewModel> weak = weak_from_this();
  _model.MatchMake(MatchName, characterId)
      .Subscribe(
          [weak](const MatchQueueResponse& response) {
            rx::MainLoop::Current().Post([weak, response] {
              auto vm = weak.lock();
              if (!vm) return;
              vm->_matchQueue = response;
              // The response names only the queue entry to watch; the match path comes later
              // through HandleMatchQueueChanged.
              if (!response.matchQueuePath.empty()) vm->StartListeningMatchQueueChanged(response.matchQueuePath);
            });
          },
          [weak](std::exception_ptr error) {
            if (auto vm = weak.lock()) vm->MatchMakeErrorMessage.OnNext(FailureOf("homeFailedMakingMatch", error));
          })
      .AddTo(CompositeDisposable);
}

// Needs the _matchPath set by the queue listener, which has then done its work. Listening to the
// match starts before the join call, so no player's join is missed in between. The reply itself is
// ignored, as progress is read from the match node.
void ViewModel::JoinMatch() {
  StopListeningMatchQueueChanged();
  StartListeningMatchChanged(_matchPath);
  std::weak_ptr<ViewModel> weak = weak_from_this();
  _model.JoinMatch(MatchName, _matchPath)
      .Subscribe([](const Scripts::Common::SimpleMessageResponse&) {},
                 [weak](std::exception_ptr error) {
                   if (auto vm = weak.lock()) vm->MatchJoinErrorMessage.OnNext(FailureOf("homeFailedJoinMatch", error));
                 })
      .AddTo(CompositeDisposable);
}

void ViewModel::CancelMatchMaking() {
  // Listeners stop before the call is sent, so a match found meanwhile cannot start a join during
  // the cancel.
  StopListeningEverything();
  CanJoinMatch.SetValue(false);
  std::weak_ptr<ViewModel> weak = weak_from_this();
  auto done = [weak] {
    if (auto vm = weak.lock()) vm->SucceedCancelingMatch.OnNext(true);
  };
  _model.CancelMatchMaking()
      .Subscribe([done](const Scripts::Common::SimpleMessageResponse&) { done(); },
                 [done](std::exception_ptr error) {
                   spdlog::warn("online lobby: cancelling match making failed: {}",
                                error ? net::ErrorText(error) : "unknown failure");
                   // A failed cancel also counts as done; otherwise the waiting panel would stay
                   // in its canceling state.
                   done();
                 })
      .AddTo(CompositeDisposable);
}

void ViewModel::UpdateUserName(const std::string& name) {
  std::weak_ptr<ViewModel> weak = weak_from_this();
  UserModel.UpdateName(name)
      .Subscribe(
          [weak](const User::UserEntity& user) {
            auto vm = weak.lock();
            if (!vm) return;
            // Notifies even when the name is unchanged, because the controller closes the editor
            // and the loading display on this notification.
            vm->UserName.SetValueAndForceNotify(user.Name);
            vm->Rating.SetValue(user.Rating);
          },
          [weak](std::exception_ptr error) {
            if (auto vm = weak.lock()) vm->UserNameUpdateErrorMessage.OnNext(FailureOf("homeFailedUpdateName", error));
          })
      .AddTo(CompositeDisposable);
}

void ViewModel::UpdateAvatarImageName(const std::string& avatarImageName) {
  std::weak_ptr<ViewModel> weak = weak_from_this();
  UserModel.UpdateAvatarImageName(avatarImageName)
      .Subscribe(
          [weak](const User::UserEntity& user) {
            auto vm = weak.lock();
            if (!vm) return;
            // Forced for the same reason: picking the current avatar again must still end the
            // loading display.
            vm->AvatarImageName.SetValueAndForceNotify(user.AvatarImageName);
            vm->Rating.SetValue(user.Rating);
          },
          [weak](std::exception_ptr error) {
            if (auto vm = weak.lock()) vm->AvatarUpdateErrorMessage.OnNext(FailureOf("homeFailedUpdateAvatar", error));
          })
      .AddTo(CompositeDisposable);
}

// Can be called repeatedly, as each part does nothing without an open listener. The destructor, a
// cancel and the controller's OnDestroy all use it.
void ViewModel::StopListeningEverything() {
  StopListeningMatchQueueChanged();
  StopListeningMatchChanged(_matchPath);
  if (_rankingDatabaseReference) {
    ++_rankingGeneration;
    _rankingDatabaseReference->StopListening();
    _rankingDatabaseReference.reset();
  }
}

void ViewModel::StartListeningMatchQueueChanged(const std::string& path) {
  // Only one queue listener exists at a time; the old one is retired before its reference is
  // overwritten.
  StopListeningMatchQueueChanged();
  _matchQueueDatabaseReference = Listen(MatchQueueTypeName, path, &ViewModel::HandleMatchQueueChanged, _queueGeneration);
}

void ViewModel::StopListeningMatchQueueChanged() {
  if (!_matchQueueDatabaseReference) return;
  // Raised first, so that events already posted to the main loop are out of date as well as those
  // the node would still send.
  ++_queueGeneration;
  _matchQueueDatabaseReference->StopListening();
  _matchQueueDatabaseReference.reset();
}

void ViewModel::StartListeningMatchChanged(const std::string& path) {
  StopListeningMatchChanged(path);
  _matchDatabaseReference = Listen(MatchName, path, &ViewModel::HandleMatchChange, _matchGeneration);
}

// The path is not used: there is at most one match listener, and its reference identifies it.
void ViewModel::StopListeningMatchChanged(const std::string&) {
  if (!_matchDatabaseReference) return;
  ++_matchGeneration;
  _matchDatabaseReference->StopListening();
  _matchDatabaseReference.reset();
}

void ViewModel::HandleRankingChange(const NodeValueEvent& event) {
  if (event.Error) {
    spdlog::warn("online lobby: ranking listener: {}", *event.Error);
    return;
  }
  try {
    // A null node means an empty ranking. Data that does not parse throws before SetValue, so the
    // previous list stays.
    Ranking.SetValue(event.Value.is_null() ? std::vector<User::RankingUserEntity>{}
                                           : rec::Read<std::vector<User::RankingUserEntity>>(event.Value));
  } catch (const std::exception& e) {
    spdlog::warn("online lobby: the ranking does not read as a list of users: {}", e.what());
  }
}

void ViewModel::HandleMatchQueueChanged(const NodeValueEvent& event) {
  if (event.Error) {
    spdlog::warn("online lobby: queue listener: {}", *event.Error);
    return;
  }
  const nlohmann::json& value = event.Value;
  if (!value.is_object()) return;
  auto at = value.find("matchPath");
  // The queue entry can exist before it has a match, so a missing, non-string or empty path just
  // means waiting for the next event.
  if (at == value.end() || !at->is_string() || at->get<std::string>().empty()) return;
  _matchPath = at->get<std::string>();
  CanJoinMatch.SetValue(true);
}

// Lets the players move on once all have joined. Any earlier return leaves the listener running
// for the next change.
void ViewModel::HandleMatchChange(const NodeValueEvent& event) {
  if (event.Error) {
    spdlog::warn("online lobby: match listener: {}", *event.Error);
    return;
  }
  if (event.Value.is_null()) return;
  try {
    const auto match = rec::Read<Match::Entities::MatchEntity>(event.Value);
    // Without this check, a match with no users would pass the loop below as if everyone had
    // joined.
    if (match.Users.empty()) return;
    for (const auto& user : match.Users) {
      if (!user.IsJoined) return;
    }
    const std::optional<std::string> myId = ::Common::Authenticator::Singleton().GetUserId();
    const std::optional<int32_t> index = myId ? match.GetUserIndex(*myId) : std::nullopt;
    // Caught below and logged: without the player's own index no match info can be built, so the
    // screen does not change.
    if (!index) throw std::runtime_error("Unexpected game status");
    // The match info is stored and the listener stopped before CanMoveMatch is set, since that
    // signal makes the controller load the match screen.
    GlobalVariables::SetMatchInfo(Scripts::Common::MatchInfoEntity::OnlineMatch(_matchPath, *index));
    StopListeningMatchChanged(_matchPath);
    CanMoveMatch.SetValue(true);
  } catch (const std::exception& e) {
    spdlog::warn("online lobby: match '{}' not ready: {}", _matchPath, e.what());
  }
}

}  // namespace Orvane::Scripts::Home::Online
