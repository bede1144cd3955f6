// The game functions and the life of a running match: snapshots, the turn clock, the next game, the
// computer's moves, liveness and the end of the match (ratings and rewards).
#include <malloc.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cctype>
#include <set>

#include "server/core/access_rules.hpp"
#include "server/core/database.hpp"
#include "server/game/records.hpp"
#include "server/game/service.hpp"
#include "server/rules/ai.hpp"
#include "server/rules/elo.hpp"
#include "server/rules/engine.hpp"

namespace game {

using nlohmann::json;
using namespace detail;

namespace {

// Fills a fixed sixteen digits from the right, four bits at a time, so 0x2f becomes fourteen zeros
// followed by "2f". SaveRun stores the words of run.Ai this way and ReadRun parses them back in
// base 16.
std::string Hex(uint64_t w) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, w >>= 4) out[static_cast<size_t>(i)] = digits[w & 15];
  return out;
}

// The counterpart of ReadMatchUser: a field renamed here must be renamed there too.
// RatingAfterMatch is left out while it is unset, and its absence is read back as unset.
json UserRecord(const rules::MatchUser& u) {
  json j = {{"Id", u.Id},
            {"Name", u.Name},
            {"CharacterId", u.CharacterId},
            {"AvatarImageName", u.AvatarImageName},
            {"Rating", u.Rating},
            {"IsJoined", u.IsJoined}};
  if (u.RatingAfterMatch) j["RatingAfterMatch"] = *u.RatingAfterMatch;
  return j;
}

// The at() calls throw when a field is missing, and get throws on a wrong type. ReadRun catches
// that and rejects the whole record.
rules::MatchUser ReadMatchUser(const json& j) {
  rules::MatchUser u;
  u.Id = j.at("Id").get<std::string>();
  u.Name = j.at("Name").get<std::string>();
  u.CharacterId = j.at("CharacterId").get<std::string>();
  u.AvatarImageName = j.at("AvatarImageName").get<std::string>();
  u.Rating = j.at("Rating").get<int>();
  u.IsJoined = j.at("IsJoined").get<bool>();
  if (j.contains("RatingAfterMatch")) u.RatingAfterMatch = j["RatingAfterMatch"].get<int>();
  return u;
}

// A key of a client-written map matched without regard to letter case.
const json* Key(const json& entry, std::string_view lower) {
  // Only the key's letters are folded, so the caller must pass a name already in lower case:
  // "userId" is found by "userid". The returned pointer points into entry and must not outlive it.
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string& k = it.key();
    // Equal lengths are also what keeps lower[i] within bounds in the loop below.
    if (k.size() != lower.size()) continue;
    bool same = true;
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (size_t i = 0; i < k.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(k[i])) == lower[i];
    if (same) return &*it;
  }
  return nullptr;
}

// The caller's seat in a match that is still running; refuses anyone else.
int SeatOf(const Service::Run& run, const std::string& uid) {
  // Checked before the seat, so even a stranger to the match hears that it is over. Callers hold
  // run.Mutex.
  if (run.Over) Refused("The match is over.", rules::reason::MatchOver);
  const int p = run.IndexOf(uid);
  if (p < 0) Denied("You are not a player of this match.", rules::reason::NotAPlayer);
  return p;
}

}  // namespace

// --- Finding matches ----------------------------------------------------------------------------

Service::RunPtr Service::FindRun(const json& data, Hold* hold) {
  // Turns the client's matchType and matchPath into a run, or refuses. In a cluster the match's
  // lock is taken before the run is fetched, and it passes to the caller's Hold so that it lasts
  // for the whole step.
  const std::string type = Text(data, "matchType");
  if (type != kOnlineType && type != kSoloType)
    Invalid("The match type must be \"matches\" or \"single-matches\".");
  // Slashes at both ends are trimmed, so "/abc/" and "abc" lead to the same key and the same
  // cluster lock.
  std::string path = Text(data, "matchPath");
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  while (!path.empty() && path.back() == '/') path.pop_back();
  RunPtr run;
  if (Clustered() && hold && !path.empty()) {
    *hold = ClusterLock("match:" + type + "/" + path);
    run = FreshRun(type + "/" + path);
  } else {
    run = FindRunByKey(type + "/" + path);
  }
  if (run) return run;
  // A match that has ended keeps its node: tell its players that it is over.
  bool ended = false;
  // An empty path must not be read here: it would return the whole database, an object, and look
  // like an ended match. A path the database rejects with invalid_argument falls through to the
  // "no match" answer.
  try {
    ended = !path.empty() && _services.Databases.Get(type).Read(path).is_object();
  } catch (const std::invalid_argument&) {
  }
  if (ended) Refused("The match is over.", rules::reason::MatchOver);
  NotFound("There is no match at that path.", rules::reason::NoSuchMatch);
}

