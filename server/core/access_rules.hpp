// Access rules for client requests to the databases (the Database API of server code bypasses them).
//
//   matches/<id>, single-matches/<id>  read: the players named in the node's Users[].Id; write: nobody
//   connection-check/<matchId>         read and write: the players of matches/<matchId>; a write must keep
//                                      the list's entries and their user ids in order, and each entry
//                                      holds one spelling each of userId, isAlive and a known status key
//   match-queues/<uid>                 read: that user; write: nobody
//   ranking (any path)                 read: every signed-in user; write: nobody
//   anything else                      nobody
#pragma once

#include "server/core/json_tree.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace srv {

class Databases;
class DatabaseImpl;

// A request that the rules refuse; the message says why. Nothing was changed.
struct AccessDenied : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AccessRules {
 public:
  explicit AccessRules(Databases& databases) : _databases(databases) {}

  // Prepares a database when it is opened (match databases tell listeners who may read each node).
  static void Prepare(DatabaseImpl& db);

  // Throws AccessDenied unless `uid` may read (or listen to) `path` of database `db`.
  void CheckRead(std::string_view db, const Path& path, const std::string& uid) const;
  // Writes `value` (null deletes) at `path` of `db` for `uid` if the rules allow it, atomically with
  // the check; returns the stored value. Throws AccessDenied, TreeError or StorageError.
  nlohmann::json Write(std::string_view db, const Path& path, const nlohmann::json& value, const std::string& uid);

  // The user ids in a match node's Users[].Id (keys matched without regard to letter case; lists may be
  // arrays or objects keyed "0", "1", ...).
  static std::vector<std::string> Players(const nlohmann::json& matchNode);
  // True when `entry` holds a field of a connection-check entry under two spellings ("isAlive" and
  // "ISALIVE"): readers that picked different spellings would disagree, so such an entry is unreadable.
  static bool HasTwoSpellings(const nlohmann::json& entry);

 private:
  std::vector<std::string> MatchPlayers(std::string_view db, const std::string& matchId) const;

  Databases& _databases;
};

}  // namespace srv
