// The SQLite store of the server.
#include "server/core/storage.hpp"

#include <sqlite3.h>

#include <memory>

namespace srv {
namespace {

// Finalizes a statement when it goes out of scope.
struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

void Bind(sqlite3_stmt* s, int i, std::string_view text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string Column(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
}

}  // namespace

Storage::Storage(const std::filesystem::path& file, bool fullSync) {
  if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string msg = _db ? sqlite3_errmsg(_db) : "out of memory";
    sqlite3_close(_db);
    _db = nullptr;
    throw StorageError("cannot open " + file.string() + ": " + msg);
  }
  sqlite3_busy_timeout(_db, 5000);
  try {
    Exec("PRAGMA journal_mode=WAL");
    Exec(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    // Whenever the log restarts from its beginning, cut the file back to this size.
    Exec("PRAGMA journal_size_limit=4194304");
    Exec("CREATE TABLE IF NOT EXISTS nodes (db TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
         " PRIMARY KEY (db, key)) WITHOUT ROWID");
    Exec("CREATE TABLE IF NOT EXISTS users (uid TEXT PRIMARY KEY, created_at INTEGER NOT NULL,"
         " valid_since INTEGER NOT NULL DEFAULT 0)");
    Exec("CREATE TABLE IF NOT EXISTS refresh_tokens (hash TEXT PRIMARY KEY, uid TEXT NOT NULL REFERENCES users(uid),"
         " created_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)");
    Exec("CREATE INDEX IF NOT EXISTS refresh_tokens_uid ON refresh_tokens(uid)");
  } catch (...) {
    sqlite3_close(_db);
    _db = nullptr;
    throw;
  }
  if (sqlite3_open_v2(file.c_str(), &_reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string msg = _reader ? sqlite3_errmsg(_reader) : "out of memory";
    sqlite3_close(_reader);
    sqlite3_close(_db);
    _db = _reader = nullptr;
    throw StorageError("cannot open " + file.string() + ": " + msg);
  }
  sqlite3_busy_timeout(_reader, 5000);
  // Replaces SQLite's own checkpoint-on-commit.
  sqlite3_wal_hook(_db, &Storage::OnWalCommit, this);
  _checkpointer = std::thread([this, file] { RunCheckpoints(file); });
  _committer = std::thread([this] { RunCommitter(); });
}

Storage::~Storage() {
  if (LastTicket()) WaitCommitted(LastTicket(), /*rethrow=*/false);  // whatever is still queued
  {
    std::lock_guard lock(_queueMutex);
    _stoppingCommitter = true;
  }
  _committedWake.notify_all();
  if (_committer.joinable()) _committer.join();
  {
    std::lock_guard lock(_checkpointMutex);
    _stopping = true;
  }
  _checkpointWake.notify_all();
  if (_checkpointer.joinable()) _checkpointer.join();
  for (sqlite3_stmt* s : {_put, _erase, _eraseBelow, _eraseAll}) sqlite3_finalize(s);
  sqlite3_close(_reader);
  sqlite3_close(_db);
}

int Storage::OnWalCommit(void* self, sqlite3* db, const char*, int pages) {
  static_cast<Storage*>(self)->_walFrames = pages;
  // Backstop when the checkpoint thread falls far behind or could not start: once the log is this long
  // the writer copies it itself (unless a pass of the thread is under way), so that it can restart.
  if (pages >= 8192) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (pages >= 1000) {
    auto* storage = static_cast<Storage*>(self);
    {
      std::lock_guard lock(storage->_checkpointMutex);
      storage->_checkpointWanted = true;
    }
    storage->_checkpointWake.notify_one();
  }
  return SQLITE_OK;
}

void Storage::RunCheckpoints(std::filesystem::path file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;  // the log then only grows until the next start, which checkpoints it
  }
  // A connection learns that the file is in WAL mode only when it first reads it; until then every
  // checkpoint is a no-op that still reports success. Read the schema once so that checkpoints work.
  sqlite3_busy_timeout(db, 1000);
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  // No busy waiting from here on: a checkpoint that finds the file locked is retried next round.
  sqlite3_busy_timeout(db, 0);
  std::unique_lock lock(_checkpointMutex);
  while (!_stopping) {
    _checkpointWake.wait_for(lock, std::chrono::seconds(5), [this] { return _checkpointWanted || _stopping; });
    if (_stopping) break;
    _checkpointWanted = false;
    lock.unlock();
    // A passive checkpoint copies the log without blocking the writer. On its own it never lets the log
    // restart while writes keep coming (each commit appends past what it copied), so the file would grow
    // without end. So passive passes repeat until one has copied every committed frame; then, with
    // writers held off on the store's mutex (this process's connection has no transaction open then), a
    // truncating checkpoint has nothing left to copy and only empties the log file. Should writes never
    // let it catch up, the last attempt truncates anyway and writes wait for the short remainder.
    constexpr int kAttempts = 8;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      int logFrames = 0;
      int copied = 0;
      if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) != SQLITE_OK ||
          logFrames <= 0)
        break;
      std::lock_guard writers(_mutex);
      if (_walFrames > copied && attempt < kAttempts) continue;
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      break;
    }
    lock.lock();
  }
  lock.unlock();
  sqlite3_close(db);
}

