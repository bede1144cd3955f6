// Match making: the online queue, pairing, joining, cancelling and abandoning, and solo matches
// against a computer opponent.
#include <algorithm>

#include "server/core/database.hpp"
#include "server/core/log.hpp"
#include "server/game/records.hpp"
#include "server/game/service.hpp"
#include "server/rules/engine.hpp"

namespace game {

using nlohmann::json;
using namespace detail;

namespace {

// A queue entry: who waits, with which character, since when.
json QueueEntry(const std::string& uid, const std::string& character, rules::Millis since) {
  return {{"UserId", uid}, {"CharacterId", character}, {"Since", since}};
}

// The connection-check list of a new online match: nobody has answered yet.
json LivenessList(const rules::SnapshotInfo& info) {
  json list = json::array();
  for (const rules::MatchUser& u : info.Users)
    list.push_back({{"userId", u.Id}, {"isAlive", false}, {"StatusMessageKey", ""}});
  return list;
}

}  // namespace

// --- Online -------------------------------------------------------------------------------------

json Service::MatchMakingOnline(const srv::CallContext& c, const json& data) {
  if (Text(data, "matchType") != kOnlineType)
    Invalid("Online matches are made with the match type \"matches\".");
  const std::string character = Text(data, "characterId");
  if (!_content.FindCharacter(character)) Invalid("There is no character \"" + character + "\".");
  {
    const Hold user = ClusterLock("user:" + c.Uid);
    std::lock_guard lock(_usersMutex);
    User& u = UserLocked(c.Uid);
    if (u.CharacterId != character) {
      u.CharacterId = character;
      SaveUserLocked(u);
    }
  }
  // Queueing again gives up a paired match that has not started.
  RunPtr stale;
  Hold staleHold;
  std::string pendingKey;
  if (Clustered()) {
    const std::string key = pendingKey = PendingKeyOf(c.Uid);
    if (!key.empty()) {
      staleHold = ClusterLock("match:" + key);
      stale = FreshRun(key);
    }
  } else {
    std::lock_guard lock(_registryMutex);
    if (auto it = _pendingOf.find(c.Uid); it != _pendingOf.end())
      stale = _runs.count(it->second) ? _runs[it->second] : nullptr;
  }
  if (stale) {
    std::lock_guard lock(stale->Mutex);
    if (!stale->Started && !stale->Over) Abandon(stale);
  }
  srv::Database& queues = _services.Databases.Get("match-queues");
  if (!Clustered()) {
    std::lock_guard lock(_queueMutex);
    _waiting.erase(std::remove(_waiting.begin(), _waiting.end(), c.Uid), _waiting.end());
    _waiting.push_back(c.Uid);
    queues.Write(c.Uid, QueueEntry(c.Uid, character, NowMs()));
    PairLocked();
    return {{"matchQueuePath", c.Uid}};
  }
  // With servers sharing the store the call only writes the entry (under the entry's own lock), and a
  // pairing pass on a worker pairs everyone that queued meanwhile, under one hold of the queue's lock:
  // the caller listens to its entry anyway. An entry that a pass paired since the check above keeps its
  // match: the player asked to play and now has an opponent.
  const std::string pendingPath = pendingKey.empty() ? std::string() : pendingKey.substr(pendingKey.find('/') + 1);
  queues.Update(c.Uid, [&](const json& entry) {
    if (entry.is_object() && entry.contains("matchPath") && entry["matchPath"] != pendingPath) return entry;
    return QueueEntry(c.Uid, character, NowMs());
  });
  QueueChanged(c.Uid);
  SchedulePairing();
  return {{"matchQueuePath", c.Uid}};
}

void Service::QueueChanged(const std::string& uid) {
  std::lock_guard lock(_dirtyMutex);
  _queueSeen.insert(uid);
}

void Service::SchedulePairing() {
  {
    std::lock_guard lock(_pairingMutex);
    if (_pairingBusy) {
      _pairingAgain = true;  // the pass running now may have read the queue before this entry
      return;
    }
    _pairingBusy = true;
  }
  boost::asio::post(_services.Workers, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->RunPairing();
  });
}

void Service::RunPairing() {
  for (;;) {
    try {
      const Hold queue = ClusterLock("queue");
      std::vector<Hold> entries;  // the paired entries' locks, released once the pass is committed
      srv::CommitBatch batch;     // every write of the pass in one commit, before the queue's lock goes
      std::lock_guard lock(_queueMutex);
      try {
        LoadWaitingLocked();
        PairLocked(&entries);
        batch.Commit();
      } catch (...) {
        ForgetQueueLocked();  // the list kept here may no longer be the stored queue
        throw;
      }
    } catch (const std::exception& e) {
      srv::Log().warn("game: pairing failed error={}", e.what());
    }
    std::lock_guard lock(_pairingMutex);
    if (!_pairingAgain) {
      _pairingBusy = false;
      return;
    }
    _pairingAgain = false;
  }
}

