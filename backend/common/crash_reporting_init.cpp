// The start-up of crash reporting.
#include "backend/common/crash_reporting_init.hpp"

#include <spdlog/spdlog.h>

#include "platform/net/context.hpp"
#include "platform/net/crash_reporting.hpp"

namespace Orvane::Scripts::Common::Util {

// Runs the dependency check on the given or default context and starts crash reporting once the
// status is Available.
CrashReportingInit::CrashReportingInit(std::shared_ptr<net::Context> context) : _context(std::move(context)) {}

void CrashReportingInit::Start() {
  auto context = _context ? _context : net::Context::Default();
  // The callback holds the context weakly, so a pending check does not keep it alive; if it has
  // gone by then, nothing is started.
  std::weak_ptr<net::Context> weak = context;
  net::CheckAndFixDependencies(context, [weak](net::DependencyStatus status) {
    if (status != net::DependencyStatus::Available) {
      spdlog::error("Could not resolve all backend dependencies: {}", net::DependencyStatusName(status));
      return;
    }
    if (auto c = weak.lock()) net::StartCrashReporting(*c->DefaultApp());
  });
}

}  // namespace Orvane::Scripts::Common::Util
