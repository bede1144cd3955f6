// The game service of the backend: users, the opening and home data, online match making, solo
// matches against computer opponents, and every game function, on top of the rules library.
//
// Databases it uses:
//   "users"             users/<uid>: the user records (private to the server)
//   "match-states"      <matchType>/<matchId>: the complete rules state of running matches (private)
//   "matches", "single-matches"  <matchId>: the match snapshots the players read
//   "match-queues"      <uid>: a waiting player's queue entry; "matchPath" once paired
//   "connection-check"  <matchId>: the players' liveness list of an online match
// A finished match's public nodes are removed KeepFinishedSeconds after its result.
//   "ranking"           the top users by rating
//
// Sections: options; the service; its parts (users, home, match making, games) are in the .cpp files
// of the same names.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/core/cluster.hpp"
#include "server/core/services.hpp"
#include "server/rules/content.hpp"
#include "server/rules/snapshot.hpp"
#include "server/rules/state.hpp"

namespace game {

// Settings of the service, from the "game" section of the server's config file.
struct Options {
  std::string ContentDir;             // the content files; empty: the source tree's server/content
  double ComputerPace = 1.0;          // multiplies the computer's thinking pauses; 0 acts at once
  double JoinTimeoutSeconds = 30;     // a paired match that both players have not joined by then is abandoned
  double NextGameDelaySeconds = 1.5;  // between the snapshot that ends a game and the next game's
  double ForceEndAfterSeconds = 40;   // how long an opponent must have been shown not alive
  double KeepFinishedSeconds = 300;   // how long a finished match's nodes stay readable before removal
  int SweepIntervalMs = 1000;         // how often turn limits and time-outs are checked; 0: only by Tick()
  bool RevealDeckOrder = false;       // list the deck in draw order in snapshots (for debugging only)
  std::optional<uint64_t> Seed;       // fixes every random choice (tests); none: unpredictable seeds

  // Reads the options; throws std::runtime_error naming a bad setting.
  static Options FromJson(const nlohmann::json& config);
};

class Service : public std::enable_shared_from_this<Service> {
 public:
  // A held cluster-wide lock (several servers sharing one store); empty otherwise.
  using Hold = std::unique_ptr<srv::Cluster::Lock>;

  Service(srv::Services& services, Options options, rules::Content content);
  ~Service();

  // Registers every function and resumes the queue and the running matches from storage.
  void Start();
  // Checks turn limits, join time-outs, pending next games and the computer's moves at the current
  // time, and removes finished matches whose keeping time is over. Runs every SweepIntervalMs; tests call it
  // after moving their clock.
  void Tick();

  const rules::Content& Content() const { return _content; }
  const Options& Settings() const { return _options; }

  // The number of matches being run (not yet over or abandoned).
  size_t RunningMatches() const;
  // The number of finished matches whose nodes are kept for now.
  size_t KeptMatches() const;

  // The service's own records (records.hpp).
  struct User;
  struct Run;
  using RunPtr = std::shared_ptr<Run>;