void Service::PairLocked(std::vector<Hold>* entries) {
  srv::Database& queues = _services.Databases.Get("match-queues");
  while (_waiting.size() >= 2) {
    const std::array<std::string, 2> uids = {_waiting[0], _waiting[1]};
    if (entries && Clustered()) {
      // The players write their entries without the queue's lock: under the entries' locks (in the order
      // of the ids, as every server takes them), both must still be waiting.
      Hold first = queues.Impl().HoldRecord({std::min(uids[0], uids[1])});
      Hold second = queues.Impl().HoldRecord({std::max(uids[0], uids[1])});
      bool both = true;
      for (const std::string& uid : uids) {
        const json entry = Applied("match-queues", uid);
        if (entry.is_object() && !entry.contains("matchPath")) continue;
        _waiting.erase(std::remove(_waiting.begin(), _waiting.end(), uid), _waiting.end());
        both = false;
      }
      if (!both) continue;
      entries->push_back(std::move(first));
      entries->push_back(std::move(second));
    }
    _waiting.erase(_waiting.begin(), _waiting.begin() + 2);

    auto run = std::make_shared<Run>();
    run->Type = kOnlineType;
    run->Id = NewMatchId();
    run->Key = run->Type + "/" + run->Id;
    run->Online = true;
    run->CreatedAt = NowMs();
    run->JoinDeadline = run->CreatedAt + static_cast<rules::Millis>(_options.JoinTimeoutSeconds * 1000);
    std::array<rules::SpellSet, 2> sets{};
    {
      std::lock_guard users(_usersMutex);
      for (int i = 0; i < 2; ++i) {
        const User& u = UserLocked(uids[i]);
        const rules::Character* ch = _content.FindCharacter(u.CharacterId);
        if (!ch) ch = &_content.Characters.front();
        sets[i] = ch->Spells;
        run->Info.Users[i] =
            rules::MatchUser{u.Id, u.Name, ch->Id, u.AvatarImageName, u.Rating, false, std::nullopt};
      }
    }
    run->Info.Id = run->Id;
    run->Info.ConfigId = _content.ConfigId;
    run->Info.RevealDeckOrder = _options.RevealDeckOrder;
    run->Info.UpdatedAt = run->CreatedAt;
    run->State = rules::NewMatch(_content.Match, sets, NextSeed());

    // Nobody else can see the run yet: write its nodes (no server but this one knows their new id, so
    // they need no record locks), then hand it out.
    {
      const srv::CoveredRecords snapshot(kOnlineType, {run->Id});
      const srv::CoveredRecords liveness("connection-check", {run->Id});
      const srv::CoveredRecords record("match-states", {run->Type, run->Id});
      _services.Databases.Get(kOnlineType).Write(run->Id, rules::ToSnapshot(run->State, run->Info));
      _services.Databases.Get("connection-check").Write(run->Id, LivenessList(run->Info));
      SaveRun(*run);
    }
    {
      std::lock_guard registry(_registryMutex);
      _runs[run->Key] = run;
      for (const std::string& uid : uids) _pendingOf[uid] = run->Key;
    }
    for (const std::string& uid : uids) queues.Write(uid + "/matchPath", run->Id);
    WatchLiveness(run);
  }
}

json Service::MatchMakingJoin(const srv::CallContext& c, const json& data) {
  if (Text(data, "matchType") != kOnlineType)
    Invalid("Online matches are joined with the match type \"matches\".");
  Hold hold;
  RunPtr run = FindRun(data, &hold);
  std::lock_guard lock(run->Mutex);
  if (run->Over) Refused("The match is no longer running.");
  const int p = run->IndexOf(c.Uid);
  if (p < 0) Denied("You are not a player of this match.");
  if (run->Info.Users[p].IsJoined) return Done();
  run->Info.Users[p].IsJoined = true;
  const rules::Millis now = NowMs();
  if (run->Info.Users[0].IsJoined && run->Info.Users[1].IsJoined) {
    run->Started = true;
    rules::StartClock(run->State, now);
    std::lock_guard registry(_registryMutex);
    for (const rules::MatchUser& u : run->Info.Users)
      if (auto it = _pendingOf.find(u.Id); it != _pendingOf.end() && it->second == run->Key)
        _pendingOf.erase(it);
  }
  Publish(*run, now);
  return Done();
}

json Service::MatchMakingCancel(const srv::CallContext& c, const json& data) {
  Params(data);
  RunPtr pending;
  Hold pendingHold;
  if (Clustered()) {
    const std::string key = PendingKeyOf(c.Uid);
    if (!key.empty()) {
      pendingHold = ClusterLock("match:" + key);
      pending = FreshRun(key);
    }
  }
  srv::Database& queues = _services.Databases.Get("match-queues");
  if (!Clustered()) {
    std::lock_guard lock(_queueMutex);
    _waiting.erase(std::remove(_waiting.begin(), _waiting.end(), c.Uid), _waiting.end());
    {
      std::lock_guard registry(_registryMutex);
      if (auto it = _pendingOf.find(c.Uid); it != _pendingOf.end() && _runs.count(it->second))
        pending = _runs[it->second];
    }
    queues.Write(c.Uid, nullptr);
  } else {
    // The entry goes under its own lock; a match that a pass paired it into since the check above is
    // given up too.
    std::string paired;
    queues.Update(c.Uid, [&](const json& entry) {
      if (entry.is_object() && entry.contains("matchPath") && entry["matchPath"].is_string())
        paired = std::string(kOnlineType) + "/" + entry["matchPath"].get<std::string>();
      return json();
    });
    QueueChanged(c.Uid);
    if (!paired.empty() && (!pending || pending->Key != paired)) {
      pending.reset();
      pendingHold.reset();
      pendingHold = ClusterLock("match:" + paired);
      pending = FreshRun(paired);
    }
  }
  if (pending) {
    std::lock_guard lock(pending->Mutex);
    if (!pending->Started && !pending->Over) Abandon(pending);
  }
  return Done();
}

