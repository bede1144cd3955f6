// The realtime JSON database: live tree, write-through to SQLite, ordered delivery to listeners.
#include "server/core/database.hpp"

#include "server/core/cluster.hpp"
#include "server/core/log.hpp"
#include "server/core/storage.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace srv {

using nlohmann::json;

const std::shared_ptr<const std::string>& Event::Body::Sse() const {
  std::call_once(_once, [this] {
    std::string text = "event: put\ndata: {\"path\":\"/\",\"data\":";
    text += Value.dump(-1, ' ', false, json::error_handler_t::replace);
    text += "}\n\n";
    _sse = std::make_shared<const std::string>(std::move(text));
  });
  return _sse;
}

namespace {

// The records of the top-level node `key` with the stored value `value`: one per child when it is an
// object, else the node itself.
void AddRecords(std::vector<RowOp>& ops, const std::string& key, const json& value) {
  if (value.is_object()) {
    for (const auto& [child, v] : value.items()) ops.push_back({RowOp::Kind::Put, key + "/" + child, v.dump()});
  } else if (!value.is_null()) {
    ops.push_back({RowOp::Kind::Put, key, value.dump()});
  }
}

void AddRootRecords(std::vector<RowOp>& ops, const json& tree) {
  if (tree.is_object()) {
    for (const auto& [key, v] : tree.items()) AddRecords(ops, key, v);
  } else if (!tree.is_null()) {
    ops.push_back({RowOp::Kind::Put, "", tree.dump()});
  }
}

}  // namespace

DatabaseImpl::DatabaseImpl(std::string name, Store& storage) : _name(std::move(name)), _storage(storage) {
  bool wholeNodes = false;  // rows of an earlier version: one per top-level node
  for (auto& [key, text] : _storage.LoadDatabase(_name)) {
    json value;
    try {
      value = json::parse(text);
    } catch (const json::exception&) {
      throw StorageError("stored node " + _name + "/" + key + " is not valid JSON");
    }
    Path path;
    try {
      path = ParsePath(key);
    } catch (const TreeError&) {
      throw StorageError("stored node " + _name + "/" + key + " has an invalid path");
    }
    if (path.size() == 1 && value.is_object()) wholeNodes = true;
    if (path.empty()) _tree = std::move(value);
    else ApplyNode(_tree, path, 0, std::move(value));
  }
  if (wholeNodes) {
    Change change{_name, {{RowOp::Kind::EraseAll, {}, {}}}, "", _tree.dump()};
    AddRootRecords(change.Ops, _tree);
    _storage.Commit(std::move(change));
    Log().info("storage: database stored by record db={}", _name);
  }
}

DatabaseImpl::~DatabaseImpl() = default;

void DatabaseImpl::SetReaders(std::function<std::vector<std::string>(const json&)> readersOf) {
  std::unique_lock lock(_mutex);
  _readersOf = std::move(readersOf);
}

namespace {

// With a store shared by several servers, a write holds the cluster-wide lock of its record (the node
// two levels down, or the top-level node or the root when it writes that high) from before it is applied
// here until it is committed, and applies only once every earlier change of any server is applied: all
// servers then see the changes of a record in one order. The nodes above are held in shared mode, so a
// write of a whole top-level node (or of the root) waits for the writes of its records and they for it.
std::unique_ptr<Cluster::Lock> LockNode(Store& store, const std::string& db, const Path& path) {
  Cluster* cluster = store.Cluster();
  if (!cluster || CoveredRecords::Covers(db, path)) return nullptr;
  std::vector<std::string> above;
  std::string name = "node:" + db;
  for (std::size_t depth = 0; depth < std::min<std::size_t>(path.size(), 2); ++depth) {
    above.push_back(name);
    name += "/" + path[depth];
  }
  return cluster->Acquire(above, name);
}

thread_local std::vector<const CoveredRecords*> tCovered;

}  // namespace

