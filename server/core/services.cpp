// The plug-in API: function registry, the Database facade and the set of named databases.
#include "server/core/services.hpp"

#include "server/core/database.hpp"
#include "server/core/json_tree.hpp"
#include "server/core/storage.hpp"

namespace srv {

// The message goes to std::runtime_error, so code that catches only that type still gets the text
// from what().
FunctionError::FunctionError(std::string status, std::string msg, nlohmann::json details)
    : std::runtime_error(std::move(msg)), Status(std::move(status)), Details(std::move(details)) {}

void Functions::Register(std::string name, FunctionHandler h) {
  std::lock_guard lock(_mutex);
  _handlers[std::move(name)] = std::move(h);
}

FunctionHandler Functions::Find(std::string_view name) const {
  std::lock_guard lock(_mutex);
  auto it = _handlers.find(name);
  // The handler is copied while the lock is held, so the caller runs it without the lock, and a
  // later Register does not affect a call already under way.
  return it == _handlers.end() ? FunctionHandler() : it->second;
}

namespace {

// A server-side listener: calls the callback with each value.
class CallbackWatcher final : public Watcher {
 public:
  explicit CallbackWatcher(std::function<void(const nlohmann::json&)> cb) : _cb(std::move(cb)) {}
  // Passes on only the event's value, on the delivering thread; whatever the callback throws
  // reaches the code that delivers.
  void Deliver(const Event& event) override { _cb(event.Value); }

 private:
  std::function<void(const nlohmann::json&)> _cb;
};

}  // namespace

Database::Database(std::shared_ptr<DatabaseImpl> impl) : _impl(std::move(impl)) {}

nlohmann::json Database::Read(std::string_view path) const { return _impl->Read(ParsePath(path)); }

void Database::Write(std::string_view path, nlohmann::json value) { _impl->Put(ParsePath(path), std::move(value)); }

void Database::Update(std::string_view path, std::function<nlohmann::json(const nlohmann::json& current)> fn) {
  _impl->Update(ParsePath(path), fn);
}

std::size_t Database::Watch(std::string_view path, std::function<void(const nlohmann::json& value)> cb) {
  // The id is issued by this database's DatabaseImpl, so give it back to Unwatch on the same
  // database.
  return _impl->AddWatcher(ParsePath(path), std::make_shared<CallbackWatcher>(std::move(cb)));
}

void Database::Unwatch(std::size_t id) { _impl->RemoveWatcher(id); }

Databases::Databases(Store& storage, std::function<void(DatabaseImpl&)> onCreate)
    : _storage(storage), _onCreate(std::move(onCreate)) {}

Databases::~Databases() = default;

namespace {

// Compares plain ASCII ranges, independent of locale: 63 characters pass, 64 do not, and any byte
// of a multi-byte UTF-8 character is refused.
bool IsDatabaseName(std::string_view name) {
  if (name.empty() || name.size() > 63) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Database& Databases::Get(std::string_view name) {
  // Held through creation, so two first calls for one name cannot build two DatabaseImpl objects.
  // _onCreate therefore must not call Get or Find here: the mutex is not recursive.
  std::lock_guard lock(_mutex);
  auto it = _databases.find(name);
  if (it != _databases.end()) return *it->second;
  if (!IsDatabaseName(name)) throw std::invalid_argument("invalid database name: " + std::string(name));
  auto impl = std::make_shared<DatabaseImpl>(std::string(name), _storage);
  // Runs before the database enters the map, so if it throws, nothing is registered and the next
  // Get starts afresh.
  if (_onCreate) _onCreate(*impl);
  auto& slot = _databases[std::string(name)];
  slot = std::make_unique<Database>(std::move(impl));
  return *slot;
}

Database* Databases::Find(std::string_view name) {
  std::lock_guard lock(_mutex);
  auto it = _databases.find(name);
  return it == _databases.end() ? nullptr : it->second.get();
}

// The watchers are handed out rather than destroyed here, so their callbacks' captured state can
// be released after the lock is gone.
std::vector<std::shared_ptr<void>> Databases::DetachAll() {
  std::vector<std::shared_ptr<void>> out;
  std::lock_guard lock(_mutex);
  for (auto& [name, db] : _databases)
    for (auto& w : db->Impl().DetachAll()) out.push_back(std::move(w));
  return out;
}

}  // namespace srv