// Returns a shared pointer, so the run stays alive for the caller even if Forget erases it from
// the registry meanwhile. The registry lock covers just the lookup; the caller then takes
// run->Mutex.
Service::RunPtr Service::FindRunByKey(const std::string& key) {
  std::lock_guard lock(_registryMutex);
  auto it = _runs.find(key);
  return it == _runs.end() ? nullptr : it->second;
}

// --- The game functions -------------------------------------------------------------------------

json Service::GameAction(const srv::CallContext& c, const json& data, rules::ActionKind kind) {
  // Declared before the mutex guard and therefore destroyed after it: the match's cluster lock is
  // still held when the local mutex is released.
  Hold hold;
  RunPtr run = FindRun(data, &hold);
  std::lock_guard lock(run->Mutex);
  const int p = SeatOf(*run, c.Uid);
  if (!run->Started) Refused("The match has not started yet.", rules::reason::MatchNotStarted);
  // One reading of the clock serves the whole step, so the expiry check, the action and the
  // snapshot agree on the time.
  const rules::Millis now = NowMs();
  CatchUp(*run, now, false);  // a turn whose time has run out ends before this action is judged
  // SeatOf already checked this, but CatchUp may have just ended the match.
  if (run->Over) Refused("The match is over.", rules::reason::MatchOver);
  // This call carries no spell id or mana, which CastSpell has to check first.
  if (kind == rules::ActionKind::Spell) Invalid("Spells are cast with v1_gameCastSpell.");
  Check(rules::Apply(run->State, p, rules::Decision{.Kind = kind}, now));
  Publish(*run, now);
  return Done();
}

json Service::CastSpell(const srv::CallContext& c, const json& data) {
  // The arguments are parsed before a lock is taken, so a malformed request does not wait for the
  // match.
  const std::string id = Text(data, "spellId");
  const auto spell = rules::ParseSpell(id);
  if (!spell) Invalid("There is no spell \"" + id + "\".", rules::reason::UnknownSpell);
  OptionalText(data, "spellArg");  // the spells choose their own targets; the argument is only checked
  const int mana = Int32(data, "spellMana");
  Hold hold;
  RunPtr run = FindRun(data, &hold);
  std::lock_guard lock(run->Mutex);
  const int p = SeatOf(*run, c.Uid);
  if (!run->Started) Refused("The match has not started yet.", rules::reason::MatchNotStarted);
  // The mana sent must equal the price in this match's own configuration. If the rule says 3 and
  // the client sends 2, the cast is refused before the state is touched.
  const int cost = run->State.Config.Rule(*spell).Mana;
  if (mana != cost)
    Invalid(id + " costs " + std::to_string(cost) + " mana, not " + std::to_string(mana) + ".",
            rules::reason::WrongSpellMana);
  const rules::Millis now = NowMs();
  CatchUp(*run, now, false);
  if (run->Over) Refused("The match is over.", rules::reason::MatchOver);
  Check(rules::CastSpell(run->State, p, *spell, now));
  Publish(*run, now);
  return Done();
}

json Service::ForceEndMatch(const srv::CallContext& c, const json& data) {
  Hold hold;
  RunPtr run = FindRun(data, &hold);
  std::lock_guard lock(run->Mutex);
  const int p = SeatOf(*run, c.Uid);
  if (!run->Online)
    Refused("Only an online match can be ended for an opponent who stopped answering.", rules::reason::NotOnline);
  if (!run->Started) Refused("The match has not started yet.", rules::reason::MatchNotStarted);
  const rules::Millis now = NowMs();
  // Empty means the opponent is currently marked alive. The value is copied under LiveMutex, which
  // the liveness callback also takes, and judged after that lock is released.
  std::optional<rules::Millis> since;
  {
    std::lock_guard live(run->LiveMutex);
    // Seats are 0 and 1, so 1 - p is the other player.
    since = run->NotAliveSince[1 - p];
  }
  if (!since || now - *since < static_cast<rules::Millis>(_options.ForceEndAfterSeconds * 1000))
    Refused("Your opponent is still answering.", rules::reason::OpponentStillAnswering);
  // The seat passed is the silent opponent's, not the caller's.
  Check(rules::ForceEnd(run->State, 1 - p));
  Publish(*run, now);
  return Done();
}

