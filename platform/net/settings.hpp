// Settings of the backend client: where the server is, the project and database domain, where the
// signed-in user is remembered, trust anchors, timeouts and the clock that decides token expiry.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// The clock that decides when id tokens and cached configuration expire; empty: the system clock.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// The address of the server: scheme ("http" or "https"), host and port.
struct ServerAddress {
  std::string Scheme = "http";
  std::string Host = "127.0.0.1";
  std::uint16_t Port = 8080;

  // Reads "https://host:port", "http://host", "host:port" (http) or "host"; a missing port is
  // the scheme's (80, 443). Throws std::invalid_argument naming what is wrong.
  static ServerAddress Parse(std::string_view text);
  // "scheme://host:port".
  std::string ToString() const;
  bool Tls() const { return Scheme == "https"; }
  friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

struct Settings {
  // Sign-in, callable functions, remote configuration and the project's databases are served here.
  ServerAddress Server;
  // The project: database addresses are "<ProjectId>-<name>.<DatabaseDomain>".
  std::string ProjectId = "orvane";
  // The domain of database addresses. A database whose host ends with it is reached through
  // Server (its Host header and ?ns= name the database); any other host is reached directly.
  std::string DatabaseDomain = "localhost";
  // Where the signed-in user is remembered; empty: DefaultUserFile().
  std::optional<std::filesystem::path> UserFile;
  // PEM trust anchors for https, added to the system's.
  std::optional<std::filesystem::path> CaFile;
  // Sent as Accept-Language with function calls when not empty.
  std::string Locale;

  std::chrono::milliseconds ConnectTimeout{10000};      // resolve, connect and TLS handshake
  std::chrono::milliseconds RequestTimeout{60000};      // each write or read of a request
  std::chrono::milliseconds StreamIdleTimeout{75000};   // a listener that hears nothing this long reconnects
  std::chrono::milliseconds ReconnectDelay{500};        // first wait before a dropped listener reconnects
  std::chrono::milliseconds MaxReconnectDelay{30000};   // the wait doubles up to this
  std::chrono::seconds TokenRefreshMargin{300};         // id tokens are refreshed this long before expiry
  std::chrono::seconds MinimumFetchInterval{60};        // remote configuration outside developer mode
  int IoThreads = 1;                                    // threads running the sockets
  Clock Now;

  // $XDG_DATA_HOME/orvane/user.json, or ~/.local/share/orvane/user.json.
  static std::filesystem::path DefaultUserFile();
  // The user file in use (UserFile or the default).
  std::filesystem::path ResolvedUserFile() const;
  // Now, or the system clock's time.
  std::chrono::system_clock::time_point CurrentTime() const;
  // Checks the values; throws std::invalid_argument naming the first bad one.
  void Validate() const;
};

}  // namespace net
