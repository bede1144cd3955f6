// The test server wrapper.
#include "tests/platform/net/support/net_fixture.hpp"

namespace nettest {

// Starts the test server with short timings, remembers the port it got, and derives client
// settings from it.
Backend::Backend(Configure configure)
    : _server([this, configure](srv::ServerOptions& o) {
        o.Port = _port;
        o.KeepAliveInterval = std::chrono::milliseconds(200);
        // Runs last, so a test can override the port and interval set above.
        if (configure) configure(o);
      }) {
  _port = _server.Port();
}

net::Settings Backend::ClientSettings(const std::filesystem::path& userFile) {
  net::Settings s;
  s.Server = net::ServerAddress{Tls() ? "https" : "http", "127.0.0.1", _port};
  s.UserFile = userFile;
  s.ConnectTimeout = std::chrono::seconds(5);
  s.RequestTimeout = std::chrono::seconds(10);
  s.ReconnectDelay = std::chrono::milliseconds(20);
  s.MaxReconnectDelay = std::chrono::milliseconds(200);
  // The settings hold a bare pointer to the server's clock, so a client using them must not
  // outlive this Backend.
  srvtest::FakeClock* clock = &_server.Clock();
  s.Now = [clock] { return clock->Now(); };
  return s;
}

}  // namespace nettest
