// The PostgreSQL store. Writes of many threads are committed together by one call of a server-side
// function (group commit) that also appends them to a change log under one counter row, so the log's
// order is the commit order. Every server tails the log (woken by NOTIFY, with a poll as a backstop)
// and applies the changes of the others; cluster-wide locks are advisory locks of a session per
// thread, so a dead server's locks go with its connections.
#include "server/pgstore/pg_store.hpp"

#include "server/core/cluster.hpp"
#include "server/core/log.hpp"

#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>

namespace srv::pg {

using nlohmann::json;

bool IsPostgresUrl(const std::string& url) {
  return url.rfind("postgres://", 0) == 0 || url.rfind("postgresql://", 0) == 0;
}

std::string MaskUrl(const std::string& url) {
  if (IsPostgresUrl(url)) {
    const auto start = url.find("://") + 3;
    auto end = url.find_first_of("/?", start);
    if (end == std::string::npos) end = url.size();
    const auto at = url.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      const auto colon = url.find(':', start);
      if (colon != std::string::npos && colon < at) return url.substr(0, colon + 1) + "***" + url.substr(at);
    }
    return Redact(url, url);
  }
  return Redact(url, url);
}

namespace {

void ReplaceAll(std::string& text, const std::string& what) {
  if (what.empty()) return;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 3)) text.replace(at, what.size(), "***");
}

// The password of a connection setting, as libpq reads it, or "".
std::string PasswordOf(const std::string& url) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  PQfreemem(error);
  std::string password;
  if (options) {
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (std::string_view(o->keyword) == "password" && o->val) password = o->val;
    PQconninfoFree(options);
  }
  return password;
}

}  // namespace

std::string Redact(const std::string& url, std::string text) {
  const std::string password = PasswordOf(url);
  ReplaceAll(text, password);
  // The password as written in a URL (percent-encoded).
  if (IsPostgresUrl(url)) {
    const auto start = url.find("://") + 3;
    auto end = url.find_first_of("/?", start);
    if (end == std::string::npos) end = url.size();
    const auto at = url.rfind('@', end);
    const auto colon = url.find(':', start);
    if (at != std::string::npos && colon != std::string::npos && colon < at && at >= start)
      ReplaceAll(text, url.substr(colon + 1, at - colon - 1));
  }
  return text;
}

