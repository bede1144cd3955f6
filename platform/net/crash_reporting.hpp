// Start-up of the backend library: the check of what it needs on this device, and the start of
// crash reporting for an application.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace net {

class App;
class Context;

enum class DependencyStatus {
  Available,             // everything the client needs is there
  UnavailableInvalid,    // the settings cannot work (no trust anchors for https)
  UnavailablePermission, // the user data folder cannot be made or written
  UnavailableOther,
};

// "Available", "UnavailableInvalid", ...
std::string_view DependencyStatusName(DependencyStatus status);

// Checks, and fixes where it can (it creates the user data folder), what the client needs: a
// writable folder for the remembered user and, for https, trust anchors. done runs on the
// completion thread of context.
void CheckAndFixDependencies(const std::shared_ptr<Context>& context, std::function<void(DependencyStatus)> done);

// Starts crash reporting for app: logs one line naming the project. Idempotent.
void StartCrashReporting(const App& app);

}  // namespace net
