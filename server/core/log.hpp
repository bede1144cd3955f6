// The server's logger: one spdlog logger named "orvane-server" writing key=value lines to stderr.
#pragma once

#include <spdlog/spdlog.h>

#include <memory>

namespace srv {

// The logger (created on first use). Messages are written as "what key=value key=value".
spdlog::logger& Log();

}  // namespace srv
