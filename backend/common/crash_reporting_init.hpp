// Brings up the backend library when the application starts: the check of the device's
// prerequisites, then crash reporting for the default application.
#pragma once

#include <memory>

namespace net {
class Context;
}

namespace Orvane::Scripts::Common::Util {

class CrashReportingInit {
 public:
  // Over the default backend context, or a given one.
  explicit CrashReportingInit(std::shared_ptr<net::Context> context = nullptr);

  // Asks the backend library to check and fix the prerequisites (asynchronously). When all are
  // available, the default application starts crash reporting; otherwise an error naming the
  // status is logged.
  void Start();

 private:
  std::shared_ptr<net::Context> _context;
};

}  // namespace Orvane::Scripts::Common::Util