CoveredRecords::CoveredRecords(std::string db, Path path) : _db(std::move(db)), _path(std::move(path)) {
  tCovered.push_back(this);
}

CoveredRecords::~CoveredRecords() { tCovered.erase(std::find(tCovered.begin(), tCovered.end(), this)); }

bool CoveredRecords::Covers(const std::string& db, const Path& path) {
  for (const CoveredRecords* c : tCovered)
    if (c->_db == db && !c->_path.empty() && path.size() >= c->_path.size() &&
        std::equal(c->_path.begin(), c->_path.end(), path.begin()))
      return true;
  return false;
}

void DatabaseImpl::ApplyRemote(const Path& path, json stored) {
  std::uint64_t ticket = 0;
  {
    std::unique_lock lock(_mutex);
    WriteLocked(path, std::move(stored), nullptr, ticket, /*remote=*/true);
  }
  Drain();
}

json DatabaseImpl::Read(const Path& path) const {
  // Reads see at least every change committed before they started, through any server.
  if (Cluster* cluster = _storage.Cluster()) cluster->CatchUp();
  json value;
  std::uint64_t ticket;
  {
    std::shared_lock lock(_mutex);
    const json* node = FindNode(_tree, path);
    if (node) value = ToClient(*node);
    ticket = TicketOf(path);
  }
  // Only committed values are handed out.
  if (ticket) _storage.WaitCommitted(ticket);
  return value;
}

json DatabaseImpl::ReadApplied(const Path& path) const {
  std::shared_lock lock(_mutex);
  const json* node = FindNode(_tree, path);
  return node ? ToClient(*node) : json();
}

json DatabaseImpl::Write(const Path& path, const json& value, const WriteCheck& check) {
  json result;
  WriteStored(path, ToStored(value, path.size()), check, &result);
  return result;
}

void DatabaseImpl::Put(const Path& path, json value) {
  WriteStored(path, ToStored(std::move(value), path.size()), nullptr, nullptr);
}

void DatabaseImpl::WriteStored(const Path& path, json stored, const WriteCheck& check, json* answer) {
  std::uint64_t ticket = 0;
  auto held = LockNode(_storage, _name, path);
  {
    std::unique_lock lock(_mutex);
    WriteLocked(path, std::move(stored), check, ticket);
    if (answer) {
      const json* node = FindNode(_tree, path);
      *answer = node ? ToClient(*node) : json();
    }
  }
  Finish(ticket, std::move(held));
}

void DatabaseImpl::Update(const Path& path, const std::function<json(const json&)>& fn) {
  std::uint64_t ticket = 0;
  auto held = LockNode(_storage, _name, path);
  {
    std::unique_lock lock(_mutex);
    const json* node = FindNode(_tree, path);
    json next = fn(node ? ToClient(*node) : json());
    WriteLocked(path, ToStored(next, path.size()), nullptr, ticket);
  }
  Finish(ticket, std::move(held));
}

std::unique_ptr<Cluster::Lock> DatabaseImpl::HoldRecord(const Path& path) { return LockNode(_storage, _name, path); }

namespace {
thread_local CommitsOwed* tOwed = nullptr;
}  // namespace

CommitsOwed::CommitsOwed() : _outer(tOwed) { tOwed = this; }

CommitsOwed::~CommitsOwed() { Close(); }

CommitsOwed* CommitsOwed::Current() { return tOwed; }

void CommitsOwed::Close() {
  if (!_open) return;
  _open = false;
  tOwed = _outer;
}

void CommitsOwed::Note(DatabaseImpl& db, Store& store, std::uint64_t ticket) {
  if (std::find(_dbs.begin(), _dbs.end(), &db) == _dbs.end()) _dbs.push_back(&db);
  for (Owed& owed : _stores)
    if (owed.Of == &store) {
      owed.Ticket = std::max(owed.Ticket, ticket);
      return;
    }
  _stores.push_back({&store, ticket});
}