// --- The life of a match ------------------------------------------------------------------------

void Service::Publish(Run& run, rules::Millis now) {
  // Shows the current state to the clients, sets the next deadline and saves the run. The caller
  // must hold run.Mutex and call this after each change to the state.
  srv::Database& db = _services.Databases.Get(run.Type);
  // With a shared store, the step's writes (snapshots, the match's record, the players' records at its
  // end) are committed together, under the match's lock.
  srv::CommitBatch batch;
  for (;;) {
    // Runs before the snapshot is written, so the last snapshot already carries the new ratings
    // and the retire reason. Testing run.Over keeps ratings and rewards from being applied twice.
    // It sits inside the loop because a repeated spell can end the match too.
    if (run.State.Stage == rules::Phase::MatchOver && !run.Over) FinishMatch(run);
    run.Info.UpdatedAt = now;
    db.Write(run.Id, rules::ToSnapshot(run.State, run.Info));
    if (run.State.PendingRecast < 0) break;
    // A ReCast is shown on its own first; its repeated spell follows in the next snapshot.
    rules::ResolvePending(run.State, now);
  }
  // A finished match leaves early: reaching SaveRun below would write back the record that Forget
  // has just deleted. The match node itself stays readable until RemoveExpired takes it.
  if (run.Over) {
    Removal removal{run.Type, run.Id, {}};
    for (const rules::MatchUser& u : run.Info.Users) removal.Players.push_back(u.Id);
    KeepUntil(std::move(removal), now + static_cast<rules::Millis>(_options.KeepFinishedSeconds * 1000));
    Forget(run);
    batch.Commit();
    return;
  }
  if (run.State.Stage == rules::Phase::GameOver) {
    // Zero means that no deadline is set. Publishing again during the same pause therefore keeps
    // the first deadline and starts no second timer.
    if (run.NextGameAt == 0) {
      run.NextGameAt = now + static_cast<rules::Millis>(_options.NextGameDelaySeconds * 1000);
      ScheduleWake(run.Key, run.NextGameAt);
    }
  } else {
    run.NextGameAt = 0;
  }
  if (run.Started && run.State.Stage == rules::Phase::Running && run.State.Turn == run.Computer) {
    // The same rule as for NextGameAt: a pending move keeps its time. CatchUp sets the field back
    // to zero before it publishes a step, so a further computer turn gets a fresh delay.
    if (run.ComputerAt == 0) {
      run.ComputerAt = now + ComputerDelay(run);
      ScheduleWake(run.Key, run.ComputerAt);
    }
  } else {
    run.ComputerAt = 0;
  }
  // Saved after the deadlines are set, so that the record contains them.
  SaveRun(run);
  batch.Commit();
}

// Depends on the state's log, so it must be called after the step has been applied. For example,
// with a pace of 0.5 and a draw of 300, an opening move waits (1200 + 300 + 7000) * 0.5 = 4250 ms,
// and a reply to the player (1200 + 300 + 2000) * 0.5 = 1750 ms.
rules::Millis Service::ComputerDelay(Run& run) {
  if (_options.ComputerPace <= 0) return 0;
  const rules::MatchState& s = run.State;
  // Think for 1.2 to 2.7 s, and wait for what the player's screen is still showing: the game's
  // start dialogs, or the animation of the player's last action.
  double ms = 1200 + run.Ai.Below(1500);
  // The empty log is handled first because the next test reads the entry at LogCount - 1.
  if (s.LogCount == 0)
    ms += 7000;
  else if (s.Log[s.LogCount - 1].Player != run.Computer)
    ms += 2000;
  return static_cast<rules::Millis>(ms * _options.ComputerPace);
}

