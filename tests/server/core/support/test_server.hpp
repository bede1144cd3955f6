// A real server for tests: in-process on a free loopback port, a temporary data directory, short
// timeouts and a virtual clock for token expiry.
#pragma once

#include "server/core/server.hpp"
#include "tests/server/core/support/http_client.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace srvtest {

// The real time plus an offset that the test moves forward (no sleeping).
class FakeClock {
 public:
  std::chrono::system_clock::time_point Now() const {
    return std::chrono::system_clock::now() + std::chrono::seconds(_offset.load());
  }
  void Advance(std::chrono::seconds by) { _offset += by.count(); }

 private:
  std::atomic<std::int64_t> _offset{0};
};

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

struct Tokens {
  std::string Uid;
  std::string IdToken;
  std::string RefreshToken;
};

class TestServer {
 public:
  using Configure = std::function<void(srv::ServerOptions&)>;
  // Starts a server on its own temporary data directory; `configure` adjusts the options first.
  explicit TestServer(Configure configure = {});
  ~TestServer();

  std::uint16_t Port() const { return _port; }
  srv::Server& Server() { return *_server; }
  srv::Database& Db(std::string_view name) { return _server->Services().Databases.Get(name); }
  FakeClock& Clock() { return *_clock; }
  const std::filesystem::path& DataDir() const { return _dir.Path(); }

  // Signs up a new anonymous user over HTTP.
  Tokens SignUp();
  // Stops the server and starts a new one on the same data directory (and port 0).
  void Restart();
  void Stop();

 private:
  void Start();

  TempDir _dir;
  Configure _configure;
  std::shared_ptr<FakeClock> _clock = std::make_shared<FakeClock>();
  std::unique_ptr<srv::Server> _server;
  std::uint16_t _port = 0;
};

// Writes a self-signed certificate for 127.0.0.1 (its name and its address, usable as a trust
// anchor) and its key into `dir`; returns (cert, key) paths.
std::pair<std::filesystem::path, std::filesystem::path> WriteSelfSignedCertificate(const std::filesystem::path& dir);

}  // namespace srvtest
