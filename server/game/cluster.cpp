// The game service with several servers sharing one store: runs and users that other servers change
// are taken from the store, and every step of a match (an action, a timer, the sweep) runs under the
// match's cluster-wide lock on the match as stored, so it happens once whichever servers try.
#include <algorithm>
#include <set>

#include "server/core/access_rules.hpp"
#include "server/core/database.hpp"
#include "server/core/log.hpp"
#include "server/game/records.hpp"
#include "server/game/service.hpp"
#include "server/rules/engine.hpp"

namespace game {

using nlohmann::json;

namespace {

// Marks (among the dirty runs, where no run key looks like it) that the waiting list here holds the
// stored queue: no other server has changed the queue since it was last read.
const std::string kQueueInSync = "queue-in-sync";

// Whether the sweep has something to do for `run` at `now`: the join time-out, the next game, the turn
// clock or the computer's move.
bool Due(const Service::Run& run, rules::Millis now) {
  if (run.Over) return false;
  if (!run.Started) return now >= run.JoinDeadline;
  const rules::MatchState& s = run.State;
  if (s.Stage == rules::Phase::GameOver && run.NextGameAt != 0 && now >= run.NextGameAt) return true;
  if (s.Stage == rules::Phase::Running && s.ClockRunning && s.PendingRecast < 0 && now >= s.TurnDeadline) return true;
  return s.Stage == rules::Phase::Running && s.Turn == run.Computer && run.ComputerAt != 0 && now >= run.ComputerAt;
}

}  // namespace

json Service::Applied(const std::string& db, const std::string& path) const {
  return _services.Databases.Get(db).Impl().ReadApplied(srv::ParsePath(path));
}

namespace {

// A match's lock, which covers the records of the match that change only under it: its snapshot and
// its stored run. Their writes on this thread then take no record locks of their own.
class MatchHold final : public srv::Cluster::Lock {
 public:
  MatchHold(std::unique_ptr<srv::Cluster::Lock> held, const std::string& type, const std::string& id)
      : _held(std::move(held)), _snapshot(type, {id}), _record("match-states", {type, id}) {}