// Brings the match up to now, one due event per pass: the next game, then an expired turn, then
// the computer's move. Each is published as its own snapshot before the next is looked for. The
// caller holds run.Mutex.
void Service::CatchUp(Run& run, rules::Millis now, bool computerToo) {
  rules::MatchState& s = run.State;
  // The limit of 64 passes bounds the work done under the lock. Over is tested again on each pass
  // because Publish may have finished the match.
  for (int guard = 0; guard < 64 && !run.Over && run.Started; ++guard) {
    if (s.Stage == rules::Phase::GameOver && run.NextGameAt != 0 && now >= run.NextGameAt) {
      rules::StartNextGame(s, now);
      // Both deadlines are cleared before Publish, which sets a new one only where it finds zero.
      run.NextGameAt = 0;
      run.ComputerAt = 0;
      Publish(run, now);
      continue;
    }
    if (rules::ExpireTurn(s, now)) {
      // The computer's planned move belonged to the turn that has just ended.
      run.ComputerAt = 0;
      Publish(run, now);
      continue;
    }
    // Player requests pass false and leave the computer's move to the timer. With a pace of zero,
    // Publish sets ComputerAt to now, so several moves can follow one another within a single
    // call.
    if (computerToo && s.Stage == rules::Phase::Running && s.Turn == run.Computer && run.ComputerAt != 0 &&
        now >= run.ComputerAt) {
      run.ComputerAt = 0;
      const rules::Decision d = rules::Decide(s, run.Computer, run.Play, run.Ai);
      rules::Result r = d.Kind == rules::ActionKind::Spell ? rules::CastSpell(s, run.Computer, d.SpellId, now)
                                                           : rules::Apply(s, run.Computer, d, now);
      // If the rules reject the decision, the computer stays instead, so its turn does not hang on
      // a refused move.
      if (!r.ok()) rules::Stay(s, run.Computer, now);
      Publish(run, now);
      continue;
    }
    break;
  }
}

// Sets a one-shot timer that calls CatchUp. Timers are not cancelled when plans change: CatchUp
// compares the deadlines with the clock, so an outdated wake finds nothing due.
void Service::ScheduleWake(const std::string& key, rules::Millis at) {
  // A time already past gives a delay of zero, which LoadRuns relies on for deadlines that went by
  // while the server was down.
  const rules::Millis delay = std::max<rules::Millis>(0, at - NowMs());
  auto timer = std::make_shared<boost::asio::steady_timer>(_services.Io, std::chrono::milliseconds(delay));
  // The handler holds the timer itself, since destroying it would cancel the wait. The service is
  // held weakly and the match by key, so a waiting timer keeps neither alive.
  timer->async_wait([timer, key, weak = weak_from_this()](const boost::system::error_code& ec) {
    if (ec) return;
    auto self = weak.lock();
    if (!self) return;
    if (self->Clustered()) {
      // Off the IO thread: the cluster lock may wait for another server.
      boost::asio::post(self->_services.Workers, [self, key] { self->WakeClustered(key); });
      return;
    }
    RunPtr run = self->FindRunByKey(key);
    if (!run) return;
    std::lock_guard lock(run->Mutex);
    // The match may have ended between the lookup and the lock.
    if (!run->Over) self->CatchUp(*run, self->NowMs(), true);
  });
}

void Service::FinishMatch(Run& run) {
  // Settles the result of the match. Called from Publish with run.Mutex held, once the rules have
  // reached MatchOver and before the last snapshot.
  const rules::MatchState& s = run.State;
  if (s.Retired != rules::kNobody) {
    const std::string& name = run.Info.Users[s.Retired].Name;
    run.Info.RetireReason = s.RetireReason == rules::RetireKind::StoppedAnswering
                                ? name + " stopped answering."
                                : name + " retired from the match.";
  }
  // The players' records change under their locks, taken in one order by every server.
  std::vector<Hold> users;
  std::vector<std::string> uids;
  // In a solo match only seat 0 has a player record to change.
  if (run.Online) uids = {run.Info.Users[0].Id, run.Info.Users[1].Id};
  else uids = {run.Info.Users[0].Id};
  // Without the sort, two servers finishing matches between the same two players in opposite seats
  // could each hold one lock and wait for the other.
  std::sort(uids.begin(), uids.end());
  for (const std::string& uid : uids) users.push_back(ClusterLock("user:" + uid));
  {
    std::lock_guard lock(_usersMutex);
    if (run.Online) {
      User& a = UserLocked(run.Info.Users[0].Id);
      User& b = UserLocked(run.Info.Users[1].Id);
      // Copies, because a and b are references about to change and RankLocked needs the records
      // from before and after.
      const User beforeA = a, beforeB = b;
      // The score is from seat 0's side: 1.0 if it won, 0.0 if seat 1 won, and 0.5 for a match
      // without a winner.
      const double score = s.MatchWinner == 0 ? 1.0 : s.MatchWinner == 1 ? 0.0 : 0.5;
      // Both ratings come from one call on the old values. Updating a first and then computing b
      // from it would give a different result.
      const auto [ra, rb] = rules::EloAfter(a.Rating, b.Rating, score, _content.EloK);
      a.Rating = ra;
      b.Rating = rb;
      SaveUserLocked(a);
      SaveUserLocked(b);
      RankLocked(beforeA, a);
      RankLocked(beforeB, b);
      run.Info.Users[0].RatingAfterMatch = ra;
      run.Info.Users[1].RatingAfterMatch = rb;
    } else if (s.MatchWinner == 0) {
      User& u = UserLocked(run.Info.Users[0].Id);
      if (const rules::Difficulty* d = _content.FindDifficulty(run.DifficultyId)) {
        // The gold is paid on every win, while the difficulty is entered in Cleared just once.
        // That list is what opens the next difficulty in IsOpenLocked.
        u.Gold += d->Reward;
        if (std::find(u.Cleared.begin(), u.Cleared.end(), d->Id) == u.Cleared.end())
          u.Cleared.push_back(d->Id);
      }
      SaveUserLocked(u);
    }
  }
  StopWatchingLiveness(run);
  // From here on SeatOf refuses further calls and Publish takes its closing branch.
  run.Over = true;
}

