// A seam over one node of a realtime database: listen to its whole value, replace it. The match
// manager and the connection checker use it, so their logic runs the same against the backend
// client library and against a small in-memory node.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Orvane::Scripts::Match::Common {

// One delivery of a value listener: the node's whole value (null for an empty node), or the
// database's error message.
struct NodeValueEvent {
  nlohmann::json Value;
  std::optional<std::string> Error;
};

class DatabaseNode {
 public:
  using Listener = std::function<void(const NodeValueEvent&)>;

  virtual ~DatabaseNode() = default;

  // Starts the value listener: it gets the current value soon after, then the whole value after
  // every change. Deliveries may come on any thread, one at a time. Replaces an earlier listener.
  virtual void StartListening(Listener listener) = 0;
  // Removes the listener. A delivery already running on another thread may still finish; callers
  // that must see nothing more guard themselves.
  virtual void StopListening() = 0;
  // Replaces the node's value. Not awaited: a failure is only logged.
  virtual void SetValue(nlohmann::json value) = 0;
};

// Opens the node at path in the database named databaseName.
using DatabaseNodeOpener =
    std::function<std::shared_ptr<DatabaseNode>(const std::string& databaseName, const std::string& path)>;

}  // namespace Orvane::Scripts::Match::Common