 private:
  // --- users.cpp
  nlohmann::json LookupUser(const srv::CallContext& c, const nlohmann::json& data);
  // The user's started, unfinished online match ({"MatchType", "MatchPath", "UserIndex"}), or null.
  nlohmann::json RunningMatchOf(const std::string& uid);
  nlohmann::json CompleteTutorial(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json UpdateUserName(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json UpdateAvatarImageName(const srv::CallContext& c, const nlohmann::json& data);
  void LoadUsers();
  User& UserLocked(const std::string& uid);  // creates the record at first use; _usersMutex held
  void SaveUserLocked(const User& u);
  void RankLocked(const User& before, const User& after);
  void WriteRankingLocked();
  static nlohmann::json UserJson(const User& u);

  // --- home.cpp
  nlohmann::json InitialLoad(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json HomeAll(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json HomeJson(const std::string& uid, const std::string& locale);
  bool IsOpenLocked(const User& u, size_t difficulty) const;

  // --- matchmaking.cpp
  nlohmann::json MatchMakingOnline(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json MatchMakingJoin(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json MatchMakingCancel(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json MatchMakingSingle(const srv::CallContext& c, const nlohmann::json& data);
  void LoadQueue();
  // _queueMutex held; with a cluster, the paired entries' locks go to `entries`, to be dropped once
  // the pass is committed.
  void PairLocked(std::vector<Hold>* entries = nullptr);
  void QueueChanged(const std::string& uid);  // this server changed the queue entry of `uid`
  void SchedulePairing();           // a pairing pass on a worker, unless one runs (then it runs again)
  void RunPairing();
  void Abandon(const RunPtr& run);  // run->Mutex held
  std::string NewMatchId();

  // --- games.cpp
  nlohmann::json GameAction(const srv::CallContext& c, const nlohmann::json& data, rules::ActionKind kind);
  nlohmann::json CastSpell(const srv::CallContext& c, const nlohmann::json& data);
  nlohmann::json ForceEndMatch(const srv::CallContext& c, const nlohmann::json& data);
  // The run named by the call; with a cluster, `hold` then holds the match's lock.
  RunPtr FindRun(const nlohmann::json& data, Hold* hold = nullptr);
  RunPtr FindRunByKey(const std::string& key);
  void LoadRuns();
  void Publish(Run& run, rules::Millis now);  // run.Mutex held: snapshot, storage, what comes next
  void CatchUp(Run& run, rules::Millis now, bool computerToo);
  void FinishMatch(Run& run);  // ratings, rewards, liveness watch
  void ScheduleWake(const std::string& key, rules::Millis at);
  void ScheduleSweep();
  void WatchLiveness(const RunPtr& run);
  void SeenLiveness(Run& run, const nlohmann::json& list);
  void StopWatchingLiveness(Run& run);
  void SaveRun(const Run& run);
  void Forget(Run& run);

  // --- retention (games.cpp): a finished match's snapshot, liveness list and queue entries are
  // removed KeepFinishedSeconds after its result, so the databases hold only recent matches.
  struct Removal {
    std::string Type;
    std::string Id;
    std::vector<std::string> Players;  // whose queue entries may still point at the match
  };
  void KeepUntil(Removal removal, rules::Millis at);
  void RemoveExpired(rules::Millis now);
  void LoadFinished();  // finished matches left from before a restart
  rules::Millis ComputerDelay(Run& run);

  rules::Millis NowMs() const;
  uint64_t NextSeed();

  // --- several servers sharing one store (cluster.cpp). Every step of a match runs under the match's
  // cluster-wide lock on the match as stored, so whichever server comes first acts and the others
  // find nothing left to do; the queue, each user and the ranking have a lock each. Lock order: a match,
  // then users (in the order of their ids), then "queue"; cluster locks before any mutex of the
  // service, except "ranking", taken last with _usersMutex held.
  bool Clustered() const { return _services.Cluster != nullptr; }
  Hold ClusterLock(const std::string& name);  // nullptr without a cluster
  // The node at `path` ("a/b") of `db` in client form (null when absent) as applied on this server,
  // without the round trip to the store of a Read: for callers under the cluster lock that covers it,
  // whose taking applied every change committed before, or that can do with what is applied so far.
  nlohmann::json Applied(const std::string& db, const std::string& path) const;
  // The run of `key` brought up to date with its stored record (created here when another server made
  // it, dropped when it is gone); its match's lock should be held. Not with run->Mutex held.
  RunPtr FreshRun(const std::string& key);
  bool ReadRun(Run& run, const std::string& type, const std::string& id, const nlohmann::json& record);
  void SeenRemote(const std::string& db, const std::string& path);  // a change of another server
  void RefreshDirty();           // runs and users that other servers changed
  void RefreshUsersLocked();     // _usersMutex held
  void WakeClustered(const std::string& key);
  void TickClustered();
  void LoadWaitingLocked();      // the queue as stored; _queueMutex held
  void ForgetQueueLocked();      // the next LoadWaitingLocked reads the stored queue; _queueMutex held
  std::string PendingKeyOf(const std::string& uid);  // the paired, unstarted match of a queue entry
  std::mutex _dirtyMutex;        // taken alone
  std::set<std::string> _dirtyRuns;
  std::set<std::string> _dirtyUsers;
  std::set<std::string> _queueSeen;  // queue entries changed by other servers since the list was updated

  srv::Services& _services;
  Options _options;
  rules::Content _content;

  // Users and the ranking.
  mutable std::mutex _usersMutex;
  std::map<std::string, User> _users;
  std::set<std::pair<int, std::string>> _byRating;  // (-rating, uid)

  // The queue and the running matches. Lock order: _queueMutex (never with a run's mutex held), a run's
  // mutex, then _registryMutex, then _usersMutex; the liveness mutex is taken alone. Only _queueMutex
  // may be held while waiting for the store.
  std::mutex _queueMutex;
  std::vector<std::string> _waiting;  // uids in the order they joined the queue
  std::mutex _pairingMutex;           // taken alone
  bool _pairingBusy = false;
  bool _pairingAgain = false;
  mutable std::mutex _registryMutex;
  std::map<std::string, RunPtr> _runs;            // "<matchType>/<matchId>" -> run
  std::map<std::string, std::string> _pendingOf;  // uid -> key of the paired match not yet started
  mutable std::mutex _removalMutex;               // taken alone, or last
  std::multimap<rules::Millis, Removal> _removals;
  std::mutex _seedMutex;
  uint64_t _seedState = 0;
};

// The fixed texts of the service.
inline constexpr const char* kOnlineType = "matches";
inline constexpr const char* kSoloType = "single-matches";

}  // namespace game