 private:
  std::unique_ptr<srv::Cluster::Lock> _held;  // released last
  srv::CoveredRecords _snapshot;
  srv::CoveredRecords _record;
};

}  // namespace

Service::Hold Service::ClusterLock(const std::string& name) {
  if (!_services.Cluster) return nullptr;
  Hold held = _services.Cluster->Acquire(name);
  if (name.rfind("match:", 0) == 0) {
    const std::string key = name.substr(6);
    const auto slash = key.find('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < key.size())
      return std::make_unique<MatchHold>(std::move(held), key.substr(0, slash), key.substr(slash + 1));
  }
  return held;
}

void Service::SeenRemote(const std::string& db, const std::string& path) {
  std::lock_guard lock(_dirtyMutex);
  if (db == "match-queues") {
    const std::string uid = path.substr(0, path.find('/'));
    if (uid.empty()) _dirtyRuns.erase(kQueueInSync);  // the whole queue was written
    else _queueSeen.insert(uid);
  }
  if (db == "match-states" && path.find('/') != std::string::npos) _dirtyRuns.insert(path);
  else if (db == "users" && path.rfind("users/", 0) == 0 && path.size() > 6) _dirtyUsers.insert(path.substr(6));
}

Service::RunPtr Service::FreshRun(const std::string& key) {
  const auto slash = key.find('/');
  if (slash == std::string::npos) return nullptr;
  const std::string type = key.substr(0, slash), id = key.substr(slash + 1);
  bool dirty = false;
  {
    std::lock_guard lock(_dirtyMutex);
    dirty = _dirtyRuns.erase(key) > 0;
  }
  RunPtr run = FindRunByKey(key);
  if (run && !dirty) return run;
  // Read as applied here: the match's lock (or, for the sweep, what the other servers' changes made
  // dirty) has brought in every committed change, and no store round trip is needed.
  if (!run) {
    const json record = Applied("match-states", key);
    if (!record.is_object()) {
      if (dirty && (type == kOnlineType || type == kSoloType)) {
        // Finished or abandoned through another server: its nodes go after the keeping time here too
        // (removing them twice changes nothing).
        const json node = Applied(type, id);
        if (node.is_object()) {
          Removal removal{type, id, {}};
          for (const std::string& uid : srv::AccessRules::Players(node)) removal.Players.push_back(uid);
          KeepUntil(std::move(removal), NowMs() + static_cast<rules::Millis>(_options.KeepFinishedSeconds * 1000));
        }
      }
      return nullptr;
    }
    auto made = std::make_shared<Run>();
    if (!ReadRun(*made, type, id, record)) return nullptr;
    if (made->Started && made->State.Stage == rules::Phase::Running && made->State.Turn == made->Computer &&
        made->ComputerAt == 0)
      made->ComputerAt = NowMs() + ComputerDelay(*made);
    {
      std::lock_guard lock(_registryMutex);
      auto [it, added] = _runs.emplace(key, made);
      if (!added) return it->second;  // another thread of this server was first
      if (made->Online && !made->Started)
        for (const rules::MatchUser& u : made->Info.Users) _pendingOf[u.Id] = key;
    }
    if (made->Online) WatchLiveness(made);
    return made;
  }
  bool gone = false;
  {
    std::lock_guard lock(run->Mutex);
    const json record = Applied("match-states", key);  // under the run's mutex: no older record overwrites a newer step
    if (!record.is_object() || !ReadRun(*run, type, id, record)) {
      gone = true;
      run->Over = true;
    } else if (run->Started && run->State.Stage == rules::Phase::Running && run->State.Turn == run->Computer &&
               run->ComputerAt == 0) {
      run->ComputerAt = NowMs() + ComputerDelay(*run);
    }
  }
  if (!gone) return run;
  StopWatchingLiveness(*run);
  {
    std::lock_guard lock(_registryMutex);
    _runs.erase(key);
    for (const rules::MatchUser& u : run->Info.Users)
      if (auto it = _pendingOf.find(u.Id); it != _pendingOf.end() && it->second == key) _pendingOf.erase(it);
  }
  if (run->Type == kOnlineType || run->Type == kSoloType) {
    const json node = Applied(run->Type, run->Id);
    if (node.is_object()) {
      Removal removal{run->Type, run->Id, {}};
      for (const rules::MatchUser& u : run->Info.Users) removal.Players.push_back(u.Id);
      KeepUntil(std::move(removal), NowMs() + static_cast<rules::Millis>(_options.KeepFinishedSeconds * 1000));
    }
  }
  return nullptr;
}

void Service::RefreshDirty() {
  std::set<std::string> runs;
  {
    std::lock_guard lock(_dirtyMutex);
    runs = _dirtyRuns;
  }
  for (const std::string& key : runs) FreshRun(key);
}

void Service::WakeClustered(const std::string& key) {
  try {
    const Hold hold = ClusterLock("match:" + key);
    RunPtr run = FreshRun(key);
    if (!run) return;
    std::lock_guard lock(run->Mutex);
    if (!run->Over) CatchUp(*run, NowMs(), true);
  } catch (const std::exception& e) {
    srv::Log().warn("game: a match timer failed match={} error={}", key, e.what());
  }
}

void Service::TickClustered() {
  RefreshDirty();
  std::vector<RunPtr> runs;
  {
    std::lock_guard lock(_registryMutex);
    for (auto& [key, run] : _runs) runs.push_back(run);
  }
  for (const RunPtr& candidate : runs) {
    {
      std::lock_guard lock(candidate->Mutex);
      if (!Due(*candidate, NowMs())) continue;
    }
    // Due here: under the match's lock, on the match as stored (another server may have acted already).
    const Hold hold = ClusterLock("match:" + candidate->Key);
    RunPtr run = FreshRun(candidate->Key);
    if (!run) continue;
    std::lock_guard lock(run->Mutex);
    const rules::Millis now = NowMs();
    if (!Due(*run, now)) continue;
    if (!run->Started) Abandon(run);
    else CatchUp(*run, now, true);
  }
  {
    std::lock_guard lock(_usersMutex);
    RefreshUsersLocked();
  }
  RemoveExpired(NowMs());
  // A pass that failed left players waiting: try again.
  bool pairable;
  {
    std::lock_guard lock(_queueMutex);
    pairable = _waiting.size() >= 2;
  }
  if (pairable) SchedulePairing();
}

void Service::LoadWaitingLocked() {
  // Under the queue's lock every change of the other servers is applied here. The list kept here
  // changes with each write of this server; the entries that other servers changed since are looked at
  // again, and the whole queue is read only when the list may be wrong (at first, after a failure).
  std::set<std::string> seen;
  bool whole;
  {
    std::lock_guard lock(_dirtyMutex);
    seen.swap(_queueSeen);
    whole = _dirtyRuns.insert(kQueueInSync).second;  // a whole-queue change seen from here on removes it
  }
  srv::Database& queues = _services.Databases.Get("match-queues");
  if (whole) {
    json all;
    try {
      all = queues.Read("");
    } catch (...) {
      ForgetQueueLocked();
      throw;
    }
    std::vector<std::pair<rules::Millis, std::string>> waiting;
    if (all.is_object())
      for (const auto& [uid, entry] : all.items())
        if (entry.is_object() && !entry.contains("matchPath")) waiting.emplace_back(entry.value("Since", rules::Millis{0}), uid);
    std::sort(waiting.begin(), waiting.end());
    _waiting.clear();
    for (auto& [since, uid] : waiting) _waiting.push_back(uid);
    return;
  }
  if (seen.empty()) return;
  // The entries as applied here (the lock's catch-up applied every committed change): no store round trip.
  const auto sinceOf = [&](const std::string& uid) -> std::optional<rules::Millis> {
    return queues.Impl().WithTopNode(uid, [](const json& entry) -> std::optional<rules::Millis> {
      if (!entry.is_object() || entry.contains("matchPath")) return std::nullopt;
      const auto since = entry.find("Since");
      return since != entry.end() && since->is_number_integer() ? since->get<rules::Millis>() : 0;
    });
  };
  for (const std::string& uid : seen) {
    _waiting.erase(std::remove(_waiting.begin(), _waiting.end(), uid), _waiting.end());
    const auto since = sinceOf(uid);
    if (!since) continue;
    // In the order of joining: after the last one that joined no later.
    auto at = _waiting.end();
    while (at != _waiting.begin() && sinceOf(*std::prev(at)).value_or(0) > *since) --at;
    _waiting.insert(at, uid);
  }
}

void Service::ForgetQueueLocked() {
  std::lock_guard lock(_dirtyMutex);
  _dirtyRuns.erase(kQueueInSync);
}

std::string Service::PendingKeyOf(const std::string& uid) {
  const json entry = _services.Databases.Get("match-queues").Read(uid);
  if (!entry.is_object() || !entry.contains("matchPath") || !entry["matchPath"].is_string()) return {};
  return std::string(kOnlineType) + "/" + entry["matchPath"].get<std::string>();
}

}  // namespace game
