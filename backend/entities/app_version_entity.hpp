// The remote configuration value "app_version": the newest version of the application and the
// store page that offers it.
#pragma once

#include <string>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Common::Backend {

struct AppVersionEntity {
  std::string LatestVersion;  // the newest application version ("1.2.0")
  std::string StoreUrl;       // the store page to open when the application is outdated
  friend bool operator==(const AppVersionEntity&, const AppVersionEntity&) = default;
};
ORVANE_RECORD(AppVersionEntity, LatestVersion, StoreUrl)

}  // namespace Orvane::Scripts::Common::Backend
