// The realtime JSON database behind srv::Database: the live tree, write-through to the store, and
// ordered delivery of node values to listeners (server-side callbacks and event streams).
#pragma once

#include "server/core/cluster.hpp"
#include "server/core/json_tree.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace srv {

class Store;

// One value delivered to the listeners of one node.
class Event {
 public:
  // A node's value and its event text, shared by every event that carries that same value (the
  // listeners of one change, and every new listener while the node stays unchanged).
  class Body {
   public:
    explicit Body(nlohmann::json value) : Value(std::move(value)) {}
    const nlohmann::json Value;
    const std::shared_ptr<const std::string>& Sse() const;

   private:
    mutable std::once_flag _once;
    mutable std::shared_ptr<const std::string> _sse;
  };

  explicit Event(nlohmann::json value, std::shared_ptr<const std::vector<std::string>> readers = nullptr)
      : Event(std::make_shared<const Body>(std::move(value)), std::move(readers)) {}
  Event(std::shared_ptr<const Body> body, std::shared_ptr<const std::vector<std::string>> readers)
      : _body(std::move(body)), Value(_body->Value), Readers(std::move(readers)) {}

 private:
  const std::shared_ptr<const Body> _body;

 public:
  // The node's whole value in client form (null when the node is absent).
  const nlohmann::json& Value;
  // For nodes readable by a list of users (match nodes): who may read the node after this change.
  const std::shared_ptr<const std::vector<std::string>> Readers;
  // The server-sent-events text of this value ("event: put" ...), built once and shared.
  const std::shared_ptr<const std::string>& Sse() const { return _body->Sse(); }
};

class Watcher;
using WatcherList = std::vector<std::shared_ptr<Watcher>>;

// Hands values to the listeners that belong to it, in the order given, on a thread of its own (a strand
// of the IO threads).
class DeliveryShard {
 public:
  virtual ~DeliveryShard() = default;
  // Delivers `event` to those of `targets` whose Shard is this one.
  virtual void Deliver(std::shared_ptr<const Event> event, std::shared_ptr<const WatcherList> targets) = 0;
};

// A listener of one node. Deliver is called in change order, outside the database's lock: on the
// writer's thread, or, for a listener with a Shard, as a task of that shard.
class Watcher {
 public:
  virtual ~Watcher() = default;
  virtual void Deliver(const Event& event) = 0;
  // Set when the listener is removed; a closed watcher gets no more values.
  std::atomic<bool> Closed{false};
  // Set before the watcher is added, and never changed: the shard whose tasks deliver its values, so
  // that a write hands one task to each shard instead of serving every listener itself.
  DeliveryShard* Shard = nullptr;
  // Called by a shard that fell too far behind to deliver this listener's values in time: the listener
  // should end as a slow one (it gets no more values).
  virtual void Overflowed() {}
};

// Checks a write before it is stored, under the database's lock: gets the top-level node's value
// before and after the write (client form; null when absent) and returns an error text to refuse it.
using WriteCheck = std::function<std::optional<std::string>(const nlohmann::json& before, const nlohmann::json& after)>;

// Thrown when a WriteCheck refuses a write; nothing was changed.
struct WriteRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DatabaseImpl;

// While one is open on a thread, the writes made there through DatabaseImpl (on a store of this server
// alone) do not wait for their commit: each hands its change to the store and goes on. What is owed once
// they are committed (their listeners' values, and what the caller does then) follows in WhenCommitted.
class CommitsOwed {
 public:
  CommitsOwed();
  ~CommitsOwed();
  CommitsOwed(const CommitsOwed&) = delete;
  CommitsOwed& operator=(const CommitsOwed&) = delete;

  // The one open on this thread, or nullptr.
  static CommitsOwed* Current();
  void Note(DatabaseImpl& db, Store& store, std::uint64_t ticket);
  // No longer open on this thread: later writes there wait again.
  void Close();
  bool Empty() const { return _stores.empty(); }
  // Closes, then calls `done(stored)` once every noted change is committed and its values have gone
  // to the listeners; `stored` is false when one of them was not stored. Runs at once when nothing is
  // owed, otherwise from a thread of the store.
  void WhenCommitted(std::function<void(bool stored)> done);

 private:
  struct Owed {
    Store* Of = nullptr;
    std::uint64_t Ticket = 0;  // the last noted; the store commits in ticket order
  };
  std::vector<Owed> _stores;
  std::vector<DatabaseImpl*> _dbs;
  CommitsOwed* _outer = nullptr;
  bool _open = true;
};

