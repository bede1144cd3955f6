// The online lobby's state: the player's name, avatar and rating, the ranking, and match making
// (queue, join, wait for both players, cancel). It makes the remote calls and listens to the
// "match-queues", "matches" and "ranking" databases; it never touches a node.
//
// Threads: remote answers arrive on the backend's completion thread, where the view model only
// stores and publishes. Database deliveries are moved to the main thread before they are read,
// and a delivery that arrives after its listener was removed is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/entities/match_making_responses.hpp"
#include "backend/entities/user_entities.hpp"
#include "backend/models/online_model.hpp"
#include "backend/models/user_model.hpp"
#include "match/connection/database_node.hpp"
#include "platform/rx/subject.hpp"
#include "platform/rx/subscription.hpp"

namespace Orvane::Scripts::Home::Online {

// A failed lobby call as the alert shows it: the localized text, and whether trying again may
// help (a lost connection) or not (the backend understood the call and turned it down).
struct LobbyFailure {
  std::string Message;
  bool Retryable = true;
  friend bool operator==(const LobbyFailure&, const LobbyFailure&) = default;
};

class ViewModel : public std::enable_shared_from_this<ViewModel> {
 public:
  static constexpr const char* MatchQueueTypeName = "match-queues";
  static constexpr const char* MatchName = "matches";
  static constexpr const char* RankingDBName = "ranking";

  // opener: how database nodes are opened (the backend's databases when empty). Adds the ranking
  // listener; the initial name, avatar and rating come from GlobalVariables' home user.
  static std::shared_ptr<ViewModel> Create(Match::Common::DatabaseNodeOpener opener = {});
  ~ViewModel();
  ViewModel(const ViewModel&) = delete;
  ViewModel& operator=(const ViewModel&) = delete;

  User::UserModel UserModel;
  // The character of the current match making; a retry uses it again.
  std::string CharacterId;

  rx::ReactiveProperty<std::vector<User::RankingUserEntity>> Ranking{{}, rx::Notify::EverySet};
  rx::ReactiveProperty<bool> CanJoinMatch{false};
  rx::ReactiveProperty<bool> CanMoveMatch{false};
  rx::Subject<bool> SucceedCancelingMatch;
  rx::ReactiveProperty<std::string> UserName;
  rx::ReactiveProperty<std::string> AvatarImageName;
  rx::ReactiveProperty<int32_t> Rating{0};
  rx::Subject<LobbyFailure> UserNameUpdateErrorMessage;
  rx::Subject<LobbyFailure> AvatarUpdateErrorMessage;
  rx::Subject<LobbyFailure> MatchMakeErrorMessage;
  rx::Subject<LobbyFailure> MatchJoinErrorMessage;
  rx::CompositeDisposable CompositeDisposable;

  void MatchMaking(const std::string& characterId);
  void RetryMatchMaking() { MatchMaking(CharacterId); }
  void JoinMatch();
  void CancelMatchMaking();
  void UpdateUserName(const std::string& name);
  void UpdateAvatarImageName(const std::string& avatarImageName);
  // Removes the queue, match and ranking listeners (those never added are skipped).
  void StopListeningEverything();

  void StartListeningMatchQueueChanged(const std::string& path);
  void StopListeningMatchQueueChanged();
  void StartListeningMatchChanged(const std::string& path);
  void StopListeningMatchChanged(const std::string& path);

  // The last match-making answer and the match found in the queue entry.
  const std::optional<MatchQueueResponse>& MatchQueue() const { return _matchQueue; }
  const std::string& MatchPath() const { return _matchPath; }
  bool ListeningRanking() const { return static_cast<bool>(_rankingDatabaseReference); }
  bool ListeningMatchQueue() const { return static_cast<bool>(_matchQueueDatabaseReference); }
  bool ListeningMatch() const { return static_cast<bool>(_matchDatabaseReference); }

  // The listeners' handlers (main thread).
  void HandleRankingChange(const Match::Common::NodeValueEvent& event);
  void HandleMatchQueueChanged(const Match::Common::NodeValueEvent& event);
  void HandleMatchChange(const Match::Common::NodeValueEvent& event);

 private:
  explicit ViewModel(Match::Common::DatabaseNodeOpener opener);
  using Handler = void (ViewModel::*)(const Match::Common::NodeValueEvent&);
  // Opens the node and listens; deliveries are posted to the main thread and dropped once the
  // generation they were made under has passed.
  std::shared_ptr<Match::Common::DatabaseNode> Listen(const std::string& database, const std::string& path,
                                                      Handler handler, const std::uint64_t& generation);
  static LobbyFailure FailureOf(const char* key, std::exception_ptr error);

  Model _model;
  Match::Common::DatabaseNodeOpener _opener;
  std::optional<MatchQueueResponse> _matchQueue;
  std::string _matchPath;
  std::shared_ptr<Match::Common::DatabaseNode> _matchQueueDatabaseReference;
  std::shared_ptr<Match::Common::DatabaseNode> _matchDatabaseReference;
  std::shared_ptr<Match::Common::DatabaseNode> _rankingDatabaseReference;
  // Bumped when a listener is removed, so its late deliveries are dropped.
  std::uint64_t _queueGeneration = 0;
  std::uint64_t _matchGeneration = 0;
  std::uint64_t _rankingGeneration = 0;
};

}  // namespace Orvane::Scripts::Home::Online