void Service::Abandon(const RunPtr& run) {
  run->Over = true;
  StopWatchingLiveness(*run);
  _services.Databases.Get(run->Type).Write(run->Id, nullptr);
  if (run->Online) _services.Databases.Get("connection-check").Write(run->Id, nullptr);
  // Each player's queue entry goes too, unless the player has queued again since.
  srv::Database& queues = _services.Databases.Get("match-queues");
  for (const rules::MatchUser& u : run->Info.Users) {
    queues.Update(u.Id, [&](const json& entry) {
      return entry.is_object() && entry.value("matchPath", std::string()) == run->Id ? json() : entry;
    });
  }
  Forget(*run);
}

void Service::LoadQueue() {
  srv::Database& queues = _services.Databases.Get("match-queues");
  const json all = queues.Read("");
  std::vector<std::pair<rules::Millis, std::string>> waiting;
  {
    const Hold queue = ClusterLock("queue");
    std::vector<Hold> entries;
    srv::CommitBatch batch;
    std::lock_guard lock(_queueMutex);
    if (all.is_object()) {
      for (const auto& [uid, entry] : all.items()) {
        if (!entry.is_object()) continue;
        if (!entry.contains("matchPath")) {
          waiting.emplace_back(entry.value("Since", rules::Millis{0}), uid);
          continue;
        }
        bool running;
        {
          std::lock_guard registry(_registryMutex);
          running = _runs.count(std::string(kOnlineType) + "/" + entry.value("matchPath", std::string())) > 0;
        }
        if (!running) queues.Write(uid, nullptr);  // paired into a match that no longer runs
      }
    }
    std::sort(waiting.begin(), waiting.end());
    for (auto& [since, uid] : waiting) _waiting.push_back(uid);
    PairLocked(&entries);
    batch.Commit();
  }
}

// --- Solo ---------------------------------------------------------------------------------------

json Service::MatchMakingSingle(const srv::CallContext& c, const json& data) {
  if (Text(data, "matchType") != kSoloType)
    Invalid("Solo matches are made with the match type \"single-matches\".");
  const std::string difficultyId = Text(data, "difficultyId");
  size_t index = 0;
  while (index < _content.Difficulties.size() && _content.Difficulties[index].Id != difficultyId) ++index;
  if (index == _content.Difficulties.size()) Invalid("There is no difficulty \"" + difficultyId + "\".");
  const rules::Difficulty& d = _content.Difficulties[index];

  auto run = std::make_shared<Run>();
  run->Type = kSoloType;
  run->Id = NewMatchId();
  run->Key = run->Type + "/" + run->Id;
  run->Online = false;
  run->Started = true;
  run->Computer = 1;
  run->Play = d.Play;
  run->DifficultyId = d.Id;
  run->Ai.Seed(NextSeed());
  const rules::Character* cpu = _content.FindCharacter(d.CharacterId);
  const rules::Character* mine = nullptr;
  {
    std::lock_guard lock(_usersMutex);
    const User& u = UserLocked(c.Uid);
    if (!IsOpenLocked(u, index)) Refused("That difficulty opens once the one before it has been beaten.");
    mine = _content.FindCharacter(u.CharacterId);
    if (!mine) mine = &_content.Characters.front();
    run->Info.Users[0] =
        rules::MatchUser{u.Id, u.Name, mine->Id, u.AvatarImageName, u.Rating, true, std::nullopt};
  }
  const int cpuRating = _content.StartRating - 200 + 200 * static_cast<int>(index);
  run->Info.Users[1] = rules::MatchUser{
      "cpu:" + d.Id, d.OpponentName.For(c.Locale), cpu->Id, d.AvatarImageName, cpuRating, true, std::nullopt};
  run->Info.Id = run->Id;
  run->Info.ConfigId = _content.ConfigId;
  run->Info.RevealDeckOrder = _options.RevealDeckOrder;
  const rules::Millis now = NowMs();
  run->CreatedAt = now;
  run->State = rules::NewMatch(_content.Match, {mine->Spells, cpu->Spells}, NextSeed(), 0);
  rules::StartClock(run->State, now);

  std::lock_guard lock(run->Mutex);
  {
    std::lock_guard registry(_registryMutex);
    _runs[run->Key] = run;
  }
  Publish(*run, now);
  return {{"matchPath", run->Id}};
}

}  // namespace game