void CommitsOwed::WhenCommitted(std::function<void(bool stored)> done) {
  Close();
  if (_stores.empty()) return done(true);
  struct Waiting {
    std::atomic<std::size_t> Left;
    std::atomic<bool> Stored{true};
    std::vector<DatabaseImpl*> Dbs;
    std::function<void(bool)> Done;
  };
  auto waiting = std::make_shared<Waiting>();
  waiting->Left = _stores.size();
  waiting->Dbs = std::move(_dbs);
  waiting->Done = std::move(done);
  const std::vector<Owed> stores = std::move(_stores);
  _stores.clear();
  for (const Owed& owed : stores) {
    owed.Of->WhenCommitted(owed.Ticket, [waiting, owed] {
      // A failed commit fails every later ticket, so the last one noted tells for them all.
      if (owed.Of->State(owed.Ticket) == Store::TicketState::Failed) waiting->Stored = false;
      if (--waiting->Left != 0) return;
      for (DatabaseImpl* db : waiting->Dbs) db->Drain();
      waiting->Done(waiting->Stored.load());
    });
  }
}

namespace {
thread_local CommitBatch* tBatch = nullptr;
}  // namespace

CommitBatch::CommitBatch() {
  if (!tBatch) {
    tBatch = this;
    _outermost = true;
  }
}

CommitBatch::~CommitBatch() {
  if (!_outermost) return;
  tBatch = nullptr;
  Settle(/*rethrow=*/false);
}

CommitBatch* CommitBatch::Current() { return tBatch; }

void CommitBatch::Keep(DatabaseImpl& db, Store& store, std::uint64_t ticket, std::unique_ptr<Cluster::Lock> held) {
  // One store per server: every kept ticket is of the same store, committed in ticket order.
  _store = &store;
  _ticket = std::max(_ticket, ticket);
  if (std::find(_dbs.begin(), _dbs.end(), &db) == _dbs.end()) _dbs.push_back(&db);
  if (held) _locks.push_back(std::move(held));
}

void CommitBatch::Commit() {
  if (_outermost) Settle(/*rethrow=*/true);
}

