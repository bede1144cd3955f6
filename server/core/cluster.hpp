// Coordination of several servers that share one store: cluster-wide locks, and the changes that the
// other servers commit, applied here in their commit order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace srv {

// A write committed through another server: the node's path ("a/b"; "" for the root) and its new value
// in stored form as JSON text ("null" deletes).
struct RemoteChange {
  std::uint64_t Seq = 0;  // the commit order over all servers
  std::string Db;
  std::string Path;
  std::string Value;
};

class Cluster {
 public:
  virtual ~Cluster() = default;

  // A held cluster-wide lock; released when destroyed (or when this server dies).
  class Lock {
   public:
    virtual ~Lock() = default;
  };
  // Waits until this thread holds the lock called `name` (a thread may take one name several times).
  // Once it returns, every change committed by any server before is applied here.
  virtual std::unique_ptr<Lock> Acquire(std::string_view name) = 0;
  // The same for `name`, after taking each of `shared` (in their order) in shared mode: a lock that many
  // may hold at once, which keeps out only the holder of the same name taken alone.
  virtual std::unique_ptr<Lock> Acquire(const std::vector<std::string>& shared, std::string_view name) = 0;
  // Applies here every change that any server has committed so far.
  virtual void CatchUp() = 0;
  // Where changes of the other servers go, in commit order (set once, before the first CatchUp).
  virtual void SetApplier(std::function<void(const RemoteChange&)> apply) = 0;
  // Called after each applied change of another server, with its database and path.
  virtual void AddObserver(std::function<void(const std::string& db, const std::string& path)> seen) = 0;
  // This server's id among those sharing the store.
  virtual const std::string& InstanceId() const = 0;
  // The log position that the rows of `db` were loaded at: its changes up to there are in them.
  virtual std::uint64_t LoadedAt(std::string_view db) = 0;
  // The token signing secret that all servers share: the stored one, or `fresh` when none is stored yet.
  virtual std::string SharedSecret(const std::string& fresh) = 0;
};

}  // namespace srv
