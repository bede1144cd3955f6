// Users: records created at the first lookup, the tutorial flag, names, avatars and the ranking.
#include <algorithm>
#include <set>
#include <vector>

#include "server/game/records.hpp"
#include "server/game/service.hpp"

namespace game {

using nlohmann::json;
using namespace detail;

namespace {

constexpr size_t kRankingSize = 100;
constexpr size_t kMaxNameLength = 21;

// A default name that stays the same for a user: "Player" and four digits from the user id.
std::string DefaultName(const std::string& uid) {
  uint32_t h = 2166136261u;
  for (unsigned char c : uid) h = (h ^ c) * 16777619u;
  return "Player " + std::to_string(1000 + h % 9000);
}

// User ids come from the sign-in; they are keys of the databases, so they must be plain.
void CheckUid(const std::string& uid) {
  if (uid.empty() || uid.size() > 128 || !std::all_of(uid.begin(), uid.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
      }))
    Denied("The caller's user id cannot be used.");
}

// The lobby's rules for names: 1 to 21 characters, only letters, digits, spaces and commas, and not
// only spaces. Returns the reason a name is refused, or nothing.
std::optional<std::string> NameProblem(const std::string& name) {
  if (name.empty()) return "The name must not be empty.";
  if (name.size() > kMaxNameLength) return "The name can have at most 21 characters.";
  for (unsigned char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == ',';
    if (!ok) return "The name may hold only letters, digits, spaces and commas.";
  }
  if (name.find_first_not_of(' ') == std::string::npos) return "The name must not be only spaces.";
  return std::nullopt;
}

Service::User ReadUser(const std::string& uid, const json& j, int startRating) {
  Service::User u;
  u.Id = uid;
  u.Name = j.value("Name", DefaultName(uid));
  u.Rating = j.contains("Rating") && j["Rating"].is_number_integer() ? j["Rating"].get<int>() : startRating;
  u.Gold = j.contains("Gold") && j["Gold"].is_number_integer() ? j["Gold"].get<int>() : 0;
  u.DidTutorial = j.value("DidTutorial", false);
  u.AvatarImageName = j.value("AvatarImageName", std::string("0"));
  u.CharacterId = j.value("CharacterId", std::string());
  if (j.contains("Cleared") && j["Cleared"].is_array())
    for (const json& id : j["Cleared"])
      if (id.is_string()) u.Cleared.push_back(id.get<std::string>());
  return u;
}

}  // namespace

json Service::UserJson(const User& u) {
  return {{"Id", u.Id},
          {"Name", u.Name},
          {"Rating", u.Rating},
          {"Gold", u.Gold},
          {"DidTutorial", u.DidTutorial},
          {"AvatarImageName", u.AvatarImageName}};
}

void Service::LoadUsers() {
  const json all = _services.Databases.Get("users").Read("users");
  std::lock_guard lock(_usersMutex);
  if (all.is_object()) {
    for (const auto& [uid, record] : all.items()) {
      if (!record.is_object()) continue;
      User u = ReadUser(uid, record, _content.StartRating);
      _byRating.insert({-u.Rating, uid});
      _users.emplace(uid, std::move(u));
    }
  }
  WriteRankingLocked();
}

Service::User& Service::UserLocked(const std::string& uid) {
  CheckUid(uid);
  if (Clustered()) {
    // Another server may have made or changed the user: take the stored record.
    bool dirty = false;
    {
      std::lock_guard lock(_dirtyMutex);
      dirty = _dirtyUsers.erase(uid) > 0;
    }
    auto known = _users.find(uid);
    if (dirty || known == _users.end()) {
      // As applied here: its user lock, taken by the callers that change it, brought the latest in.
      const json record = Applied("users", "users/" + uid);
      if (record.is_object()) {
        User u = ReadUser(uid, record, _content.StartRating);
        if (known != _users.end()) _byRating.erase({-known->second.Rating, uid});
        _byRating.insert({-u.Rating, uid});
        User& stored = _users[uid];
        stored = std::move(u);
        return stored;
      }
    }
  }
  auto it = _users.find(uid);
  if (it != _users.end()) return it->second;
  User u;
  u.Id = uid;
  u.Name = DefaultName(uid);
  u.Rating = _content.StartRating;
  u.CharacterId = _content.Characters.front().Id;
  User& stored = _users.emplace(uid, std::move(u)).first->second;
  SaveUserLocked(stored);
  _byRating.insert({-stored.Rating, uid});
  // Rewrite the ranking only when the new user is in it.
  size_t place = 0;
  for (auto at = _byRating.begin(); at != _byRating.end() && place < kRankingSize; ++at, ++place) {
    if (at->second == uid) {
      WriteRankingLocked();
      break;
    }
  }
  return stored;
}

