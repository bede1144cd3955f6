// Fetching one remote configuration value of the default application.
#include "backend/common/remote_config_client.hpp"

#include <spdlog/spdlog.h>

#include "platform/net/context.hpp"
#include "platform/net/remote_config.hpp"

namespace Orvane::Scripts::Common::Backend {

// Fetches the default application's remote configuration and passes the text under one key to a
// callback. DefaultConfig supplies the configuration object, and Fetch then runs fetch, activate
// and read in that order, reporting a failed fetch or an absent key as a failed outcome.
std::shared_ptr<net::RemoteConfig> RemoteConfigClient::DefaultConfig() {
  auto config = net::Context::Default()->DefaultApp()->GetRemoteConfig();
  config->SetDeveloperMode(true);
  return config;
}

void RemoteConfigClient::Fetch(const std::shared_ptr<net::RemoteConfig>& config, const std::string& key,
                               std::function<void(net::Outcome<std::string>)> done) {
  // The lambda captures config by shared pointer, so the object outlives the asynchronous fetch.
  config->Fetch(std::chrono::seconds(0), [config, key, done = std::move(done)](net::Outcome<net::Empty> fetched) {
    if (!fetched.Ok()) {
      spdlog::error("fetching the remote configuration failed: {}", fetched.ErrorMessage());
      return done(net::Outcome<std::string>::Failure(fetched.Error()));
    }
    // Activation must precede GetString, which otherwise would not read the values just fetched.
    config->Activate();
    auto text = config->GetString(key);
    if (!text) {
      spdlog::error("the remote configuration has no value named {}", key);
      return done(net::Outcome<std::string>::Fail(std::runtime_error("the remote configuration has no value named " + key)));
    }
    done(net::Outcome<std::string>::Success(*text));
  });
}

}  // namespace Orvane::Scripts::Common::Backend
