// The realtime JSON database: live tree, write-through to SQLite, ordered delivery to listeners.
#include "server/core/database.hpp"

#include "server/core/log.hpp"
#include "server/core/storage.hpp"

#include <algorithm>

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

DatabaseImpl::DatabaseImpl(std::string name, Storage& storage) : _name(std::move(name)), _storage(storage) {
  for (auto& [key, text] : _storage.LoadDatabase(_name)) {
    json value;
    try {
      value = json::parse(text);
    } catch (const json::exception&) {
      throw StorageError("stored node " + _name + "/" + key + " is not valid JSON");
    }
    if (key.empty()) {
      _tree = std::move(value);
    } else {
      if (!_tree.is_object()) _tree = json::object();
      _tree[key] = std::move(value);
    }
  }
}

DatabaseImpl::~DatabaseImpl() = default;

void DatabaseImpl::SetReaders(std::function<std::vector<std::string>(const json&)> readersOf) {
  std::unique_lock lock(_mutex);
  _readersOf = std::move(readersOf);
}

json DatabaseImpl::Read(const Path& path) const {
  std::shared_lock lock(_mutex);
  const json* node = FindNode(_tree, path);
  return node ? ToClient(*node) : json();
}

json DatabaseImpl::Write(const Path& path, const json& value, const WriteCheck& check) {
  json stored = ToStored(value, path.size());
  json result;
  {
    std::unique_lock lock(_mutex);
    result = WriteLocked(path, std::move(stored), check);
  }
  Drain();
  return result;
}

void DatabaseImpl::Update(const Path& path, const std::function<json(const json&)>& fn) {
  {
    std::unique_lock lock(_mutex);
    const json* node = FindNode(_tree, path);
    json next = fn(node ? ToClient(*node) : json());
    WriteLocked(path, ToStored(next, path.size()), nullptr);
  }
  Drain();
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
    if (child->Watchers && !child->Watchers->empty()) out.push_back({MakeEvent(*child, at, a), child->Watchers});
    else child->Current.reset();
    QueueDescendants(*child, at, b, a, out);
    at.pop_back();
  }
}

json DatabaseImpl::WriteLocked(const Path& path, json stored, const WriteCheck& check) {
  const json* current = FindNode(_tree, path);
  const bool unchanged = current ? *current == stored : stored.is_null();
  json result = ToClient(stored);

  json before;  // the old root (root write) or the old top-level node
  if (path.empty()) {
    if (check) throw WriteRefused("the root cannot be written");
    if (unchanged) return result;
    std::vector<std::pair<std::string, std::string>> rows;
    if (stored.is_object()) {
      for (const auto& [key, child] : stored.items()) rows.emplace_back(key, child.dump());
    } else if (!stored.is_null()) {
      rows.emplace_back("", stored.dump());
    }
    _storage.PutRoot(_name, rows);
    before = std::move(_tree);
    _tree = std::move(stored);
  } else {
    const std::string& key = path[0];
    const json* oldTop = FindNode(_tree, Path{key});
    if (check) {
      json after = oldTop ? *oldTop : json();
      ApplyNode(after, path, 1, stored);
      if (after.is_object() && after.empty()) after = nullptr;
      if (auto refusal = check(oldTop ? ToClient(*oldTop) : json(), ToClient(after))) throw WriteRefused(*refusal);
    }
    if (unchanged) return result;
    json newTop = oldTop ? *oldTop : json();
    ApplyNode(newTop, path, 1, std::move(stored));
    if (newTop.is_object() && newTop.empty()) newTop = nullptr;
    _storage.PutChild(_name, key, newTop.is_null() ? std::nullopt : std::optional<std::string>(newTop.dump()));
    if (!_tree.is_object()) _tree = json::object();
    auto it = _tree.find(key);
    if (it != _tree.end()) {
      before = std::move(*it);
      if (newTop.is_null()) _tree.erase(it);
      else *it = std::move(newTop);
    } else if (!newTop.is_null()) {
      _tree[key] = std::move(newTop);
    }
    if (_tree.empty()) _tree = nullptr;
  }

  // The node, its ancestors and its changed descendants get their new whole value.
  std::vector<Pending> items;
  const TrieNode* t = &_trie;
  Path at;
  for (std::size_t depth = 0;; ++depth) {
    if (t->Watchers && !t->Watchers->empty()) items.push_back({MakeEvent(*t, at, FindNode(_tree, at)), t->Watchers});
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
  if (t) {
    const json* oldAt = path.empty() ? (before.is_null() ? nullptr : &before) : FindNode(before, path, 1);
    QueueDescendants(*t, at, oldAt, FindNode(_tree, path), items);
  }
  Queue(std::move(items));
  return result;
}

void DatabaseImpl::Queue(std::vector<Pending>&& items) {
  if (items.empty()) return;
  std::lock_guard lock(_deliveryMutex);
  for (auto& item : items) _pending.push_back(std::move(item));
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
  while (!_pending.empty()) {
    Pending item = std::move(_pending.front());
    _pending.pop_front();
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
  std::size_t id;
  {
    std::unique_lock lock(_mutex);
    TrieNode* t = &_trie;
    for (const auto& key : path) {
      auto& child = t->Children[key];
      if (!child) child = std::make_unique<TrieNode>();
      t = child.get();
    }
    auto list = t->Watchers ? std::make_shared<std::vector<std::shared_ptr<Watcher>>>(*t->Watchers)
                            : std::make_shared<std::vector<std::shared_ptr<Watcher>>>();
    list->push_back(watcher);
    t->Watchers = std::move(list);
    id = _nextId++;
    _registrations.emplace(id, Registration{path, watcher});
    // The first value is the node's current one, shared with every listener that came since it changed.
    if (!t->Current) {
      const json* node = FindNode(_tree, path);
      t->Current = std::make_shared<const Event::Body>(node ? ToClient(*node) : json());
    }
    auto first = std::make_shared<const Event>(t->Current, ReadersAt(path));
    std::vector<Pending> items;
    items.push_back({std::move(first), std::make_shared<const std::vector<std::shared_ptr<Watcher>>>(
                                           std::vector<std::shared_ptr<Watcher>>{std::move(watcher)})});
    Queue(std::move(items));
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
  if (t->Watchers) {
    auto list = std::make_shared<std::vector<std::shared_ptr<Watcher>>>();
    list->reserve(t->Watchers->size());
    for (const auto& w : *t->Watchers)
      if (w != removed) list->push_back(w);
    t->Watchers = list->empty() ? nullptr : std::move(list);
  }
  // Drop trie nodes that hold nothing any more, deepest first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto& slot = it->first->Children[it->second];
    if (slot->Watchers || !slot->Children.empty()) break;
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
