// Access rules for client requests to the databases.
#include "server/core/access_rules.hpp"

#include "server/core/database.hpp"
#include "server/core/services.hpp"

#include <algorithm>
#include <cctype>

namespace srv {

using nlohmann::json;

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The member of `object` named `key`, compared without regard to letter case (an exact match first).
const json* Member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto exact = object.find(std::string(key));
  if (exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (EqualNoCase(it.key(), key)) return &*it;
  return nullptr;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsMatchDatabase(std::string_view db) { return db == "matches" || db == "single-matches"; }

// The "userId" of one connection-check entry, or nullopt when it has none.
std::optional<std::string> EntryUser(const json& entry) {
  const json* id = Member(entry, "userId");
  if (!id || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

// Why a connection-check write from `uid` may not turn `before` into `after`, or nullopt when it may.
std::optional<std::string> CheckConnectionList(const json& before, const json& after) {
  if (!before.is_array() || before.empty()) return "the connection-check node does not exist";
  if (!after.is_array() || after.size() != before.size())
    return "a connection-check write must keep one entry per player";
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto was = EntryUser(before[i]);
    const auto now = after[i].is_object() ? EntryUser(after[i]) : std::nullopt;
    if (!was || !now || *was != *now) return "a connection-check write must keep the entries' user ids";
    for (const auto& [key, value] : after[i].items()) {
      if (EqualNoCase(key, "userId")) continue;
      if (EqualNoCase(key, "isAlive")) {
        if (!value.is_boolean()) return "isAlive must be a boolean";
      } else if (EqualNoCase(key, "StatusMessageKey")) {
        if (!value.is_string()) return "StatusMessageKey must be a text";
      } else {
        return "a connection-check entry holds only userId, isAlive and StatusMessageKey";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> AccessRules::Players(const json& matchNode) {
  std::vector<std::string> out;
  const json* users = Member(matchNode, "Users");
  if (!users || !(users->is_array() || users->is_object())) return out;
  for (const auto& user : *users) {
    const json* id = Member(user, "Id");
    if (id && id->is_string()) out.push_back(id->get<std::string>());
  }
  return out;
}

void AccessRules::Prepare(DatabaseImpl& db) {
  if (IsMatchDatabase(db.Name())) db.SetReaders([](const json& node) { return Players(node); });
}

std::vector<std::string> AccessRules::MatchPlayers(std::string_view db, const std::string& matchId) const {
  return _databases.Get(db).Impl().WithTopNode(matchId, [](const json& node) { return Players(node); });
}

void AccessRules::CheckRead(std::string_view db, const Path& path, const std::string& uid) const {
  if (uid.empty()) throw AccessDenied("permission denied: sign in first");
  if (IsMatchDatabase(db)) {
    if (path.empty()) throw AccessDenied("permission denied: only a match node can be read, not the whole database");
    if (!Contains(MatchPlayers(db, path[0]), uid))
      throw AccessDenied("permission denied: only the match's players may read it");
    return;
  }
  if (db == "connection-check") {
    if (path.empty()) throw AccessDenied("permission denied: only a match's node can be read, not the whole database");
    if (!Contains(MatchPlayers("matches", path[0]), uid))
      throw AccessDenied("permission denied: only the match's players may read it");
    return;
  }
  if (db == "match-queues") {
    if (path.empty() || path[0] != uid) throw AccessDenied("permission denied: a queue entry is readable only by its owner");
    return;
  }
  if (db == "ranking") return;
  throw AccessDenied("permission denied: the database " + std::string(db) + " is not readable by clients");
}

json AccessRules::Write(std::string_view db, const Path& path, const json& value, const std::string& uid) {
  if (uid.empty()) throw AccessDenied("permission denied: sign in first");
  if (db != "connection-check")
    throw AccessDenied("permission denied: the database " + std::string(db) + " is written only by the server");
  if (path.empty()) throw AccessDenied("permission denied: only a match's node can be written, not the whole database");
  if (!Contains(MatchPlayers("matches", path[0]), uid))
    throw AccessDenied("permission denied: only the match's players may write it");
  try {
    return _databases.Get(db).Impl().Write(path, value, CheckConnectionList);
  } catch (const WriteRefused& refused) {
    throw AccessDenied(std::string("permission denied: ") + refused.what());
  }
}

}  // namespace srv
