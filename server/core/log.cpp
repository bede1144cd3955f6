// The server's logger.
#include "server/core/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace srv {

spdlog::logger& Log() {
  static const std::shared_ptr<spdlog::logger> logger = [] {
    // Asking the registry first matters because spdlog throws when a second logger is made under a
    // name that is already registered.
    auto existing = spdlog::get("orvane-server");
    if (existing) return existing;
    auto made = spdlog::stderr_color_mt("orvane-server");
    made->set_pattern("%Y-%m-%dT%H:%M:%S.%e %^%l%$ %v");
    return made;
  }();
  return *logger;
}

}  // namespace srv
