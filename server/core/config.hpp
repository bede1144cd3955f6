// Reading server settings from a JSON config file into ServerOptions.
#pragma once

#include "server/core/auth.hpp"
#include "server/core/server.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace srv {

// Settings that only the executable uses (not part of an embedded server).
struct ProgramSettings {
  std::optional<std::filesystem::path> PortFile;  // the bound port is written here
  std::string LogLevel = "info";                  // trace, debug, info, warn, error, off
};

// Applies the settings of the JSON config file `file` on top of `options` and `program`.
// Keys: host, port, data_dir, tls_cert, tls_key, secret, secret_file, project, io_threads, workers,
// max_body_bytes, max_header_bytes, max_connections, max_queued_request_bytes, request_timeout_ms, write_timeout_ms,
// keep_alive_ms, listener_queue_events, listener_queue_bytes, token_lifetime_s,
// signups_per_address_per_hour, full_sync,
// port_file, log_level, remote_config (object: key -> text or JSON value), game (object).
// Relative paths are relative to the file's folder. Throws std::runtime_error naming the problem.
void LoadConfigFile(const std::filesystem::path& file, ServerOptions& options, ProgramSettings& program);

}  // namespace srv