void Service::Forget(Run& run) {
  {
    // A player's pending entry is erased only if it still names this match, as it may already
    // point to another one.
    std::lock_guard lock(_registryMutex);
    _runs.erase(run.Key);
    for (const rules::MatchUser& u : run.Info.Users)
      if (auto it = _pendingOf.find(u.Id); it != _pendingOf.end() && it->second == run.Key)
        _pendingOf.erase(it);
  }
  // Without this, LoadRuns would bring the finished match back at the next start.
  _services.Databases.Get("match-states").Write(run.Key, nullptr);
}

// --- Retention ----------------------------------------------------------------------------------

void Service::KeepUntil(Removal removal, rules::Millis at) {
  // Entries are ordered by the time they fall due, which lets RemoveExpired take them from the
  // front.
  std::lock_guard lock(_removalMutex);
  _removals.emplace(at, std::move(removal));
}

void Service::RemoveExpired(rules::Millis now) {
  // Due entries are moved out under the lock and the databases are written after its release, so
  // KeepUntil does not wait for storage.
  std::vector<Removal> due;
  {
    std::lock_guard lock(_removalMutex);
    // Entries due exactly now are included: with times 1000, 2000 and 3000 and now at 2000, the
    // first two go.
    auto end = _removals.upper_bound(now);
    for (auto it = _removals.begin(); it != end; ++it) due.push_back(std::move(it->second));
    _removals.erase(_removals.begin(), end);
  }
  if (due.empty()) return;
  srv::Database& liveness = _services.Databases.Get("connection-check");
  srv::Database& queues = _services.Databases.Get("match-queues");
  for (const Removal& r : due) {
    // The liveness list goes first: its writes are allowed only while the match node names the
    // writer, so nothing can bring it back once both are gone.
    if (r.Type == kOnlineType) liveness.Write(r.Id, nullptr);
    _services.Databases.Get(r.Type).Write(r.Id, nullptr);
    // A queue entry goes only while it still points at this match (the player may have queued again).
    for (const std::string& uid : r.Players)
      queues.Update(uid, [&](const json& entry) {
        // A null result removes the queue entry; returning the entry itself leaves it as it was.
        return entry.is_object() && entry.value("matchPath", std::string()) == r.Id ? json() : entry;
      });
  }
  malloc_trim(0);  // hand the freed nodes' memory back to the system
}