namespace {

// The schema of each version; a server migrates a database of an older version step by step.
const char* const kMigrations[] = {
    // Version 1.
    R"sql(
CREATE TABLE orvane_nodes (db text COLLATE "C" NOT NULL, key text COLLATE "C" NOT NULL, value text NOT NULL,
  PRIMARY KEY (db, key));
CREATE TABLE orvane_users (uid text PRIMARY KEY, created_at bigint NOT NULL, valid_since bigint NOT NULL DEFAULT 0);
CREATE TABLE orvane_refresh_tokens (hash text PRIMARY KEY, uid text NOT NULL REFERENCES orvane_users(uid),
  created_at bigint NOT NULL, revoked boolean NOT NULL DEFAULT false);
CREATE INDEX orvane_refresh_tokens_uid ON orvane_refresh_tokens(uid);
CREATE TABLE orvane_log_head (id integer PRIMARY KEY, seq bigint NOT NULL);
INSERT INTO orvane_log_head VALUES (1, 0);
CREATE TABLE orvane_changes (seq bigint PRIMARY KEY, db text NOT NULL, origin text NOT NULL, path text NOT NULL,
  value text NOT NULL, at timestamptz NOT NULL DEFAULT now());
CREATE TABLE orvane_settings (name text PRIMARY KEY, value text NOT NULL);
-- Applies a batch of changes in order, appends them to the log under the counter row (so that the log's
-- order is the commit order), wakes the other servers and returns the last sequence number.
CREATE FUNCTION orvane_commit(p_origin text, p_changes jsonb) RETURNS bigint LANGUAGE plpgsql AS $f$
DECLARE
  n integer := jsonb_array_length(p_changes);
  last_seq bigint;
  c jsonb;
  op jsonb;
  i integer := 0;
BEGIN
  UPDATE orvane_log_head SET seq = seq + n WHERE id = 1 RETURNING seq INTO last_seq;
  FOR c IN SELECT e.value FROM jsonb_array_elements(p_changes) WITH ORDINALITY AS e(value, ord) ORDER BY e.ord LOOP
    FOR op IN SELECT o.value FROM jsonb_array_elements(c->'ops') WITH ORDINALITY AS o(value, ord) ORDER BY o.ord LOOP
      CASE op->>0
        WHEN 'p' THEN
          INSERT INTO orvane_nodes (db, key, value) VALUES (c->>'db', op->>1, op->>2)
            ON CONFLICT (db, key) DO UPDATE SET value = EXCLUDED.value;
        WHEN 'e' THEN
          DELETE FROM orvane_nodes WHERE db = c->>'db' AND key = op->>1;
        WHEN 'b' THEN
          -- Keys never hold '/', so the rows below k are those from "k/" up to "k0" ('0' follows '/').
          DELETE FROM orvane_nodes WHERE db = c->>'db'
            AND key >= ((op->>1) || '/') COLLATE "C" AND key < ((op->>1) || '0') COLLATE "C";
        ELSE
          DELETE FROM orvane_nodes WHERE db = c->>'db';
      END CASE;
    END LOOP;
    INSERT INTO orvane_changes (seq, db, origin, path, value)
      VALUES (last_seq - n + 1 + i, c->>'db', p_origin, c->>'path', c->>'value');
    i := i + 1;
  END LOOP;
  PERFORM pg_notify('orvane_changes', last_seq::text);
  RETURN last_seq;
END
$f$;
)sql",
};
constexpr int kMigrationCount = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
static_assert(kMigrationCount == kSchemaVersion);

constexpr std::int64_t kSchemaLockKey = 0x6f7276616e650001;  // taken while the schema is created or migrated
constexpr std::uint64_t kKeepChanges = 200000;                // log entries kept behind the newest

// A query's result, cleared when it goes out of scope.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* res) : r(res) {}
  Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
  ~Result() { PQclear(r); }
  int Rows() const { return PQntuples(r); }
  std::string Text(int row, int col) const {
    return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
  }
  bool Null(int row, int col) const { return PQgetisnull(r, row, col); }
};

// One connection. Not thread-safe: each has one user at a time.
class Conn {
 public:
  Conn(const std::string& url, const std::string& what) : _url(url) {
    _c = PQconnectdb(url.c_str());
    if (!_c || PQstatus(_c) != CONNECTION_OK) {
      std::string msg = _c ? PQerrorMessage(_c) : "out of memory";
      PQfinish(_c);
      _c = nullptr;
      while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
      throw StorageError(Redact(url, "cannot connect to " + MaskUrl(url) + " (" + what + "): " + msg));
    }
    PQsetNoticeProcessor(_c, [](void*, const char*) {}, nullptr);
  }
  ~Conn() { PQfinish(_c); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  PGconn* Raw() { return _c; }

  // Runs one statement with text parameters; throws StorageError unless it succeeds.
  Result Exec(const char* sql, std::initializer_list<std::string_view> params = {}) {
    std::vector<std::string> copies(params.begin(), params.end());
    std::vector<const char*> values;
    for (const auto& c : copies) values.push_back(c.c_str());
    Result res(PQexecParams(_c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    Check(res);
    return res;
  }
  // Reads and drops the answers of statements sent without waiting.
  void Drain() {
    while (PGresult* r = PQgetResult(_c)) PQclear(r);
  }
  // Runs statements without parameters (several may be separated by ';'); the last one's result.
  Result Script(const std::string& sql) {
    Drain();
    if (!PQsendQuery(_c, sql.c_str())) throw Error("query");
    std::optional<Result> last;
    std::string failure;
    while (PGresult* r = PQgetResult(_c)) {
      Result res(r);
      const auto status = PQresultStatus(r);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && failure.empty()) failure = PQresultErrorMessage(r);
      last.emplace(std::move(res));
    }
    if (!failure.empty()) throw StorageError(Redact(_url, "storage: " + Trim(failure)));
    if (!last) throw Error("query");
    return std::move(*last);
  }

  void Check(const Result& res) {
    const auto status = PQresultStatus(res.r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    throw StorageError(Redact(_url, "storage: " + Trim(res.r ? PQresultErrorMessage(res.r) : PQerrorMessage(_c))));
  }
  StorageError Error(const char* what) {
    return StorageError(Redact(_url, std::string("storage: ") + what + ": " + Trim(PQerrorMessage(_c))));
  }
  bool Broken() const { return PQstatus(_c) != CONNECTION_OK; }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }
  std::string _url;
  PGconn* _c = nullptr;
};

std::int64_t LockKey(std::string_view name) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  return static_cast<std::int64_t>(h);
}

std::string NewInstanceId() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) id += kDigits[device() % 16];
  return id;
}