// While one lives on a thread, that thread's writes at or below `path` of database `db` take no record
// lock of their own: its owner holds a cluster lock under which alone those records change, and whose
// taking applied every change committed before.
class CoveredRecords {
 public:
  CoveredRecords(std::string db, Path path);
  ~CoveredRecords();
  CoveredRecords(const CoveredRecords&) = delete;
  CoveredRecords& operator=(const CoveredRecords&) = delete;

  static bool Covers(const std::string& db, const Path& path);

 private:
  std::string _db;
  Path _path;
};

// With a store shared by several servers, while one is open on a thread the writes made there do not
// wait for their commits one by one: each keeps its record's cluster lock, and Commit waits once for
// them all, then hands their values to the listeners and releases the locks. For a group of writes made
// under one cluster lock (a pairing, a step of a match). Nested batches join the outermost.
class CommitBatch {
 public:
  CommitBatch();
  // Waits for what is left uncommitted (without throwing) and releases the locks.
  ~CommitBatch();
  CommitBatch(const CommitBatch&) = delete;
  CommitBatch& operator=(const CommitBatch&) = delete;

  // The outermost one open on this thread, or nullptr.
  static CommitBatch* Current();
  void Keep(DatabaseImpl& db, Store& store, std::uint64_t ticket, std::unique_ptr<Cluster::Lock> held);
  // Waits until every kept write is committed (throws StorageError when one was not), then releases
  // the locks. An inner batch leaves this to the outermost.
  void Commit();

 private:
  void Settle(bool rethrow);
  bool _outermost = false;
  Store* _store = nullptr;
  std::uint64_t _ticket = 0;
  std::vector<DatabaseImpl*> _dbs;
  std::vector<std::unique_ptr<Cluster::Lock>> _locks;
};

class DatabaseImpl {
 public:
  // Loads the database `name` from `storage`.
  DatabaseImpl(std::string name, Store& storage);
  ~DatabaseImpl();

  const std::string& Name() const { return _name; }

  // The node at `path` in client form; null when absent.
  nlohmann::json Read(const Path& path) const;
  // The same as applied on this server: no catch-up with the other servers sharing the store and no
  // wait for this server's uncommitted writes. For callers under a cluster lock whose taking applied
  // every change committed before, or that can do with what is applied so far.
  nlohmann::json ReadApplied(const Path& path) const;
  // A function of the current top-level node `key` in stored form (lists as objects keyed "0", "1",
  // ...; null when absent), read under the lock without a copy.
  template <class F>
  auto WithTopNode(const std::string& key, F&& f) const {
    std::shared_lock lock(_mutex);
    const nlohmann::json* node = FindNode(_tree, Path{key});
    static const nlohmann::json kAbsent;
    return f(node ? *node : kAbsent);
  }
  // Replaces the node at `path` with `value` (client form; null deletes) after `check` (may be null)
  // accepts it; hands its records to the store and, once they are committed (outside the lock, many
  // writes in one commit), delivers the values to the listeners. Returns the stored value in
  // client form. Throws TreeError (bad value), WriteRefused (check) or StorageError (nothing changed).
  nlohmann::json Write(const Path& path, const nlohmann::json& value, const WriteCheck& check = nullptr);
  // The same for server-side writes, which need no answer: `value` is taken over, not copied.
  void Put(const Path& path, nlohmann::json value);
  // Atomic read-modify-write of the node at `path`.
  void Update(const Path& path, const std::function<nlohmann::json(const nlohmann::json&)>& fn);
  // With a store shared by several servers, the cluster lock that every write of the record at `path`
  // takes (nullptr otherwise). While it is held no other server changes the record, and every change
  // committed before it was taken is applied here.
  std::unique_ptr<Cluster::Lock> HoldRecord(const Path& path);

  // Adds a listener of `path`: it gets the current value first, then the value after every change that
  // touches the node. Returns an id for RemoveWatcher.
  std::size_t AddWatcher(const Path& path, std::shared_ptr<Watcher> watcher);
  void RemoveWatcher(std::size_t id);
  // Removes every listener (at shutdown); returns them so the caller decides when they are destroyed.
  std::vector<std::shared_ptr<Watcher>> DetachAll();