// Must run after LoadRuns: a match not yet in _runs would be taken for finished and scheduled for
// removal.
void Service::LoadFinished() {
  const rules::Millis now = NowMs();
  const rules::Millis keep = static_cast<rules::Millis>(_options.KeepFinishedSeconds * 1000);
  std::set<std::string> running;
  {
    std::lock_guard lock(_registryMutex);
    for (const auto& [key, run] : _runs) running.insert(key);
  }
  // Every match node without a running match is finished: it is kept from its last update on.
  // Liveness lists without a match node are left-overs and go at the next sweep.
  std::set<std::string> seen;
  for (const char* type : {kOnlineType, kSoloType}) {
    const json all = _services.Databases.Get(type).Read("");
    if (!all.is_object()) continue;
    for (const auto& [id, node] : all.items()) {
      if (running.count(std::string(type) + "/" + id)) continue;
      Removal removal{type, id, {}};
      rules::Millis updated = now;
      // The field is accepted in any letter case. A node without a whole-number time counts as
      // updated now and is kept for the full period.
      if (const json* at = node.is_object() ? Key(node, "updatedat") : nullptr; at && at->is_number_integer())
        updated = at->get<rules::Millis>();
      for (const std::string& uid : srv::AccessRules::Players(node)) removal.Players.push_back(uid);
      // With a keep time of 60 s, a match updated 20 s ago goes in 40 s and one updated 90 s ago
      // goes at once. A time in the future is capped at 60 s from now.
      KeepUntil(std::move(removal), std::clamp(updated + keep, now, now + keep));
      if (std::string(type) == kOnlineType) seen.insert(id);
    }
  }
  const json lists = _services.Databases.Get("connection-check").Read("");
  if (lists.is_object())
    for (const auto& [id, list] : lists.items())
      if (!seen.count(id) && !running.count(std::string(kOnlineType) + "/" + id))
        KeepUntil(Removal{kOnlineType, id, {}}, now);
}

// --- Liveness -----------------------------------------------------------------------------------

void Service::WatchLiveness(const RunPtr& run) {
  {
    // Both seats begin as not alive, so an opponent who never reports can be ended once the
    // waiting time has passed. This is set before the watch is registered, so it cannot overwrite
    // what a callback reports.
    std::lock_guard live(run->LiveMutex);
    const rules::Millis now = NowMs();
    run->NotAliveSince = {now, now};  // until the list says otherwise
  }
  // The callback holds the run weakly, so a registered watch does not keep a finished match in
  // memory.
  std::weak_ptr<Run> weakRun = run;
  const size_t id = _services.Databases.Get("connection-check")
                        .Watch(run->Id, [weakRun, weak = weak_from_this()](const json& value) {
                          auto self = weak.lock();
                          auto r = weakRun.lock();
                          if (self && r) self->SeenLiveness(*r, value);
                        });
  // LiveMutex is not held across Watch, because the callback takes it as well.
  std::lock_guard live(run->LiveMutex);
  run->WatchId = id;
}

// Updates NotAliveSince, which ForceEndMatch reads. An unreadable list changes nothing, and a
// player missing from the list keeps the previous state.
void Service::SeenLiveness(Run& run, const json& list) {
  if (!list.is_array()) return;
  // An entry that spells a field twice reads differently depending on the spelling picked; the
  // clients take such a list as unreadable, and so does the server.
  for (const json& entry : list)
    if (srv::AccessRules::HasTwoSpellings(entry)) return;
  const rules::Millis now = NowMs();
  std::lock_guard live(run.LiveMutex);
  for (const json& entry : list) {
    if (!entry.is_object()) continue;
    const json* uid = Key(entry, "userid");
    const json* alive = Key(entry, "isalive");
    if (!uid || !uid->is_string()) continue;
    const int p = run.IndexOf(uid->get<std::string>());
    if (p < 0) continue;
    // Only a boolean true counts as alive; a missing or mistyped field counts as not alive. The
    // first such time is kept: reports at 5000 and 9000 leave 5000, so repeated reports do not
    // restart the wait.
    if (alive && alive->is_boolean() && alive->get<bool>())
      run.NotAliveSince[p].reset();
    else if (!run.NotAliveSince[p])
      run.NotAliveSince[p] = now;
  }
}

// The id is swapped out under the lock, so a second call finds nothing to unwatch. Unwatch runs
// after the release because the callback needs the same mutex.
void Service::StopWatchingLiveness(Run& run) {
  std::optional<size_t> id;
  {
    std::lock_guard live(run.LiveMutex);
    id.swap(run.WatchId);
  }
  if (id) _services.Databases.Get("connection-check").Unwatch(*id);
}

// --- Storage ------------------------------------------------------------------------------------

