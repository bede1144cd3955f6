// The stores of the server: what every store does (Store), and the SQLite store (WAL mode) that keeps
// database nodes, users and refresh tokens in one file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace srv {

// A failure of the store (disk full, corrupt file...); the change it was making did not happen.
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One row change of a database's stored records.
struct RowOp {
  enum class Kind {
    Put,         // write the row Key with Value
    Erase,       // delete the row Key
    EraseBelow,  // delete every row whose key starts with Key + "/"
    EraseAll,    // delete every row of the database
  };
  Kind What = Kind::Put;
  std::string Key;
  std::string Value;
};

// One change of one database: row operations applied in order, all in one transaction.
struct Change {
  std::string Db;
  std::vector<RowOp> Ops;
  // The write the rows come from: the node's path ("a/b"; "" for the root) and its new value in stored
  // form as JSON text ("null" deletes). A store shared by several servers hands it to the others.
  std::string WrittenPath;
  std::string WrittenValue = "null";
};

class Cluster;

// What the databases and the sign-in need from a store. Every call is thread-safe.
class Store {
 public:
  virtual ~Store() = default;

  // Names of the databases that have stored nodes.
  virtual std::vector<std::string> DatabaseNames() = 0;
  // The stored rows of one database: (the node's path "a/b", JSON text); the key "" holds a scalar root.
  virtual std::vector<std::pair<std::string, std::string>> LoadDatabase(std::string_view db) = 0;

  // Queues `change` for the next group commit and returns its ticket (tickets grow in queue order).
  // Throws StorageError once a commit has failed: the store then takes no more changes.
  virtual std::uint64_t Enqueue(Change change) = 0;
  // Waits until the change with `ticket` is committed; throws StorageError when its commit failed,
  // unless `rethrow` is false.
  virtual void WaitCommitted(std::uint64_t ticket, bool rethrow = true) = 0;
  enum class TicketState { Waiting, Committed, Failed };
  virtual TicketState State(std::uint64_t ticket) = 0;
  // Throws StorageError once a commit has failed.
  virtual void CheckWritable() = 0;
  // The ticket of the last change handed over (0 before the first).
  virtual std::uint64_t LastTicket() = 0;
  // Enqueue and wait.
  void Commit(Change change) { WaitCommitted(Enqueue(std::move(change))); }
  // Calls `done` once the change with `ticket` is committed or its commit failed (State tells which):
  // at once when it already is, otherwise later from a thread of the store. This one waits for it here.
  virtual void WhenCommitted(std::uint64_t ticket, std::function<void()> done) {
    WaitCommitted(ticket, /*rethrow=*/false);
    done();
  }
  // Waits until every WhenCommitted callback handed over so far has run.
  virtual void WaitForCallbacks() {}

  struct UserRow {
    std::string Uid;
    std::int64_t ValidSince = 0;  // id tokens issued before this time (seconds) are refused
  };
  virtual std::vector<UserRow> LoadUsers() = 0;
  // Creates a user together with its first refresh token (stored as a hash).
  virtual void InsertUser(std::string_view uid, std::int64_t createdAt, std::string_view refreshHash) = 0;
  // The user of a refresh token that is not revoked, or nullopt.
  virtual std::optional<std::string> FindRefreshToken(std::string_view refreshHash) = 0;
  // Revokes every refresh token of `uid` and refuses its id tokens issued before `validSince`.
  virtual void RevokeUser(std::string_view uid, std::int64_t validSince) = 0;
  // The "valid since" time of one user, or nullopt when there is no such user.
  virtual std::optional<std::int64_t> FindUser(std::string_view uid) = 0;

  // The coordination of the servers sharing this store, or nullptr when the store is this server's own.
  virtual srv::Cluster* Cluster() { return nullptr; }
};