void Storage::Fail(const char* what) { throw StorageError(std::string(what) + ": " + sqlite3_errmsg(_db)); }

void Storage::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw StorageError(std::string("storage: ") + msg);
  }
}

sqlite3_stmt* Storage::Prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(_db, sql, -1, &s, nullptr) != SQLITE_OK) Fail("storage: prepare");
  return s;
}

sqlite3_stmt* Storage::PrepareRead(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(_reader, sql, -1, &s, nullptr) != SQLITE_OK)
    throw StorageError(std::string("storage: prepare: ") + sqlite3_errmsg(_reader));
  return s;
}

std::vector<std::string> Storage::DatabaseNames() {
  std::lock_guard lock(_readMutex);
  Statement st{PrepareRead("SELECT DISTINCT db FROM nodes ORDER BY db")};
  std::vector<std::string> out;
  while (sqlite3_step(st.s) == SQLITE_ROW) out.push_back(Column(st.s, 0));
  return out;
}

std::vector<std::pair<std::string, std::string>> Storage::LoadDatabase(std::string_view db) {
  std::lock_guard lock(_readMutex);
  Statement st{PrepareRead("SELECT key, value FROM nodes WHERE db = ?1 ORDER BY key")};
  Bind(st.s, 1, db);
  std::vector<std::pair<std::string, std::string>> out;
  int rc;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) out.emplace_back(Column(st.s, 0), Column(st.s, 1));
  if (rc != SQLITE_DONE) throw StorageError(std::string("storage: load: ") + sqlite3_errmsg(_reader));
  return out;
}