  // Makes events at or below a top-level node carry the list of users who may read that node;
  // `readersOf` gets the top-level node in stored form (lists as objects keyed "0", "1", ...), or null.
  void SetReaders(std::function<std::vector<std::string>(const nlohmann::json& topNode)> readersOf);

  // Runs queued deliveries on this thread unless another thread (or this one, further up) already does.
  void Drain();

  // Applies a write committed through another server sharing the store (`stored` in stored form) and
  // delivers its values to the listeners here.
  void ApplyRemote(const Path& path, nlohmann::json stored);

 private:
  struct TrieNode {
    std::map<std::string, std::unique_ptr<TrieNode>, std::less<>> Children;
    // The node's listeners, in no particular order (removal swaps the last into the gap), and where
    // each one is; adding or removing one costs the same whatever their number.
    std::vector<std::shared_ptr<Watcher>> List;
    std::unordered_map<const Watcher*, std::size_t> Index;
    // The list as deliveries hold it outside the lock: copied at the first change after the list
    // changed, and shared by every change until it changes again.
    mutable std::shared_ptr<const std::vector<std::shared_ptr<Watcher>>> Snapshot;
    const std::shared_ptr<const std::vector<std::shared_ptr<Watcher>>>& Watchers() const {
      if (!Snapshot) Snapshot = std::make_shared<const std::vector<std::shared_ptr<Watcher>>>(List);
      return Snapshot;
    }
    // The node's value as last handed out, while it is unchanged: new listeners share it.
    mutable std::shared_ptr<const Event::Body> Current;
  };
  struct Pending {
    std::uint64_t Ticket = 0;  // the store's ticket of the change; delivered once that is committed
    std::shared_ptr<const srv::Event> Event;
    std::shared_ptr<const std::vector<std::shared_ptr<Watcher>>> Targets;
  };
  struct Registration {
    srv::Path Path;
    std::shared_ptr<srv::Watcher> Watcher;
  };

  // Write and Put: applies the write, waits for its commit and delivers; `answer` (may be null) gets
  // the stored value in client form.
  void WriteStored(const Path& path, nlohmann::json stored, const WriteCheck& check, nlohmann::json* answer);
  // Applies the write to the tree and hands its records to the store; returns the store's ticket
  // (0 when nothing changed) through `ticket`.
  void WriteLocked(const Path& path, nlohmann::json stored, const WriteCheck& check, std::uint64_t& ticket,
                             bool remote = false);
  // Waits for `ticket` (if any), then delivers what is committed and drops `held`; rethrows a failed
  // commit. Leaves all of it to the CommitsOwed or CommitBatch open on this thread, if any.
  void Finish(std::uint64_t ticket, std::unique_ptr<Cluster::Lock> held = nullptr);
  // The ticket a read of `path` must wait for: the last change of its top-level node or of the root.
  std::uint64_t TicketOf(const Path& path) const;
  void NoteTicket(const Path& path, std::uint64_t ticket);
  std::shared_ptr<const std::vector<std::string>> ReadersAt(const Path& watchPath) const;
  // The event of the changed node `node` at `watchPath` (its stored value `stored`, null when absent),
  // which becomes the node's current value.
  std::shared_ptr<const Event> MakeEvent(const TrieNode& node, const Path& watchPath, const nlohmann::json* stored) const;
  void QueueDescendants(const TrieNode& node, Path& at, const nlohmann::json* before, const nlohmann::json* after,
                        std::vector<Pending>& out) const;
  void Queue(std::vector<Pending>&& items, std::uint64_t ticket);
  void DeliverTo(Watcher& watcher, const Event& event) const;

  const std::string _name;
  Store& _storage;

  mutable std::shared_mutex _mutex;  // guards the tree, the trie and the registrations
  nlohmann::json _tree;              // stored form
  TrieNode _trie;
  std::unordered_map<std::size_t, Registration> _registrations;
  std::size_t _nextId = 1;
  std::function<std::vector<std::string>(const nlohmann::json&)> _readersOf;
  // The store's ticket of the last change of each top-level node (and of the root), so that a read
  // answers only committed values; entries already committed are dropped now and then.
  std::unordered_map<std::string, std::uint64_t> _tickets;
  std::uint64_t _rootTicket = 0;
  std::uint64_t _lastTicket = 0;
  std::size_t _pruneAt = 4096;

  std::mutex _deliveryMutex;  // guards the delivery queue; taken under _mutex, never the other way round
  std::deque<Pending> _pending;
  bool _draining = false;
};

}  // namespace srv