void CommitBatch::Settle(bool rethrow) {
  const std::uint64_t ticket = std::exchange(_ticket, 0);
  std::vector<DatabaseImpl*> dbs = std::move(_dbs);
  _dbs.clear();
  std::exception_ptr failure;
  if (ticket && _store) {
    try {
      _store->WaitCommitted(ticket);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  for (DatabaseImpl* db : dbs) db->Drain();  // the committed values go out, those not stored are dropped
  // The record locks go only now: no other server changes these records before they are committed.
  while (!_locks.empty()) _locks.pop_back();
  if (failure && rethrow) std::rethrow_exception(failure);
}

void DatabaseImpl::Finish(std::uint64_t ticket, std::unique_ptr<Cluster::Lock> held) {
  if (CommitsOwed* owed = ticket && !_storage.Cluster() ? CommitsOwed::Current() : nullptr) {
    owed->Note(*this, _storage, ticket);
    return;
  }
  if (CommitBatch* batch = ticket && _storage.Cluster() ? CommitBatch::Current() : nullptr) {
    batch->Keep(*this, _storage, ticket, std::move(held));
    return;
  }
  try {
    if (ticket) _storage.WaitCommitted(ticket);
  } catch (...) {
    Drain();  // drops the values that were not stored
    throw;
  }
  Drain();
}

std::uint64_t DatabaseImpl::TicketOf(const Path& path) const {
  if (path.empty()) return _lastTicket;
  auto it = _tickets.find(path[0]);
  return std::max(_rootTicket, it == _tickets.end() ? std::uint64_t{0} : it->second);
}

void DatabaseImpl::NoteTicket(const Path& path, std::uint64_t ticket) {
  _lastTicket = ticket;
  if (path.empty()) {
    _rootTicket = ticket;
    _tickets.clear();
    return;
  }
  _tickets[path[0]] = ticket;
  if (_tickets.size() >= _pruneAt) {
    for (auto it = _tickets.begin(); it != _tickets.end();)
      it = _storage.State(it->second) == Store::TicketState::Waiting ? std::next(it) : _tickets.erase(it);
    _pruneAt = std::max<std::size_t>(4096, 2 * _tickets.size());
  }
}

std::shared_ptr<const std::vector<std::string>> DatabaseImpl::ReadersAt(const Path& watchPath) const {
  if (!_readersOf || watchPath.empty()) return nullptr;
  const json* top = FindNode(_tree, Path{watchPath[0]});
  return std::make_shared<const std::vector<std::string>>(_readersOf(top ? *top : json()));
}

std::shared_ptr<const Event> DatabaseImpl::MakeEvent(const TrieNode& node, const Path& watchPath, const json* stored) const {
  auto body = std::make_shared<const Event::Body>(stored ? ToClient(*stored) : json());
  node.Current = body;
  return std::make_shared<const Event>(std::move(body), ReadersAt(watchPath));
}

namespace {

const json* Child(const json* node, const std::string& key) {
  if (!node || !node->is_object()) return nullptr;
  auto it = node->find(key);
  return it == node->end() ? nullptr : &*it;
}

bool Same(const json* a, const json* b) {
  if (!a || !b) return !a && !b;
  return a == b || *a == *b;
}

}  // namespace

void DatabaseImpl::QueueDescendants(const TrieNode& node, Path& at, const json* before, const json* after,
                                    std::vector<Pending>& out) const {
  for (const auto& [key, child] : node.Children) {
    const json* b = Child(before, key);
    const json* a = Child(after, key);
    if (Same(b, a)) continue;
    at.push_back(key);
    if (!child->List.empty()) out.push_back({0, MakeEvent(*child, at, a), child->Watchers()});
    else child->Current.reset();
    QueueDescendants(*child, at, b, a, out);
    at.pop_back();
  }
}

void DatabaseImpl::WriteLocked(const Path& path, json stored, const WriteCheck& check, std::uint64_t& ticket,
                              bool remote) {
  const json* current = FindNode(_tree, path);
  // A top-level object written over an object is compared, and later stored, record by record (a match
  // snapshot's settings and players, say, stay as they are): the children that differ or are new are
  // rewritten and those gone erased.
  std::vector<std::string> changedRecords, goneRecords;
  const bool byRecord = path.size() == 1 && current && current->is_object() && stored.is_object();
  if (byRecord) {
    for (const auto& [child, v] : stored.items()) {
      const auto was = current->find(child);
      if (was == current->end() || *was != v) changedRecords.push_back(child);
    }
    for (const auto& [child, v] : current->items())
      if (!stored.contains(child)) goneRecords.push_back(child);
  }
  const bool unchanged = byRecord ? changedRecords.empty() && goneRecords.empty()
                                  : current ? *current == stored : stored.is_null();

  if (path.empty()) {
    if (check) throw WriteRefused("the root cannot be written");
  } else if (check) {
    const json* oldTop = FindNode(_tree, Path{path[0]});
    json after = oldTop ? *oldTop : json();
    ApplyNode(after, path, 1, stored);
    if (after.is_object() && after.empty()) after = nullptr;
    if (auto refusal = check(oldTop ? ToClient(*oldTop) : json(), ToClient(after))) throw WriteRefused(*refusal);
  }
  if (unchanged) {
    ticket = remote ? 0 : TicketOf(path);  // answered once the value it matches is committed
    return;
  }
  if (!remote) _storage.CheckWritable();
  std::string writtenValue = remote ? std::string() : stored.dump();

  // The old value is kept only where listeners below the node need it to tell what changed.
  const TrieNode* below = &_trie;
  for (const auto& key : path) {
    auto it = below->Children.find(key);
    below = it == below->Children.end() ? nullptr : it->second.get();
    if (!below) break;
  }
  json before;
  if (below && !below->Children.empty() && current) before = *current;

  // The change happens in place: its cost is that of the written node, not of its top-level node.
  ApplyNode(_tree, path, 0, std::move(stored));
  if (_tree.is_object() && _tree.empty()) _tree = nullptr;

  // Only the records under the written node are rewritten (by the server that made the change).
  Change change{_name, {}, JoinPath(path), std::move(writtenValue)};
  if (remote) {
  } else if (path.empty()) {
    change.Ops.push_back({RowOp::Kind::EraseAll, {}, {}});
    AddRootRecords(change.Ops, _tree);
  } else {
    const std::string& key = path[0];
    change.Ops.push_back({RowOp::Kind::Erase, "", {}});
    change.Ops.push_back({RowOp::Kind::Erase, key, {}});
    if (byRecord) {
      for (const auto& child : goneRecords) change.Ops.push_back({RowOp::Kind::Erase, key + "/" + child, {}});
      const json* top = FindNode(_tree, path);
      for (const auto& child : changedRecords)
        if (const json* node = top ? Child(top, child) : nullptr) change.Ops.push_back({RowOp::Kind::Put, key + "/" + child, node->dump()});
    } else if (path.size() == 1) {
      change.Ops.push_back({RowOp::Kind::EraseBelow, key, {}});
      if (const json* top = FindNode(_tree, path)) AddRecords(change.Ops, key, *top);
    } else {
      const Path record{key, path[1]};
      std::string recordKey = key + "/" + path[1];
      if (const json* node = FindNode(_tree, record)) change.Ops.push_back({RowOp::Kind::Put, std::move(recordKey), node->dump()});
      else change.Ops.push_back({RowOp::Kind::Erase, std::move(recordKey), {}});
    }
  }
  if (!remote) {
    ticket = _storage.Enqueue(std::move(change));
    NoteTicket(path, ticket);
  }

  // The node, its ancestors and its changed descendants get their new whole value.
  std::vector<Pending> items;
  const TrieNode* t = &_trie;
  Path at;
  for (std::size_t depth = 0;; ++depth) {
    if (!t->List.empty()) items.push_back({0, MakeEvent(*t, at, FindNode(_tree, at)), t->Watchers()});
    else t->Current.reset();
    if (depth == path.size()) break;
    auto it = t->Children.find(path[depth]);
    if (it == t->Children.end()) {
      t = nullptr;
      break;
    }
    t = it->second.get();
    at.push_back(path[depth]);
  }
  if (t) QueueDescendants(*t, at, before.is_null() ? nullptr : &before, FindNode(_tree, path), items);
  Queue(std::move(items), ticket);
}

void DatabaseImpl::Queue(std::vector<Pending>&& items, std::uint64_t ticket) {
  if (items.empty()) return;
  std::lock_guard lock(_deliveryMutex);
  for (auto& item : items) {
    item.Ticket = ticket;
    _pending.push_back(std::move(item));
  }
}

void DatabaseImpl::DeliverTo(Watcher& watcher, const Event& event) const {
  try {
    watcher.Deliver(event);
  } catch (const std::exception& e) {
    Log().error("listener failed db={} error={}", _name, e.what());
  } catch (...) {
    Log().error("listener failed db={}", _name);
  }
}

void DatabaseImpl::Drain() {
  std::unique_lock lock(_deliveryMutex);
  if (_draining) return;
  _draining = true;
  // Values go out in change order, each once its change is committed; those of a failed commit never.
  while (!_pending.empty()) {
    const auto state = _pending.front().Ticket ? _storage.State(_pending.front().Ticket) : Store::TicketState::Committed;
    if (state == Store::TicketState::Waiting) break;  // its writer drains it after the commit
    Pending item = std::move(_pending.front());
    _pending.pop_front();
    if (state == Store::TicketState::Failed) continue;
    lock.unlock();
    // Listeners with a shard get their values from one task per shard; the others right here. Each
    // listener stays in one shard, whose tasks run in order, so its values keep the change order.
    std::vector<DeliveryShard*> shards;
    for (const auto& watcher : *item.Targets) {
      if (watcher->Closed.load(std::memory_order_acquire)) continue;
      if (watcher->Shard) {
        if (std::find(shards.begin(), shards.end(), watcher->Shard) == shards.end()) shards.push_back(watcher->Shard);
        continue;
      }
      DeliverTo(*watcher, *item.Event);
    }
    for (DeliveryShard* shard : shards) shard->Deliver(item.Event, item.Targets);
    item = {};
    lock.lock();
  }
  _draining = false;
}

std::size_t DatabaseImpl::AddWatcher(const Path& path, std::shared_ptr<Watcher> watcher) {
  // The first value holds at least every change committed before, through any server.
  if (Cluster* cluster = _storage.Cluster()) cluster->CatchUp();
  std::size_t id;
  {
    std::unique_lock lock(_mutex);
    TrieNode* t = &_trie;
    for (const auto& key : path) {
      auto& child = t->Children[key];
      if (!child) child = std::make_unique<TrieNode>();
      t = child.get();
    }
    t->Index.emplace(watcher.get(), t->List.size());
    t->List.push_back(watcher);
    t->Snapshot.reset();
    id = _nextId++;
    _registrations.emplace(id, Registration{path, watcher});
    // The first value is the node's current one, shared with every listener that came since it changed.
    if (!t->Current) {
      const json* node = FindNode(_tree, path);
      t->Current = std::make_shared<const Event::Body>(node ? ToClient(*node) : json());
    }
    auto first = std::make_shared<const Event>(t->Current, ReadersAt(path));
    std::vector<Pending> items;
    items.push_back({0, std::move(first), std::make_shared<const std::vector<std::shared_ptr<Watcher>>>(
                                              std::vector<std::shared_ptr<Watcher>>{std::move(watcher)})});
    // The current value goes out once it is committed.
    Queue(std::move(items), TicketOf(path));
  }
  Drain();
  return id;
}

void DatabaseImpl::RemoveWatcher(std::size_t id) {
  std::shared_ptr<Watcher> removed;  // released after the lock
  std::unique_lock lock(_mutex);
  auto reg = _registrations.find(id);
  if (reg == _registrations.end()) return;
  removed = reg->second.Watcher;
  removed->Closed.store(true, std::memory_order_release);
  const Path path = reg->second.Path;
  _registrations.erase(reg);

  std::vector<std::pair<TrieNode*, std::string>> chain;  // parent and key of each node on the path
  TrieNode* t = &_trie;
  for (const auto& key : path) {
    auto it = t->Children.find(key);
    if (it == t->Children.end()) return;
    chain.emplace_back(t, key);
    t = it->second.get();
  }
  if (auto at = t->Index.find(removed.get()); at != t->Index.end()) {
    const std::size_t slot = at->second;
    t->Index.erase(at);
    if (slot + 1 != t->List.size()) {
      t->List[slot] = std::move(t->List.back());
      t->Index[t->List[slot].get()] = slot;
    }
    t->List.pop_back();
    t->Snapshot.reset();
    if (t->List.empty()) {
      t->List.shrink_to_fit();
      t->Index = {};
    }
  }
  // Drop trie nodes that hold nothing any more, deepest first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto& slot = it->first->Children[it->second];
    if (!slot->List.empty() || !slot->Children.empty()) break;
    it->first->Children.erase(it->second);
  }
  lock.unlock();
}

std::vector<std::shared_ptr<Watcher>> DatabaseImpl::DetachAll() {
  std::vector<std::shared_ptr<Watcher>> out;
  std::deque<Pending> pending;
  {
    std::unique_lock lock(_mutex);
    for (auto& [id, reg] : _registrations) {
      reg.Watcher->Closed.store(true, std::memory_order_release);
      out.push_back(std::move(reg.Watcher));
    }
    _registrations.clear();
    _trie = TrieNode{};
    std::lock_guard delivery(_deliveryMutex);
    pending.swap(_pending);
  }
  return out;
}

}  // namespace srv