class PgStore final : public Store, public Cluster {
 public:
  explicit PgStore(std::string url)
      : _url(std::move(url)), _instance(NewInstanceId()), _writer(_url, "writer"), _reader(_url, "reader"),
        _tail(_url, "change log") {
    Migrate();
    _applied = std::stoull(_reader.Exec("SELECT seq FROM orvane_log_head WHERE id = 1").Text(0, 0));
    _appliedSoFar = _applied;
    _tailThread = std::thread([this] { RunTail(); });
    Log().info("storage: postgres store={} schema={} instance={}", MaskUrl(_url), kSchemaVersion, _instance);
  }

  ~PgStore() override {
    if (LastTicket()) WaitCommitted(LastTicket(), /*rethrow=*/false);
    {
      std::lock_guard lock(_stopMutex);
      _stopping = true;
    }
    _stopWake.notify_all();
    if (_tailThread.joinable()) _tailThread.join();
  }

  // --- Store

  std::vector<std::string> DatabaseNames() override {
    std::lock_guard lock(_readMutex);
    Result res = _reader.Exec("SELECT DISTINCT db FROM orvane_nodes ORDER BY db");
    std::vector<std::string> out;
    for (int i = 0; i < res.Rows(); ++i) out.push_back(res.Text(i, 0));
    return out;
  }

  std::vector<std::pair<std::string, std::string>> LoadDatabase(std::string_view db) override {
    std::lock_guard lock(_readMutex);
    // The rows and the log position they hold, from one snapshot: the log's changes of this database up
    // to there are already in the rows.
    _reader.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    std::vector<std::pair<std::string, std::string>> out;
    try {
      const std::uint64_t at = std::stoull(_reader.Exec("SELECT seq FROM orvane_log_head WHERE id = 1").Text(0, 0));
      Result res = _reader.Exec("SELECT key, value FROM orvane_nodes WHERE db = $1 ORDER BY key", {db});
      for (int i = 0; i < res.Rows(); ++i) out.emplace_back(res.Text(i, 0), res.Text(i, 1));
      _reader.Exec("COMMIT");
      std::lock_guard loaded(_loadedMutex);
      _loadedAt[std::string(db)] = at;
    } catch (...) {
      PQclear(PQexec(_reader.Raw(), "ROLLBACK"));
      throw;
    }
    return out;
  }

  std::uint64_t Enqueue(Change change) override {
    std::lock_guard lock(_queueMutex);
    if (_failedFrom) throw StorageError("storage: " + _failure);
    _queue.push_back(std::move(change));
    return ++_lastTicket;
  }

