// The plug-in API of the backend server: what game code registers and uses (functions, databases, IO).
//
// Node layout that the access rules expect (database name, then the path inside that database):
//   "matches" / "<matchId>"          a match snapshot; clients may read it when their uid is in Users[].Id
//   "single-matches" / "<matchId>"   the same for solo matches
//   "connection-check" / "<matchId>" the liveness list of the online match "matches"/"<matchId>"; read and
//                                    written by that match's players; a client write must keep the entries'
//                                    "userId" values in list order (the server creates the node)
//   "match-queues" / "<uid>"         a player's queue entry, readable only by that player
//   "ranking" / ""                   the ranking (the whole database), readable by every signed-in user
// So a "matchPath" handed to clients is the bare "<matchId>" and a "matchQueuePath" the bare "<uid>".
// Everything else is server-only. Keys may not contain . $ # [ ] / or control characters.
// app/server calls `void game::Install(srv::Services&)` from "server/game/install.hpp" at start-up and links
// the CMake target `orvane_server_game` when it exists.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace srv {

// Who calls a function: the verified user id of the id token, and the caller's locale (may be empty).
struct CallContext {
  std::string Uid;
  std::string Locale;
};

// Thrown by a function handler to answer with a canonical status ("INVALID_ARGUMENT", "NOT_FOUND",
// "FAILED_PRECONDITION", "PERMISSION_DENIED", "ALREADY_EXISTS", "ABORTED", ...) and a message for the caller.
// Details, when not null, go to the caller as the error's "details" (e.g. {"reason": KEY}).
struct FunctionError : std::runtime_error {
  std::string Status;
  nlohmann::json Details;
  FunctionError(std::string status, std::string msg, nlohmann::json details = nullptr);
};

// A callable function: receives the caller and the call's "data" value, returns the JSON result.
// Runs on a worker thread; may block briefly (database calls are fine).
using FunctionHandler = std::function<nlohmann::json(const CallContext&, const nlohmann::json& data)>;

// The registry of callable functions by name. Thread-safe.
class Functions {
 public:
  // Registers (or replaces) the handler for `name`.
  void Register(std::string name, FunctionHandler h);
  // Returns the handler for `name`, or an empty function when there is none.
  FunctionHandler Find(std::string_view name) const;

 private:
  mutable std::mutex _mutex;
  std::map<std::string, FunctionHandler, std::less<>> _handlers;
};

class Cluster;
class DatabaseImpl;
class Store;

// One named realtime JSON database. Every operation is thread-safe and changes are totally ordered:
// each change is stored durably, then delivered to listeners in the order it was made.
// Paths are "a/b/c" (leading and trailing slashes ignored; "" or "/" is the root). The Database API is
// server-side code and bypasses the access rules. Invalid paths or values throw std::invalid_argument.
class Database {
 public:
  // The node's value: null when absent; objects whose keys are exactly "0".."n-1" come back as arrays.
  nlohmann::json Read(std::string_view path) const;
  // Replaces the node with `value` (arrays are stored as objects keyed "0", "1", ...); null deletes.
  void Write(std::string_view path, nlohmann::json value);
  // Atomic read-modify-write: `fn` gets the current value (as Read gives it) and returns the new one.
  // `fn` runs under the database's lock: it must not call back into this database.
  void Update(std::string_view path, std::function<nlohmann::json(const nlohmann::json& current)> fn);
  // A server-side listener: `cb` gets the current value first, then the whole value after every change
  // that touches the node (at, below or above it), in the order of the changes. Callbacks run after the
  // change is stored, outside the database's lock, on the thread of a writer (usually the one that made
  // the change, possibly before Watch or Write returns on another thread) or of the store's commits;
  // they may call into the database but should be quick, as they hold up later values. Returns an id for Unwatch.
  std::size_t Watch(std::string_view path, std::function<void(const nlohmann::json& value)> cb);
  // Removes a server-side listener; after it returns the callback is not called again (unless it is
  // running right now on another thread).
  void Unwatch(std::size_t id);

  explicit Database(std::shared_ptr<DatabaseImpl> impl);
  DatabaseImpl& Impl() const { return *_impl; }

 private:
  std::shared_ptr<DatabaseImpl> _impl;
};

// All named databases of the server; a database is created on first use. Thread-safe.
class Databases {
 public:
  // `onCreate` (may be empty) prepares each database when it is first opened.
  explicit Databases(Store& storage, std::function<void(DatabaseImpl&)> onCreate = {});
  ~Databases();
  // The database called `name` (e.g. "matches"; letters, digits, '-' and '_', at most 63 characters;
  // throws std::invalid_argument otherwise). The reference stays valid for the server's lifetime.
  Database& Get(std::string_view name);
  // The database called `name` if it has been opened, else nullptr.
  Database* Find(std::string_view name);
  // Removes every listener of every database (at shutdown) and returns them.
  std::vector<std::shared_ptr<void>> DetachAll();

 private:
  Store& _storage;
  std::function<void(DatabaseImpl&)> _onCreate;
  std::mutex _mutex;
  std::map<std::string, std::unique_ptr<Database>, std::less<>> _databases;
};

// The server clock; tests may replace it to move time without sleeping.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// What the server hands to plug-in code at start-up (game::Install).
struct Services {
  srv::Functions& Functions;
  srv::Databases& Databases;
  boost::asio::io_context& Io;  // the server's IO context (for timers); do not block on it
  boost::asio::thread_pool& Workers;  // the pool that runs function handlers: post blocking work here
  const nlohmann::json& Config;  // the "game" section of the config file (an object; empty when absent)
  Clock Now;                     // current time of the server
  // Set when several servers share the store: cluster-wide locks and the changes of the others.
  srv::Cluster* Cluster = nullptr;
};

}  // namespace srv
