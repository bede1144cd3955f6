// The SQLite store of the server (WAL mode): database nodes, users and refresh tokens.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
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

// One SQLite file. Every call is thread-safe (one connection behind a mutex) and each change is one
// transaction, committed before the call returns. The write-ahead log is checkpointed by a thread of
// its own on a second connection, so that no write waits for a checkpoint's disk flush.
class Storage {
 public:
  // Opens or creates the file. `fullSync` makes every commit wait for the disk (survives power loss);
  // otherwise commits survive a killed process but may be lost on power loss.
  Storage(const std::filesystem::path& file, bool fullSync);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // Names of the databases that have stored nodes.
  std::vector<std::string> DatabaseNames();
  // The stored rows of one database: (top-level key, JSON text); the key "" holds a scalar root.
  std::vector<std::pair<std::string, std::string>> LoadDatabase(std::string_view db);
  // Replaces one top-level child of `db` (nullopt deletes it); also drops a scalar root row.
  void PutChild(std::string_view db, std::string_view key, const std::optional<std::string>& json);
  // Replaces the whole database `db` with `rows` (key, JSON text).
  void PutRoot(std::string_view db, const std::vector<std::pair<std::string, std::string>>& rows);

  struct UserRow {
    std::string Uid;
    std::int64_t ValidSince = 0;  // id tokens issued before this time (seconds) are refused
  };
  std::vector<UserRow> LoadUsers();
  // Creates a user together with its first refresh token (stored as a hash).
  void InsertUser(std::string_view uid, std::int64_t createdAt, std::string_view refreshHash);
  // The user of a refresh token that is not revoked, or nullopt.
  std::optional<std::string> FindRefreshToken(std::string_view refreshHash);
  // Revokes every refresh token of `uid` and refuses its id tokens issued before `validSince`.
  void RevokeUser(std::string_view uid, std::int64_t validSince);

 private:
  void Exec(const char* sql);
  sqlite3_stmt* Prepare(const char* sql);
  [[noreturn]] void Fail(const char* what);

  static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);
  void RunCheckpoints(std::filesystem::path file);

  std::mutex _mutex;
  sqlite3* _db = nullptr;
  int _walFrames = 0;  // frames in the write-ahead log after the last commit; guarded by _mutex

  std::mutex _checkpointMutex;
  std::condition_variable _checkpointWake;
  bool _checkpointWanted = false;
  bool _stopping = false;
  std::thread _checkpointer;
};

}  // namespace srv
