// Remote configuration: texts by key, fetched from the server (GET /v1/remoteConfig) and made
// active by Activate(). Outside developer mode fetches are throttled to one per
// Settings::MinimumFetchInterval; in developer mode only the cache lifetime counts.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/errors.hpp"

namespace net {

namespace detail {
struct Core;
}

class RemoteConfig {
 public:
  explicit RemoteConfig(detail::Core& core);  // by App only
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  void SetDeveloperMode(bool on);
  bool DeveloperMode() const;

  // Fetches the values unless the last fetch is younger than cacheLifetime (0: always fetch).
  // done runs on the completion thread; a failure keeps the values fetched before.
  void Fetch(std::chrono::seconds cacheLifetime, std::function<void(Outcome<Empty>)> done);
  // Makes the fetched values the active ones; false when there was nothing new to activate.
  bool Activate();
  // The active text under key.
  std::optional<std::string> GetString(const std::string& key) const;

 private:
  detail::Core& _core;
  mutable std::mutex _mutex;
  bool _developerMode = false;
  std::optional<std::chrono::system_clock::time_point> _lastFetch;
  std::map<std::string, std::string> _fetched;
  bool _fetchedNew = false;
  std::map<std::string, std::string> _active;
};

}  // namespace net
