// The database-node seam over the backend client library: one node reference of a project
// database, its value listener and whole-node writes.
#pragma once

#include <memory>
#include <mutex>

#include "match/connection/database_node.hpp"
#include "platform/net/database.hpp"

namespace Orvane::Scripts::Match::Common {

class NetDatabaseNode final : public DatabaseNode {
 public:
  explicit NetDatabaseNode(net::DatabaseReference reference);
  ~NetDatabaseNode() override;

  // Deliveries come on the client library's completion thread.
  void StartListening(Listener listener) override;
  void StopListening() override;
  // A failed write is logged with the node's path.
  void SetValue(nlohmann::json value) override;

  const net::DatabaseReference& Reference() const { return _reference; }

 private:
  net::DatabaseReference _reference;
  std::mutex _mutex;
  net::ValueListener _listener;
};

}  // namespace Orvane::Scripts::Match::Common