  void WaitCommitted(std::uint64_t ticket, bool rethrow) override {
    std::unique_lock lock(_queueMutex);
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

  TicketState State(std::uint64_t ticket) override {
    std::lock_guard lock(_queueMutex);
    if (_committed < ticket) return TicketState::Waiting;
    return _failedFrom && ticket >= _failedFrom ? TicketState::Failed : TicketState::Committed;
  }

  void CheckWritable() override {
    std::lock_guard lock(_queueMutex);
    if (_failedFrom) throw StorageError("storage: " + _failure);
  }

  std::uint64_t LastTicket() override {
    std::lock_guard lock(_queueMutex);
    return _lastTicket;
  }

  std::vector<UserRow> LoadUsers() override {
    std::lock_guard lock(_readMutex);
    Result res = _reader.Exec("SELECT uid, valid_since FROM orvane_users");
    std::vector<UserRow> out;
    for (int i = 0; i < res.Rows(); ++i) out.push_back({res.Text(i, 0), std::stoll(res.Text(i, 1))});
    return out;
  }

  void InsertUser(std::string_view uid, std::int64_t createdAt, std::string_view refreshHash) override {
    const std::string at = std::to_string(createdAt);
    std::lock_guard lock(_readMutex);
    _reader.Exec(
        "WITH u AS (INSERT INTO orvane_users (uid, created_at, valid_since) VALUES ($1, $2::bigint, 0) RETURNING uid) "
        "INSERT INTO orvane_refresh_tokens (hash, uid, created_at) SELECT $3, uid, $2::bigint FROM u",
        {uid, at, refreshHash});
  }

  std::optional<std::string> FindRefreshToken(std::string_view refreshHash) override {
    std::lock_guard lock(_readMutex);
    Result res = _reader.Exec("SELECT uid FROM orvane_refresh_tokens WHERE hash = $1 AND NOT revoked", {refreshHash});
    if (res.Rows() == 0) return std::nullopt;
    return res.Text(0, 0);
  }

  void RevokeUser(std::string_view uid, std::int64_t validSince) override {
    const std::string since = std::to_string(validSince);
    std::lock_guard lock(_readMutex);
    _reader.Exec(
        "WITH t AS (UPDATE orvane_refresh_tokens SET revoked = true WHERE uid = $1) "
        "UPDATE orvane_users SET valid_since = $2::bigint WHERE uid = $1",
        {uid, since});
  }

  std::optional<std::int64_t> FindUser(std::string_view uid) override {
    std::lock_guard lock(_readMutex);
    Result res = _reader.Exec("SELECT valid_since FROM orvane_users WHERE uid = $1", {uid});
    if (res.Rows() == 0) return std::nullopt;
    return std::stoll(res.Text(0, 0));
  }

  srv::Cluster* Cluster() override { return this; }

  // --- Cluster

  class HeldLock final : public Lock {
   public:
    HeldLock(PgStore& store, Conn& conn, std::vector<std::int64_t> shared, std::int64_t key)
        : _store(store), _conn(conn), _shared(std::move(shared)), _key(key) {}
    ~HeldLock() override { _store.Release(_conn, _shared, _key); }

   private:
    PgStore& _store;
    Conn& _conn;
    std::vector<std::int64_t> _shared;
    std::int64_t _key;
  };

  std::unique_ptr<Lock> Acquire(std::string_view name) override { return Acquire({}, name); }

  std::unique_ptr<Lock> Acquire(const std::vector<std::string>& sharedNames, std::string_view name) override {
    Conn& conn = LockConnection();
    std::vector<std::int64_t> shared;
    std::string sql;
    for (const std::string& s : sharedNames) {
      shared.push_back(LockKey(s));
      sql += "SELECT pg_advisory_lock_shared(" + std::to_string(shared.back()) + "); ";
    }
    const std::int64_t key = LockKey(name);
    // The locks, then (a statement of its own, so with a snapshot taken once they are held) the log's
    // last position: one round trip. The changes up to there come through the tail, which reads each
    // once for all the threads that wait for it.
    sql += "SELECT pg_advisory_lock(" + std::to_string(key) + "); SELECT seq FROM orvane_log_head WHERE id = 1";
    std::optional<Result> res;
    try {
      res.emplace(conn.Script(sql));
    } catch (...) {
      Release(conn, shared, key);  // in case some were taken before the failure
      throw;
    }
    auto held = std::make_unique<HeldLock>(*this, conn, std::move(shared), key);
    WaitApplied(std::stoull(res->Text(0, 0)));
    return held;
  }

  // Returns once every change up to log position `seq` is applied here: applied by the tail (woken by
  // the commits' notifications) or, when it is slow to get there, read here.
  void WaitApplied(std::uint64_t seq) {
    if (t_applying || !_hasApplier.load() || _appliedSoFar.load() >= seq) return;  // nothing to wait for
    {
      std::unique_lock lock(_appliedMutex);
      if (_appliedWake.wait_for(lock, std::chrono::milliseconds(20), [&] { return _appliedSoFar.load() >= seq; })) return;
    }
    CatchUp();
  }

  void CatchUp() override {
    if (t_applying) return;  // a listener of a change being applied: it runs inside this catch-up
    std::lock_guard lock(_tailMutex);
    if (!_apply) return;
    for (;;) {
      const std::uint64_t from = _applied;
      // The values of this server's own changes are not read: they are applied here already.
      Result res = _tail.Exec(
          "SELECT seq, db, origin, path, CASE WHEN origin = $2 THEN '' ELSE value END FROM orvane_changes "
          "WHERE seq > $1::bigint ORDER BY seq LIMIT 512",
          {std::to_string(from), _instance});
      ApplyRows(res, from);
      if (res.Rows() < 512) break;
    }
  }

  // Applies the log rows `res` (read after position `from`, in order) that are not applied yet; false
  // when there may be rows between what is applied and them (nothing is applied then).
  bool ApplyRows(const Result& res, std::uint64_t from) {
    if (t_applying) return true;
    std::lock_guard lock(_tailMutex);
    if (!_apply) return true;
    if (_applied < from) return false;
    t_applying = true;
    try {
      for (int i = 0; i < res.Rows(); ++i) {
        RemoteChange change{std::stoull(res.Text(i, 0)), res.Text(i, 1), res.Text(i, 3), res.Text(i, 4)};
        if (change.Seq <= _applied) continue;
        // Numbers follow one another (the counter moves in the committing transaction); a hole means this
        // server fell behind the entries kept and missed changes.
        if (change.Seq != _applied + 1)
          Log().error("storage: changes of other servers were missed (the log was pruned) from={} to={}; restart this server",
                      _applied + 1, change.Seq - 1);
        if (res.Text(i, 2) != _instance) {
          try {
            _apply(change);
          } catch (const std::exception& e) {
            Log().error("storage: a change of another server could not be applied seq={} db={} error={}", change.Seq,
                        change.Db, e.what());
          }
          for (const auto& seen : _observers) seen(change.Db, change.Path);
        }
        _applied = change.Seq;
      }
    } catch (...) {
      t_applying = false;
      NoteApplied();
      throw;
    }
    t_applying = false;
    NoteApplied();
    return true;
  }

  // Wakes the threads waiting for the log position now applied (_tailMutex held).
  void NoteApplied() {
    if (_appliedSoFar.load() == _applied) return;
    {
      std::lock_guard lock(_appliedMutex);
      _appliedSoFar = _applied;
    }
    _appliedWake.notify_all();
  }

  void SetApplier(std::function<void(const RemoteChange&)> apply) override {
    std::lock_guard lock(_tailMutex);
    _apply = std::move(apply);
    _hasApplier = static_cast<bool>(_apply);
    if (!_apply) _observers.clear();
  }

  void AddObserver(std::function<void(const std::string&, const std::string&)> seen) override {
    std::lock_guard lock(_tailMutex);
    _observers.push_back(std::move(seen));
  }

  const std::string& InstanceId() const override { return _instance; }

  std::uint64_t LoadedAt(std::string_view db) override {
    std::lock_guard lock(_loadedMutex);
    auto it = _loadedAt.find(std::string(db));
    return it == _loadedAt.end() ? 0 : it->second;
  }

  std::string SharedSecret(const std::string& fresh) override {
    std::lock_guard lock(_readMutex);
    _reader.Exec("INSERT INTO orvane_settings (name, value) VALUES ('token_secret', $1) ON CONFLICT (name) DO NOTHING",
                 {fresh});
    return _reader.Exec("SELECT value FROM orvane_settings WHERE name = 'token_secret'").Text(0, 0);
  }

 private:
  void Migrate() {
    _writer.Exec("BEGIN");
    try {
      _writer.Exec("SELECT pg_advisory_xact_lock($1::bigint)", {std::to_string(kSchemaLockKey)});
      _writer.Exec("CREATE TABLE IF NOT EXISTS orvane_schema (version integer NOT NULL)");
      Result res = _writer.Exec("SELECT version FROM orvane_schema");
      int version = res.Rows() ? std::stoi(res.Text(0, 0)) : 0;
      if (!res.Rows()) _writer.Exec("INSERT INTO orvane_schema VALUES (0)");
      if (version > kSchemaVersion)
        throw StorageError("storage: the database has schema version " + std::to_string(version) +
                           ", newer than this server's " + std::to_string(kSchemaVersion));
      for (; version < kSchemaVersion; ++version) {
        _writer.Script(kMigrations[version]);
        _writer.Exec("UPDATE orvane_schema SET version = $1::integer", {std::to_string(version + 1)});
        Log().info("storage: schema migrated version={}", version + 1);
      }
      _writer.Exec("COMMIT");
    } catch (...) {
      PQclear(PQexec(_writer.Raw(), "ROLLBACK"));
      throw;
    }
  }

  void CommitQueuedLocked(std::unique_lock<std::mutex>& lock) {
    std::vector<Change> batch;
    batch.swap(_queue);
    const std::uint64_t last = _lastTicket;
    const std::uint64_t first = last - batch.size() + 1;
    lock.unlock();
    std::string failure;
    try {
      json changes = json::array();
      for (Change& c : batch) {
        json ops = json::array();
        for (RowOp& op : c.Ops) {
          switch (op.What) {
            case RowOp::Kind::Put: ops.push_back({"p", std::move(op.Key), std::move(op.Value)}); break;
            case RowOp::Kind::Erase: ops.push_back({"e", std::move(op.Key)}); break;
            case RowOp::Kind::EraseBelow: ops.push_back({"b", std::move(op.Key)}); break;
            case RowOp::Kind::EraseAll: ops.push_back({"a"}); break;
          }
        }
        changes.push_back({{"db", std::move(c.Db)},
                           {"path", std::move(c.WrittenPath)},
                           {"value", std::move(c.WrittenValue)},
                           {"ops", std::move(ops)}});
      }
      const std::string text = changes.dump(-1, ' ', false, json::error_handler_t::replace);
      std::lock_guard writer(_writerMutex);
      _writer.Exec("SELECT orvane_commit($1, $2::jsonb)", {_instance, text});
    } catch (const std::exception& e) {
      failure = e.what();
      if (failure.empty()) failure = "commit failed";
    }
    batch.clear();
    lock.lock();
    if (!failure.empty() && !_failedFrom) {
      // As with the file store: later changes may build on these, so the store takes no more.
      _failedFrom = first;
      _failure = failure;
      Log().error("storage: commit failed error={}", failure);
    }
    _committed = last;
  }

  // The connection of this thread for cluster-wide locks (a session holds advisory locks).
  Conn& LockConnection() {
    std::lock_guard lock(_locksMutex);
    auto& conn = _lockConns[std::this_thread::get_id()];
    if (!conn) conn = std::make_unique<Conn>(_url, "locks");
    return *conn;
  }

  // Sends the unlock without waiting for its answer: the connection's next statement takes it (libpq
  // drops a result nobody read), and the server releases the lock as soon as the message arrives.
  void Release(Conn& conn, const std::vector<std::int64_t>& shared, std::int64_t key) {
    std::string sql = "SELECT pg_advisory_unlock(" + std::to_string(key) + ")";
    for (auto it = shared.rbegin(); it != shared.rend(); ++it)
      sql += "; SELECT pg_advisory_unlock_shared(" + std::to_string(*it) + ")";
    conn.Drain();
    if (!PQsendQuery(conn.Raw(), sql.c_str()))
      Log().error("storage: a cluster lock could not be released error={}", conn.Error("unlock").what());
  }

  void RunTail() {
    std::unique_ptr<Conn> listen;
    auto lastPrune = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::lock_guard lock(_stopMutex);
        if (_stopping) return;
      }
      try {
        if (!listen || listen->Broken()) {
          listen.reset();
          listen = std::make_unique<Conn>(_url, "notifications");
          listen->Exec("LISTEN orvane_changes");
        }
        pollfd p{PQsocket(listen->Raw()), POLLIN, 0};
        ::poll(&p, 1, 200);  // woken by a notification, or polls the log now and then
        if (!PQconsumeInput(listen->Raw())) throw listen->Error("notifications");
        while (PGnotify* n = PQnotifies(listen->Raw())) PQfreemem(n);
        CatchUp();
        if (std::chrono::steady_clock::now() - lastPrune > std::chrono::seconds(30)) {
          lastPrune = std::chrono::steady_clock::now();
          std::lock_guard lock(_tailMutex);
          _tail.Exec(
              "DELETE FROM orvane_changes WHERE seq < (SELECT seq FROM orvane_log_head WHERE id = 1) - $1::bigint "
              "AND at < now() - interval '10 minutes'",
              {std::to_string(kKeepChanges)});
        }
      } catch (const std::exception& e) {
        Log().warn("storage: change log error={}", e.what());
        listen.reset();
        std::unique_lock lock(_stopMutex);
        _stopWake.wait_for(lock, std::chrono::milliseconds(500), [this] { return _stopping; });
      }
    }
  }

  const std::string _url;
  const std::string _instance;

  std::mutex _writerMutex;
  Conn _writer;
  std::mutex _readMutex;
  Conn _reader;

  std::recursive_mutex _tailMutex;  // guards the log position, the tail connection and the appliers
  Conn _tail;
  std::uint64_t _applied = 0;
  std::atomic<std::uint64_t> _appliedSoFar{0};  // _applied, for the threads that wait for it
  std::atomic<bool> _hasApplier{false};
  std::mutex _appliedMutex;
  std::condition_variable _appliedWake;
  std::function<void(const RemoteChange&)> _apply;
  std::vector<std::function<void(const std::string&, const std::string&)>> _observers;
  static thread_local bool t_applying;

  std::mutex _loadedMutex;
  std::unordered_map<std::string, std::uint64_t> _loadedAt;

  std::mutex _locksMutex;
  std::map<std::thread::id, std::unique_ptr<Conn>> _lockConns;

  std::mutex _queueMutex;
  std::condition_variable _committedWake;
  std::vector<Change> _queue;
  std::uint64_t _lastTicket = 0;
  std::uint64_t _committed = 0;
  std::uint64_t _failedFrom = 0;
  std::string _failure;
  bool _committing = false;

  std::mutex _stopMutex;
  std::condition_variable _stopWake;
  bool _stopping = false;
  std::thread _tailThread;
};

thread_local bool PgStore::t_applying = false;

}  // namespace

std::unique_ptr<Store> Open(const std::string& url) { return std::make_unique<PgStore>(url); }

}  // namespace srv::pg
