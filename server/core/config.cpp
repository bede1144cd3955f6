// Reading server settings from a JSON config file.
#include "server/core/config.hpp"

#include "server/core/auth.hpp"

#include <fstream>
#include <set>

namespace srv {

using nlohmann::json;

// Parses the whole file into one JSON object, then walks its keys and copies each value straight
// into the server options or the program settings. A key that is absent leaves its field
// untouched, so defaults or earlier values survive. Keys come in sorted order, not file order, so
// "secret_file" is handled after "secret" and wins when both are given. Assignment is immediate:
// when a later key throws, the settings before it are already in place.
void LoadConfigFile(const std::filesystem::path& file, ServerOptions& o, ProgramSettings& program) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the config file " + file.string());
  json config;
  try {
    config = json::parse(in);
  } catch (const json::exception& e) {
    throw std::runtime_error("the config file " + file.string() + " is not valid JSON: " + e.what());
  }
  if (!config.is_object()) throw std::runtime_error("the config file " + file.string() + " must hold a JSON object");
  // Empty when the file is named without a folder, and relative settings then resolve against the
  // working directory. With "conf/server.json", a "data_dir" of "data" becomes "conf/data".
  const auto base = file.parent_path();
  // An integer within [lo, hi]; anything else is the wrong type.
  const auto integer = [](const json& v, std::int64_t lo, std::int64_t hi) {
    // Throws the library's own type error so that the loop's first handler reports it like a
    // failed get(). A number written as 8080.0 is refused too, being stored as a float.
    if (!v.is_number_integer()) throw json::type_error::create(302, "not an integer", &v);
    const auto n = v.get<std::int64_t>();
    // Only the end of a sentence, since the loop's handler puts the setting and file name before
    // it. An unsigned number too large for int64 turns negative in the conversion above and is
    // refused here, as no caller passes a negative `lo`.
    if (n < lo || n > hi) throw std::runtime_error("is out of range");
    return n;
  };
  // The shift is done in 64 bits because 1 << 40 would overflow an int.
  constexpr std::int64_t kBig = std::int64_t(1) << 40;
  const auto pathOf = [&](const json& v) {
    std::filesystem::path p = v.get<std::string>();
    return p.is_relative() ? base / p : p;
  };
  // A new setting needs both an entry here and a branch below: the chain has no final else, so a
  // key listed only here would be accepted and ignored.
  static const std::set<std::string> known = {
      "host", "port", "data_dir", "tls_cert", "tls_key", "secret", "secret_file", "project", "io_threads",
      "workers", "max_body_bytes", "max_header_bytes", "max_connections", "max_queued_request_bytes", "request_timeout_ms",
      "write_timeout_ms", "keep_alive_ms", "listener_queue_events", "listener_queue_bytes", "token_lifetime_s",
      "signups_per_address_per_hour", "full_sync", "port_file", "log_level", "remote_config", "game"};
  for (const auto& [key, value] : config.items()) {
    // Thrown outside the try, so the message is not wrapped a second time.
    if (!known.count(key)) throw std::runtime_error("unknown setting \"" + key + "\" in " + file.string());
    try {
      if (key == "host") o.Host = value.get<std::string>();
      else if (key == "port") o.Port = static_cast<std::uint16_t>(integer(value, 0, 65535));
      else if (key == "data_dir") o.DataDir = pathOf(value);
      else if (key == "tls_cert") o.TlsCert = pathOf(value);
      else if (key == "tls_key") o.TlsKey = pathOf(value);
      else if (key == "secret") o.Secret = value.get<std::string>();
      else if (key == "secret_file") o.Secret = ReadSecretFile(pathOf(value));
      else if (key == "project") o.ProjectId = value.get<std::string>();
      else if (key == "io_threads") o.IoThreads = static_cast<int>(integer(value, 1, 256));
      else if (key == "workers") o.Workers = static_cast<int>(integer(value, 1, 1024));
      else if (key == "max_body_bytes") o.MaxBodyBytes = static_cast<std::size_t>(integer(value, 1, kBig));
      else if (key == "max_header_bytes") o.MaxHeaderBytes = static_cast<std::size_t>(integer(value, 1024, 1 << 20));
      else if (key == "max_connections") o.MaxConnections = static_cast<std::size_t>(integer(value, 1, kBig));
      else if (key == "max_queued_request_bytes") o.MaxQueuedRequestBytes = static_cast<std::size_t>(integer(value, 1, kBig));
      else if (key == "request_timeout_ms") o.RequestTimeout = std::chrono::milliseconds(integer(value, 1, kBig));
      else if (key == "write_timeout_ms") o.WriteTimeout = std::chrono::milliseconds(integer(value, 1, kBig));
      else if (key == "keep_alive_ms") o.KeepAliveInterval = std::chrono::milliseconds(integer(value, 1, kBig));
      else if (key == "listener_queue_events") o.MaxListenerQueueEvents = static_cast<std::size_t>(integer(value, 1, kBig));
      else if (key == "listener_queue_bytes") o.MaxListenerQueueBytes = static_cast<std::size_t>(integer(value, 1, kBig));
      else if (key == "token_lifetime_s") o.TokenLifetime = std::chrono::seconds(integer(value, 1, kBig));
      else if (key == "signups_per_address_per_hour") o.SignUpsPerAddressPerHour = static_cast<std::size_t>(integer(value, 0, kBig));
      else if (key == "full_sync") o.FullSync = value.get<bool>();
      else if (key == "port_file") program.PortFile = pathOf(value);
      else if (key == "log_level") program.LogLevel = value.get<std::string>();
      else if (key == "remote_config") {
        // Copying a JSON value succeeds for any type, so the shape has to be checked by hand.
        if (!value.is_object()) throw std::runtime_error("must be an object");
        o.RemoteConfig = value;
      } else if (key == "game") {
        if (!value.is_object()) throw std::runtime_error("must be an object");
        o.GameConfig = value;
      }
    } catch (const json::exception&) {
      // The library's exceptions do not derive from std::runtime_error, so they need this handler
      // of their own.
      throw std::runtime_error("the setting \"" + key + "\" in " + file.string() + " has the wrong type");
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("the setting \"" + key + "\" in " + file.string() + " " + e.what());
    }
  }
}

}  // namespace srv
