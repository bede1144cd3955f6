// The database-node seam over the backend client library.
#include "match/connection/net_database_node.hpp"

#include <spdlog/spdlog.h>

#include <utility>

namespace Orvane::Scripts::Match::Common {

// Forwards listening and writes to a backend reference, turning each library event into a
// NodeValueEvent. The current listener handle sits in _listener, exchanged under _mutex, and
// destruction removes it.
NetDatabaseNode::NetDatabaseNode(net::DatabaseReference reference) : _reference(std::move(reference)) {}

NetDatabaseNode::~NetDatabaseNode() { StopListening(); }

void NetDatabaseNode::StartListening(Listener listener) {
  net::ValueListener next = _reference.AddValueListener([listener = std::move(listener)](const net::ValueEvent& event) {
    listener(NodeValueEvent{event.Value, event.Error});
  });
  net::ValueListener previous;
  {
    // Only the exchange is locked; Remove() runs after the scope ends, so no library call is made
    // while _mutex is held.
    std::lock_guard lock(_mutex);
    previous = std::exchange(_listener, std::move(next));
  }
  previous.Remove();
}

void NetDatabaseNode::StopListening() {
  net::ValueListener previous;
  {
    std::lock_guard lock(_mutex);
    previous = std::move(_listener);
  }
  previous.Remove();
}

void NetDatabaseNode::SetValue(nlohmann::json value) {
  // The completion captures the url rather than this, so a write that finishes after the node is
  // destroyed does not touch it.
  _reference.SetValue(std::move(value), [url = _reference.Url()](net::Outcome<nlohmann::json> done) {
    if (!done.Ok()) spdlog::warn("write to {} failed: {}", url, done.ErrorMessage());
  });
}

}  // namespace Orvane::Scripts::Match::Common
