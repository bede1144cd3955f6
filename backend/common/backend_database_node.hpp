// The database-node seam of the match manager and the connection checker, over the backend
// client: one node of one of the project's databases.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "match/connection/database_node.hpp"
#include "platform/net/database.hpp"

namespace Orvane::Scripts::Common {

class BackendDatabaseNode : public Match::Common::DatabaseNode {
 public:
  explicit BackendDatabaseNode(net::DatabaseReference reference);
  ~BackendDatabaseNode() override;

  // Deliveries come on the backend client's completion thread, one at a time.
  void StartListening(Listener listener) override;
  void StopListening() override;
  // Not awaited; a failure is logged by the client.
  void SetValue(nlohmann::json value) override;

  const net::DatabaseReference& Reference() const { return _reference; }

 private:
  net::DatabaseReference _reference;
  std::mutex _mutex;
  net::ValueListener _listener;
};

// The node at path in the database named databaseName (its application from
// BackendAppConfigurator). Throws std::invalid_argument for a bad name or path.
std::shared_ptr<Match::Common::DatabaseNode> OpenDatabaseNode(const std::string& databaseName, const std::string& path);

// OpenDatabaseNode as an opener for the match parts; a bad name or path is logged and gives null.
Match::Common::DatabaseNodeOpener BackendDatabaseNodeOpener();

}  // namespace Orvane::Scripts::Common
