// A realtime JSON database of the project: references to its nodes, value listeners (the node's
// whole value at once, then after every change), and whole-node reads and writes.
//
// A listener keeps its own event stream. A stream that drops is opened again after a wait that
// doubles up to a bound, and the current value is delivered again. When the server says the id
// token has expired, the token is refreshed and the listener listens anew at once. When the
// server says the listener may no longer read the node, the listener gets the error and stops.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/net/errors.hpp"

namespace net {

namespace detail {
struct Core;
struct HttpRequest;
class ListenState;
}

// One delivery to a value listener: the node's whole value (null when the node is empty), or
// the database's error message.
struct ValueEvent {
  nlohmann::json Value;
  std::optional<std::string> Error;
};
using ValueCallback = std::function<void(const ValueEvent&)>;

// A running value listener. Destroying it (or Remove()) stops it; after Remove() returns no
// delivery starts, though one already running on the completion thread may finish.
class ValueListener {
 public:
  ValueListener() = default;
  ValueListener(ValueListener&&) noexcept;
  ValueListener& operator=(ValueListener&&) noexcept;
  ~ValueListener();

  void Remove();
  // True until removed, or until the server ended it (permission lost, bad path).
  bool IsActive() const;

 private:
  friend class DatabaseReference;
  explicit ValueListener(std::shared_ptr<detail::ListenState> state) : _state(std::move(state)) {}
  std::shared_ptr<detail::ListenState> _state;
};

class Database;

// A node of a database. A small value; copies name the same node. Keeps the context alive.
class DatabaseReference {
 public:
  DatabaseReference() = default;

  // The node below this one; throws std::invalid_argument for a bad path.
  DatabaseReference Child(std::string_view path) const;
  // "a/b" ("" for the root).
  const std::string& Path() const { return _path; }
  // The node's address ("https://orvane-matches.localhost/a/b").
  std::string Url() const;
  bool IsValid() const { return static_cast<bool>(_database); }

  // Starts listening: callback runs on the completion thread, one delivery at a time, in order.
  [[nodiscard]] ValueListener AddValueListener(ValueCallback callback) const;
  // Replaces the whole node (null deletes it). done (may be empty) gets the value as stored, or
  // a DatabaseError, NetworkError or AuthError; it runs on the completion thread.
  void SetValue(nlohmann::json value, std::function<void(Outcome<nlohmann::json>)> done = {}) const;
  // Reads the node once.
  void GetValue(std::function<void(Outcome<nlohmann::json>)> done) const;
  // Deletes the node.
  void RemoveValue(std::function<void(Outcome<nlohmann::json>)> done = {}) const;

 private:
  friend class Database;
  DatabaseReference(std::shared_ptr<Database> database, std::string path)
      : _database(std::move(database)), _path(std::move(path)) {}
  void Request(const char* method, std::string body, std::function<void(Outcome<nlohmann::json>)> done) const;

  std::shared_ptr<Database> _database;
  std::string _path;
};

class Context;

class Database {
 public:
  Database(Context& context, std::string url);  // by App only
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The node at path ("" or "/" for the root); throws std::invalid_argument for a bad path.
  DatabaseReference GetReference(std::string_view path = "");
  const std::string& Url() const { return _url; }

 private:
  friend class DatabaseReference;
  detail::HttpRequest NodeRequest(const std::string& path) const;

  Context& _context;
  detail::Core& _core;
  std::string _url;
  std::string _baseUrl;     // the address without its path and query, for Url()
  std::string _hostHeader;  // names the database to the server
  std::string _namespace;   // the ?ns= value
  bool _viaServer = true;   // reached through the configured server
  std::string _host;        // else: the database's own host
  std::uint16_t _port = 0;
  bool _tls = true;
};

}  // namespace net
