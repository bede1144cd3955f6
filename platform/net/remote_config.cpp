// Fetching, activating and reading remote configuration values.
#include "platform/net/remote_config.hpp"

#include <nlohmann/json.hpp>

#include "platform/net/detail/core.hpp"

namespace net {

using nlohmann::json;

// Keeps two maps of remote values behind one mutex: a fetch fills the fetched map from the
// server's JSON answer, and activation copies it to the active map, the one that lookups read. New
// values therefore stay invisible until Activate runs after a successful Fetch. The HTTP callback
// works on this object, so the object must still exist when an answer arrives.
RemoteConfig::RemoteConfig(detail::Core& core) : _core(core) {}

void RemoteConfig::SetDeveloperMode(bool on) {
  std::lock_guard lock(_mutex);
  _developerMode = on;
}

bool RemoteConfig::DeveloperMode() const {
  std::lock_guard lock(_mutex);
  return _developerMode;
}

void RemoteConfig::Fetch(std::chrono::seconds cacheLifetime, std::function<void(Outcome<Empty>)> done) {
  if (_core.Stopping) return done(Outcome<Empty>::Fail(CancelledError()));
  {
    std::lock_guard lock(_mutex);
    // Outside developer mode the longer span wins: a cacheLifetime of 10 s with a minimum of 60 s
    // gives 60 s. In developer mode the 10 s stand.
    const auto lifetime = _developerMode ? cacheLifetime : std::max(cacheLifetime, _core.Config.MinimumFetchInterval);
    if (_lastFetch && _core.Config.CurrentTime() - *_lastFetch < lifetime) {
      _core.Complete([done = std::move(done)] { done(Outcome<Empty>::Success(Empty{})); });
      return;
    }
  }
  detail::HttpRequest req = _core.ServerRequest("GET", "/v1/remoteConfig");
  _core.Http.Send(std::move(req), [this, done = std::move(done)](std::exception_ptr error, detail::HttpResponse res) {
    Outcome<Empty> out = Outcome<Empty>::Success(Empty{});
    if (error) {
      out = Outcome<Empty>::Failure(error);
    } else if (res.Status != 200) {
      out = Outcome<Empty>::Fail(NetworkError("the remote configuration fetch failed (HTTP " + std::to_string(res.Status) + ")"));
    } else {
      // With exceptions turned off, malformed JSON yields a discarded value, which fails the
      // is_object test below.
      const json j = json::parse(res.Body, nullptr, false);
      if (!j.is_object() || !j.contains("parameters") || !j["parameters"].is_object()) {
        out = Outcome<Empty>::Fail(NetworkError("the remote configuration answer is not readable"));
      } else {
        std::map<std::string, std::string> values;
        for (const auto& [key, p] : j["parameters"].items()) {
          if (!p.is_object() || !p.contains("defaultValue") || !p["defaultValue"].is_object()) continue;
          const json& v = p["defaultValue"];
          if (!v.contains("value")) continue;
          // Values that are not strings are kept as their JSON text, so the boolean true is stored
          // as "true".
          values[key] = v["value"].is_string() ? v["value"].get<std::string>() : v["value"].dump();
        }
        std::lock_guard lock(_mutex);
        _fetched = std::move(values);
        _fetchedNew = true;
        // Set on success alone, so a failed fetch does not hold back the next attempt.
        _lastFetch = _core.Config.CurrentTime();
      }
    }
    if (_core.Stopping) return;
    _core.Complete([done, out] { done(out); });
  });
}

bool RemoteConfig::Activate() {
  std::lock_guard lock(_mutex);
  if (!_fetchedNew) return false;
  _active = _fetched;
  _fetchedNew = false;
  return true;
}

std::optional<std::string> RemoteConfig::GetString(const std::string& key) const {
  std::lock_guard lock(_mutex);
  auto it = _active.find(key);
  if (it == _active.end()) return std::nullopt;
  return it->second;
}

}  // namespace net