// One SQLite file. Every call is thread-safe. A database node is stored as records: one row per node at
// depth 2 ("matchId/field", "users/uid"), or at a shallower depth where the value there is not an object,
// so that a change rewrites only the records it touches. Changes are queued and committed many together
// in one transaction (group commit) by whichever waiting writer finds no commit running: Enqueue hands
// one over and gives its ticket, WaitCommitted waits until it is on disk, WhenCommitted has a thread of
// the store commit it and call back. Lookups of refresh tokens use a connection of their own, so
// they never wait for a commit. The write-ahead log is checkpointed by a further thread and connection,
// so that no commit waits for a checkpoint's disk flush.
class Storage final : public Store {
 public:
  // Opens or creates the file. `fullSync` makes every commit wait for the disk (survives power loss);
  // otherwise commits survive a killed process but may be lost on power loss.
  Storage(const std::filesystem::path& file, bool fullSync);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Names of the databases that have stored nodes.
  std::vector<std::string> DatabaseNames() override;
  // The stored rows of one database: (the node's path "a/b", JSON text); the key "" holds a scalar root.
  // A file of an earlier version holds one row per top-level node; its rows read the same way.
  std::vector<std::pair<std::string, std::string>> LoadDatabase(std::string_view db) override;

  // Queues `change` for the next group commit and returns its ticket (tickets grow in queue order).
  // Throws StorageError once a commit has failed: the store then takes no more changes.
  std::uint64_t Enqueue(Change change) override;
  // Waits until the change with `ticket` is committed (committing the queue itself when no other
  // thread does); throws StorageError when its commit failed, unless `rethrow` is false.
  void WaitCommitted(std::uint64_t ticket, bool rethrow = true) override;
  TicketState State(std::uint64_t ticket) override;
  // Throws StorageError once a commit has failed.
  void CheckWritable() override;
  // The ticket of the last change handed over (0 before the first).
  std::uint64_t LastTicket() override;
  // Without waiting: `done` runs on the store's committing thread, which commits what it is owed.
  void WhenCommitted(std::uint64_t ticket, std::function<void()> done) override;
  void WaitForCallbacks() override;

  // Replaces the node `key` of `db` (a top-level key or a record path "a/b"; nullopt deletes it and
  // everything below it); also drops a scalar root row. Committed before it returns.
  void PutChild(std::string_view db, std::string_view key, const std::optional<std::string>& json);

  std::vector<UserRow> LoadUsers() override;
  // Creates a user together with its first refresh token (stored as a hash).
  void InsertUser(std::string_view uid, std::int64_t createdAt, std::string_view refreshHash) override;
  // The user of a refresh token that is not revoked, or nullopt.
  std::optional<std::string> FindRefreshToken(std::string_view refreshHash) override;
  // Revokes every refresh token of `uid` and refuses its id tokens issued before `validSince`.
  void RevokeUser(std::string_view uid, std::int64_t validSince) override;
  std::optional<std::int64_t> FindUser(std::string_view uid) override;

 private:
  void Exec(const char* sql);
  sqlite3_stmt* Prepare(const char* sql);
  sqlite3_stmt* PrepareRead(const char* sql);  // on the reading connection
  [[noreturn]] void Fail(const char* what);

  static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);
  void RunCheckpoints(std::filesystem::path file);
  void RunCommitter();  // commits what WhenCommitted is owed and runs its callbacks
  void CommitQueuedLocked(std::unique_lock<std::mutex>& lock);  // _queueMutex held by `lock`
  void ApplyLocked(const std::vector<Change>& batch);

  std::mutex _mutex;  // guards the writing connection and its statements
  sqlite3* _db = nullptr;
  sqlite3_stmt* _put = nullptr;  // the row statements of the commits, kept between them
  sqlite3_stmt* _erase = nullptr;
  sqlite3_stmt* _eraseBelow = nullptr;
  sqlite3_stmt* _eraseAll = nullptr;

  std::mutex _readMutex;  // guards the reading connection
  sqlite3* _reader = nullptr;

  std::mutex _queueMutex;  // guards the commit queue and the tickets
  std::condition_variable _committedWake;
  std::vector<Change> _queue;
  std::uint64_t _lastTicket = 0;
  std::uint64_t _committed = 0;
  std::uint64_t _failedFrom = 0;  // the first ticket of a failed commit; 0 while none failed
  std::string _failure;
  bool _committing = false;  // a waiter is committing the queue
  std::multimap<std::uint64_t, std::function<void()>> _owed;  // WhenCommitted callbacks by ticket
  bool _runningCallbacks = false;
  bool _stoppingCommitter = false;
  std::thread _committer;

  int _walFrames = 0;  // frames in the write-ahead log after the last commit; guarded by _mutex

  std::mutex _checkpointMutex;
  std::condition_variable _checkpointWake;
  bool _checkpointWanted = false;
  bool _stopping = false;
  std::thread _checkpointer;
};

}  // namespace srv