void Service::SaveRun(const Run& run) {
  // Writes what ReadRun needs to continue the match after a restart, including the state of
  // run.Ai. The key is type/id, so records lie grouped by type, as LoadRuns expects.
  json users = json::array();
  for (const rules::MatchUser& u : run.Info.Users) users.push_back(UserRecord(u));
  json record = {
      {"Type", run.Type},
      {"Id", run.Id},
      {"State", rules::SaveState(run.State)},
      {"Users", std::move(users)},
      {"ConfigId", run.Info.ConfigId},
      {"Online", run.Online},
      {"Started", run.Started},
      {"CreatedAt", run.CreatedAt},
      {"JoinDeadline", run.JoinDeadline},
      {"NextGameAt", run.NextGameAt},
      {"ComputerAt", run.ComputerAt},
      {"Computer", run.Computer},
      {"Play", static_cast<int>(run.Play)},
      {"DifficultyId", run.DifficultyId},
      {"Ai", {Hex(run.Ai.Word(0)), Hex(run.Ai.Word(1)), Hex(run.Ai.Word(2)), Hex(run.Ai.Word(3))}}};
  _services.Databases.Get("match-states").Write(run.Key, std::move(record));
}

// Returns false on any missing or malformed field. The run may then be half filled and must be
// thrown away.
bool Service::ReadRun(Run& run, const std::string& type, const std::string& id, const json& record) {
  try {
    auto state = rules::LoadState(record.at("State"));
    if (!state) throw std::runtime_error("unreadable state");
    run.Type = type;
    run.Id = id;
    run.Key = std::string(type) + "/" + id;
    run.State = *state;
    const json& users = record.at("Users");
    for (int i = 0; i < 2; ++i) run.Info.Users[i] = ReadMatchUser(users.at(i));
    run.Info.Id = id;
    run.Info.ConfigId = record.at("ConfigId").get<std::string>();
    // Taken from the server's present options, not from the record, so a changed setting also
    // applies to restored matches.
    run.Info.RevealDeckOrder = _options.RevealDeckOrder;
    run.Online = record.at("Online").get<bool>();
    run.Started = record.at("Started").get<bool>();
    run.CreatedAt = record.at("CreatedAt").get<rules::Millis>();
    run.JoinDeadline = record.at("JoinDeadline").get<rules::Millis>();
    run.NextGameAt = record.at("NextGameAt").get<rules::Millis>();
    run.Computer = record.at("Computer").get<int>();
    // The clamp keeps a stray number within 0 to 2 before the cast: 7 becomes 2.
    run.Play = static_cast<rules::Strategy>(std::clamp(record.at("Play").get<int>(), 0, 2));
    run.DifficultyId = record.at("DifficultyId").get<std::string>();
    const json& ai = record.at("Ai");
    for (int i = 0; i < 4; ++i) run.Ai.SetWord(i, std::stoull(ai.at(i).get<std::string>(), nullptr, 16));
    // Optional, unlike the fields above: a record without it still loads, with no move planned.
    run.ComputerAt = record.value("ComputerAt", rules::Millis{0});
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Restores the saved matches in two passes: first it reads them and deletes damaged records, then
// it registers each run and restarts its watch and timers.
void Service::LoadRuns() {
  srv::Database& states = _services.Databases.Get("match-states");
  const json all = states.Read("");
  if (!all.is_object()) return;
  std::vector<RunPtr> loaded;
  for (const char* type : {kOnlineType, kSoloType}) {
    if (!all.contains(type) || !all[type].is_object()) continue;
    for (const auto& [id, record] : all[type].items()) {
      auto run = std::make_shared<Run>();
      if (!ReadRun(*run, type, id, record)) {
        states.Write(std::string(type) + "/" + id, nullptr);  // damaged: the match cannot go on
        continue;
      }
      loaded.push_back(run);
    }
  }
  for (const RunPtr& run : loaded) {
    {
      std::lock_guard lock(_registryMutex);
      _runs[run->Key] = run;
      // Online matches still waiting to start get their players' pending entries back.
      if (run->Online && !run->Started)
        for (const rules::MatchUser& u : run->Info.Users) _pendingOf[u.Id] = run->Key;
    }
    if (run->Online) WatchLiveness(run);
    std::lock_guard lock(run->Mutex);
    if (run->Started && run->State.Stage == rules::Phase::Running && run->State.Turn == run->Computer) {
      // The computer's delay is drawn anew from the present time and replaces the saved one,
      // whereas NextGameAt below keeps its saved time.
      run->ComputerAt = NowMs() + ComputerDelay(*run);
      ScheduleWake(run->Key, run->ComputerAt);
    }
    if (run->NextGameAt != 0) ScheduleWake(run->Key, run->NextGameAt);
  }
}

}  // namespace game
