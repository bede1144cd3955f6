// Database nodes of the backend for the match parts.
#include "backend/common/backend_database_node.hpp"

#include <spdlog/spdlog.h>

#include "backend/common/backend_app_configurator.hpp"

namespace Orvane::Scripts::Common {

// Wraps a database reference so that match code can listen to and write one node, keeping at most
// one value listener, which a new StartListening replaces and the destructor removes.
BackendDatabaseNode::BackendDatabaseNode(net::DatabaseReference reference) : _reference(std::move(reference)) {}

BackendDatabaseNode::~BackendDatabaseNode() { StopListening(); }

void BackendDatabaseNode::StartListening(Listener listener) {
  // Registered before the mutex is taken; the old listener stays until the assignment below, so
  // for a moment both may deliver.
  net::ValueListener next = _reference.AddValueListener([listener = std::move(listener)](const net::ValueEvent& e) {
    listener(Match::Common::NodeValueEvent{e.Value, e.Error});
  });
  std::lock_guard lock(_mutex);
  _listener = std::move(next);  // the one before is removed
}

void BackendDatabaseNode::StopListening() {
  std::lock_guard lock(_mutex);
  _listener.Remove();
}

void BackendDatabaseNode::SetValue(nlohmann::json value) { _reference.SetValue(std::move(value)); }

std::shared_ptr<Match::Common::DatabaseNode> OpenDatabaseNode(const std::string& databaseName, const std::string& path) {
  auto app = BackendAppConfigurator::Instance().getApp(databaseName);
  return std::make_shared<BackendDatabaseNode>(app->GetDatabase()->GetReference(path));
}

Match::Common::DatabaseNodeOpener BackendDatabaseNodeOpener() {
  return [](const std::string& databaseName, const std::string& path) -> std::shared_ptr<Match::Common::DatabaseNode> {
    // A std::exception from the address check, the application or the reference becomes null, so
    // users of the opener must test the pointer first.
    try {
      return OpenDatabaseNode(databaseName, path);
    } catch (const std::exception& e) {
      spdlog::error("cannot open {}/{}: {}", databaseName, path, e.what());
      return nullptr;
    }
  };
}

}  // namespace Orvane::Scripts::Common