void Service::SaveUserLocked(const User& u) {
  json record = UserJson(u);
  record["CharacterId"] = u.CharacterId;
  if (!u.Cleared.empty()) record["Cleared"] = u.Cleared;
  _services.Databases.Get("users").Write("users/" + u.Id, std::move(record));
}

void Service::RankLocked(const User& before, const User& after) {
  if (before.Rating == after.Rating && before.Name == after.Name &&
      before.AvatarImageName == after.AvatarImageName)
    return;
  _byRating.erase({-before.Rating, before.Id});
  _byRating.insert({-after.Rating, after.Id});
  WriteRankingLocked();
}

void Service::RefreshUsersLocked() {
  std::set<std::string> dirty;
  {
    std::lock_guard lock(_dirtyMutex);
    dirty = _dirtyUsers;
  }
  for (const std::string& uid : dirty) UserLocked(uid);
}

void Service::WriteRankingLocked() {
  // With other servers, the ranking is rewritten under its own lock from every user as stored.
  const Hold rankingLock = ClusterLock("ranking");
  if (Clustered()) RefreshUsersLocked();
  json ranking = json::array();
  for (const auto& [negRating, uid] : _byRating) {
    if (ranking.size() >= kRankingSize) break;
    const User& u = _users.at(uid);
    ranking.push_back(
        {{"Id", u.Id}, {"Name", u.Name}, {"Rating", u.Rating}, {"AvatarImageName", u.AvatarImageName}});
  }
  _services.Databases.Get("ranking").Write("", ranking.empty() ? json() : std::move(ranking));
}

json Service::LookupUser(const srv::CallContext& c, const json& data) {
  Params(data);
  // A client that starts again while its online match runs is told of it, so it can go back.
  json running = RunningMatchOf(c.Uid);
  std::lock_guard lock(_usersMutex);
  json user = UserJson(UserLocked(c.Uid));
  if (!running.is_null()) user["RunningMatch"] = std::move(running);
  return user;
}

json Service::RunningMatchOf(const std::string& uid) {
  if (Clustered()) RefreshDirty();  // matches made through other servers
  std::vector<RunPtr> runs;
  {
    std::lock_guard lock(_registryMutex);
    for (const auto& [key, run] : _runs) runs.push_back(run);
  }
  for (const RunPtr& run : runs) {
    std::lock_guard lock(run->Mutex);
    if (!run->Online || !run->Started || run->Over) continue;
    const int index = run->IndexOf(uid);
    if (index >= 0) return {{"MatchType", run->Type}, {"MatchPath", run->Id}, {"UserIndex", index}};
  }
  return nullptr;
}

json Service::CompleteTutorial(const srv::CallContext& c, const json& data) {
  Params(data);
  const Hold user = ClusterLock("user:" + c.Uid);
  std::lock_guard lock(_usersMutex);
  User& u = UserLocked(c.Uid);
  if (!u.DidTutorial) {
    u.DidTutorial = true;
    SaveUserLocked(u);
  }
  return UserJson(u);
}

json Service::UpdateUserName(const srv::CallContext& c, const json& data) {
  const std::string name = Text(data, "name");
  if (auto problem = NameProblem(name)) Invalid(*problem);
  const Hold user = ClusterLock("user:" + c.Uid);
  std::lock_guard lock(_usersMutex);
  User& u = UserLocked(c.Uid);
  const User before = u;
  u.Name = name;
  SaveUserLocked(u);
  RankLocked(before, u);
  return UserJson(u);
}

json Service::UpdateAvatarImageName(const srv::CallContext& c, const json& data) {
  const std::string avatar = Text(data, "avatarImageName");
  if (avatar != "0" && avatar != "1" && avatar != "2" && avatar != "3")
    Invalid("The avatar must be one of \"0\", \"1\", \"2\" and \"3\".");
  const Hold user = ClusterLock("user:" + c.Uid);
  std::lock_guard lock(_usersMutex);
  User& u = UserLocked(c.Uid);
  const User before = u;
  u.AvatarImageName = avatar;
  SaveUserLocked(u);
  RankLocked(before, u);
  return UserJson(u);
}

}  // namespace game
