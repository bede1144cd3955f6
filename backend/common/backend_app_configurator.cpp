// The per-database applications of the default client context.
#include "backend/common/backend_app_configurator.hpp"

#include "backend/common/orvane_url.hpp"

namespace Orvane::Scripts::Common {

// Hands out applications by name from a map, with one mutex held across lookup, creation and
// storing, so concurrent requests for a new name get the same application.
std::mutex BackendAppConfigurator::appsMutex;
std::map<std::string, std::shared_ptr<net::App>> BackendAppConfigurator::apps;

BackendAppConfigurator& BackendAppConfigurator::Instance() {
  static BackendAppConfigurator instance;
  return instance;
}

std::shared_ptr<net::App> BackendAppConfigurator::getApp(const std::string& appName) {
  std::lock_guard lock(appsMutex);
  if (auto it = apps.find(appName); it != apps.end()) return it->second;
  const auto context = net::Context::Default();
  const std::string projectId = context->DefaultApp()->Options().ProjectId;
  // Built before the client is asked, so a bad name throws with nothing stored. Project "orvane"
  // and name "matches" give a host beginning "orvane-matches.".
  const net::AppOptions options{projectId, OrvaneUrl::DatabaseUrl(projectId, appName, context->GetSettings().DatabaseDomain)};
  auto app = context->FindApp(appName);
  if (!app) app = context->CreateApp(appName, options);
  apps.emplace(appName, app);
  return app;
}

}  // namespace Orvane::Scripts::Common
