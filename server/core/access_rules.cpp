// Access rules for client requests to the databases.
#include "server/core/access_rules.hpp"

#include "server/core/database.hpp"
#include "server/core/services.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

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

// The fields of a connection-check entry and the status keys a player may write into it. The keys
// name what the player is looking at; anything else would be shown to the opponent as it is.
constexpr std::string_view kEntryFields[] = {"userId", "isAlive", "StatusMessageKey"};
constexpr std::string_view kStatusKeys[] = {"", "matchSpeechCheckingCards", "matchSpeechCheckingSpells"};

// The connection-check field that `key` spells (any letter case), or nullptr.
const std::string_view* EntryField(std::string_view key) {
  for (const auto& field : kEntryFields)
    if (EqualNoCase(key, field)) return &field;
  return nullptr;
}

bool IsStatusKey(std::string_view key) {
  return std::find(std::begin(kStatusKeys), std::end(kStatusKeys), key) != std::end(kStatusKeys);
}

struct ConnectionEntry {
  std::string UserId;
  bool IsAlive = false;
  std::string StatusMessageKey;
};

// One entry as a player may write it: keys in any letter case, each field once, a string userId, a
// boolean isAlive and a known status key; nullopt otherwise.
std::optional<ConnectionEntry> ReadEntry(const json& entry) {
  if (!entry.is_object() || AccessRules::HasTwoSpellings(entry)) return std::nullopt;
  ConnectionEntry out;
  bool hasUser = false;
  for (const auto& [key, value] : entry.items()) {
    const std::string_view* field = EntryField(key);
    if (!field) return std::nullopt;
    if (*field == "userId") {
      if (!value.is_string()) return std::nullopt;
      out.UserId = value.get<std::string>();
      hasUser = true;
    } else if (*field == "isAlive") {
      if (!value.is_boolean()) return std::nullopt;
      out.IsAlive = value.get<bool>();
    } else {
      if (!value.is_string()) return std::nullopt;
      out.StatusMessageKey = value.get<std::string>();
      if (!IsStatusKey(out.StatusMessageKey)) return std::nullopt;
    }
  }
  if (!hasUser) return std::nullopt;
  return out;
}

// Why a connection-check write from `uid` may not turn `before` into `after`, or nullopt when it may.
// Two spellings of one field in an entry are a malformed value (TreeError), not a refusal.
std::optional<std::string> CheckConnectionList(const json& before, const json& after) {
  if (!before.is_array() || before.empty()) return "the connection-check node does not exist";
  if (!after.is_array() || after.size() != before.size())
    return "a connection-check write must keep one entry per player";
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (AccessRules::HasTwoSpellings(after[i])) throw TreeError("a connection-check entry holds two spellings of one key");
    const auto was = ReadEntry(before[i]);
    const auto now = ReadEntry(after[i]);
    if (!now) {
      for (const auto& [key, value] : after[i].items()) {
        const std::string_view* field = EntryField(key);
        if (!field) return "a connection-check entry holds only userId, isAlive and StatusMessageKey";
        if (*field == "isAlive" && !value.is_boolean()) return "isAlive must be a boolean";
        if (*field == "StatusMessageKey" && !value.is_string()) return "StatusMessageKey must be a text";
        if (*field == "StatusMessageKey" && !IsStatusKey(value.get<std::string>()))
          return "StatusMessageKey must be empty, matchSpeechCheckingCards or matchSpeechCheckingSpells";
      }
    }
    if (!was || !now || was->UserId != now->UserId) return "a connection-check write must keep the entries' user ids";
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

bool AccessRules::HasTwoSpellings(const json& entry) {
  if (!entry.is_object()) return false;
  bool seen[std::size(kEntryFields)] = {};
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    const std::string_view* field = EntryField(it.key());
    if (!field) continue;
    bool& mark = seen[static_cast<std::size_t>(field - kEntryFields)];
    if (mark) return true;
    mark = true;
  }
  return false;
}

void AccessRules::Prepare(DatabaseImpl& db) {
  if (IsMatchDatabase(db.Name())) db.SetReaders([](const json& node) { return Players(node); });
}

std::vector<std::string> AccessRules::MatchPlayers(std::string_view db, const std::string& matchId) const {
  // Players reads the stored form as well (its lists are objects), so the node is not copied.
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