namespace {

// Runs `body` inside one transaction; rolls back when it throws.
template <class F>
void Transaction(sqlite3* db, F&& body) {
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw StorageError(std::string("storage: begin: ") + sqlite3_errmsg(db));
  try {
    body();
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw StorageError(std::string("storage: commit: ") + sqlite3_errmsg(db));
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void Step(sqlite3* db, sqlite3_stmt* s) {
  if (sqlite3_step(s) != SQLITE_DONE) throw StorageError(std::string("storage: write: ") + sqlite3_errmsg(db));
}

}  // namespace

void Storage::PutChild(std::string_view db, std::string_view key, const std::optional<std::string>& json) {
  Change change{std::string(db), {}, std::string(key), json ? *json : std::string("null")};
  change.Ops.push_back({RowOp::Kind::Erase, "", {}});
  change.Ops.push_back({RowOp::Kind::Erase, std::string(key), {}});
  change.Ops.push_back({RowOp::Kind::EraseBelow, std::string(key), {}});
  if (json) change.Ops.push_back({RowOp::Kind::Put, std::string(key), *json});
  Commit(std::move(change));
}

std::uint64_t Storage::Enqueue(Change change) {
  std::lock_guard lock(_queueMutex);
  if (_failedFrom) throw StorageError("storage: " + _failure);
  _queue.push_back(std::move(change));
  return ++_lastTicket;
}

void Storage::WaitCommitted(std::uint64_t ticket, bool rethrow) {
  std::unique_lock lock(_queueMutex);
  // The first waiter to find no commit running commits everything queued, for itself and the others
  // (group commit); the rest wait for it. A lone writer so commits on its own thread, with no hand-off.
  while (_committed < ticket) {
    if (_committing || _queue.empty()) {
      _committedWake.wait(lock);
      continue;
    }
    _committing = true;
    CommitQueuedLocked(lock);
    _committing = false;
    _committedWake.notify_all();
  }
  if (rethrow && _failedFrom && ticket >= _failedFrom) throw StorageError("storage: " + _failure);
}

Storage::TicketState Storage::State(std::uint64_t ticket) {
  std::lock_guard lock(_queueMutex);
  if (_committed < ticket) return TicketState::Waiting;
  return _failedFrom && ticket >= _failedFrom ? TicketState::Failed : TicketState::Committed;
}

void Storage::CheckWritable() {
  std::lock_guard lock(_queueMutex);
  if (_failedFrom) throw StorageError("storage: " + _failure);
}

std::uint64_t Storage::LastTicket() {
  std::lock_guard lock(_queueMutex);
  return _lastTicket;
}

void Storage::WhenCommitted(std::uint64_t ticket, std::function<void()> done) {
  {
    std::lock_guard lock(_queueMutex);
    if (_committed < ticket) {
      _owed.emplace(ticket, std::move(done));
      _committedWake.notify_all();
      return;
    }
  }
  done();
}

void Storage::WaitForCallbacks() {
  std::unique_lock lock(_queueMutex);
  _committedWake.wait(lock, [this] { return _owed.empty() && !_runningCallbacks; });
}

void Storage::RunCommitter() {
  std::unique_lock lock(_queueMutex);
  for (;;) {
    if (!_owed.empty() && _owed.begin()->first <= _committed) {
      // Callbacks run with no commit under way, so that one may write and wait for its own commit.
      const auto end = _owed.upper_bound(_committed);
      std::vector<std::function<void()>> due;
      for (auto it = _owed.begin(); it != end; ++it) due.push_back(std::move(it->second));
      _owed.erase(_owed.begin(), end);
      _runningCallbacks = true;
      lock.unlock();
      for (auto& done : due) {
        try {
          done();
        } catch (...) {  // a callback's failure is its own; the commits go on
        }
      }
      due.clear();
      lock.lock();
      _runningCallbacks = false;
      _committedWake.notify_all();
      continue;
    }
    // A change that is owed a callback is in the queue, or in the commit under way.
    if (!_owed.empty() && !_committing && !_queue.empty()) {
      _committing = true;
      CommitQueuedLocked(lock);
      _committing = false;
      _committedWake.notify_all();
      continue;
    }
    if (_owed.empty() && _stoppingCommitter) return;
    _committedWake.wait(lock);
  }
}

void Storage::CommitQueuedLocked(std::unique_lock<std::mutex>& lock) {
  std::vector<Change> batch;
  batch.swap(_queue);
  const std::uint64_t last = _lastTicket;
  const std::uint64_t first = last - batch.size() + 1;
  lock.unlock();
  std::string failure;
  try {
    std::lock_guard writer(_mutex);
    ApplyLocked(batch);
  } catch (const std::exception& e) {
    failure = e.what();
    if (failure.empty()) failure = "commit failed";
  }
  batch.clear();
  lock.lock();
  if (!failure.empty() && !_failedFrom) {
    // The changes of this batch were not stored. Later ones are refused too, since they may build on
    // these; the server then answers every write with an error until it restarts.
    _failedFrom = first;
    _failure = failure;
  }
  _committed = last;
}

void Storage::ApplyLocked(const std::vector<Change>& batch) {
  // The statements are prepared by the first commit and kept for the later ones.
  if (!_put) _put = Prepare("INSERT OR REPLACE INTO nodes (db, key, value) VALUES (?1, ?2, ?3)");
  if (!_erase) _erase = Prepare("DELETE FROM nodes WHERE db = ?1 AND key = ?2");
  // Keys never hold '/', so the rows below "k" are exactly those from "k/" up to "k0" ('0' follows '/').
  if (!_eraseBelow) _eraseBelow = Prepare("DELETE FROM nodes WHERE db = ?1 AND key >= ?2 || '/' AND key < ?2 || '0'");
  if (!_eraseAll) _eraseAll = Prepare("DELETE FROM nodes WHERE db = ?1");
  Transaction(_db, [&] {
    for (const Change& change : batch) {
      for (const RowOp& op : change.Ops) {
        sqlite3_stmt* s = nullptr;
        switch (op.What) {
          case RowOp::Kind::Put: s = _put; break;
          case RowOp::Kind::Erase: s = _erase; break;
          case RowOp::Kind::EraseBelow: s = _eraseBelow; break;
          case RowOp::Kind::EraseAll: s = _eraseAll; break;
        }
        Bind(s, 1, change.Db);
        if (op.What != RowOp::Kind::EraseAll) Bind(s, 2, op.Key);
        if (op.What == RowOp::Kind::Put) Bind(s, 3, op.Value);
        const int rc = sqlite3_step(s);
        // Reset even when the step failed, so that the statement is ready for the next commit.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) throw StorageError(std::string("storage: write: ") + sqlite3_errmsg(_db));
      }
    }
  });
}

std::vector<Storage::UserRow> Storage::LoadUsers() {
  std::lock_guard lock(_readMutex);
  Statement st{PrepareRead("SELECT uid, valid_since FROM users")};
  std::vector<UserRow> out;
  while (sqlite3_step(st.s) == SQLITE_ROW) out.push_back({Column(st.s, 0), sqlite3_column_int64(st.s, 1)});
  return out;
}

void Storage::InsertUser(std::string_view uid, std::int64_t createdAt, std::string_view refreshHash) {
  std::lock_guard lock(_mutex);
  Transaction(_db, [&] {
    Statement u{Prepare("INSERT INTO users (uid, created_at, valid_since) VALUES (?1, ?2, 0)")};
    Bind(u.s, 1, uid);
    sqlite3_bind_int64(u.s, 2, createdAt);
    Step(_db, u.s);
    Statement t{Prepare("INSERT INTO refresh_tokens (hash, uid, created_at) VALUES (?1, ?2, ?3)")};
    Bind(t.s, 1, refreshHash);
    Bind(t.s, 2, uid);
    sqlite3_bind_int64(t.s, 3, createdAt);
    Step(_db, t.s);
  });
}

std::optional<std::string> Storage::FindRefreshToken(std::string_view refreshHash) {
  std::lock_guard lock(_readMutex);
  Statement st{PrepareRead("SELECT uid FROM refresh_tokens WHERE hash = ?1 AND revoked = 0")};
  Bind(st.s, 1, refreshHash);
  if (sqlite3_step(st.s) == SQLITE_ROW) return Column(st.s, 0);
  return std::nullopt;
}

std::optional<std::int64_t> Storage::FindUser(std::string_view uid) {
  std::lock_guard lock(_readMutex);
  Statement st{PrepareRead("SELECT valid_since FROM users WHERE uid = ?1")};
  Bind(st.s, 1, uid);
  if (sqlite3_step(st.s) == SQLITE_ROW) return sqlite3_column_int64(st.s, 0);
  return std::nullopt;
}

void Storage::RevokeUser(std::string_view uid, std::int64_t validSince) {
  std::lock_guard lock(_mutex);
  Transaction(_db, [&] {
    Statement t{Prepare("UPDATE refresh_tokens SET revoked = 1 WHERE uid = ?1")};
    Bind(t.s, 1, uid);
    Step(_db, t.s);
    Statement u{Prepare("UPDATE users SET valid_since = ?2 WHERE uid = ?1")};
    Bind(u.s, 1, uid);
    sqlite3_bind_int64(u.s, 2, validSince);
    Step(_db, u.s);
  });
}

}  // namespace srv
