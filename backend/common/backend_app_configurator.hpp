// One backend application per database of the project, created on first request and kept for
// the process. The application name is the database name ("matches", "connection-check"...).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/context.hpp"

namespace Orvane::Scripts::Common {

class BackendAppConfigurator {
 public:
  // The process's configurator, created on first use. Thread-safe.
  static BackendAppConfigurator& Instance();

  // The application registered under appName; the first request creates it with the database
  // address OrvaneUrl::DatabaseUrl(project id of the default application, appName).
  // Throws std::invalid_argument for a name that cannot be a database name.
  std::shared_ptr<net::App> getApp(const std::string& appName);

 private:
  BackendAppConfigurator() = default;

  static std::mutex appsMutex;
  static std::map<std::string, std::shared_ptr<net::App>> apps;
};

}  // namespace Orvane::Scripts::Common
