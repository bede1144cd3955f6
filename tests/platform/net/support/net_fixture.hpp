// Test support of the backend client: a real server on a free loopback port that restarts on the
// same port and data, client settings aimed at it, and mailboxes that wait for callbacks with
// bounded timeouts. The server test support (test_server.hpp) gives the rest, such as temporary
// folders and a self-signed certificate for 127.0.0.1.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/net/settings.hpp"
#include "server/core/server.hpp"
#include "tests/server/core/support/test_server.hpp"

namespace nettest {

using namespace std::chrono_literals;

// Values pushed by callbacks on other threads; the test takes them with a bounded wait.
template <class T>
class Inbox {
 public:
  void Push(T value) {
    {
      std::lock_guard lock(_mutex);
      _items.push_back(std::move(value));
    }
    _wake.notify_all();
  }
  // The next value, or nothing when none comes within timeout.
  std::optional<T> Pop(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(_mutex);
    if (!_wake.wait_for(lock, timeout, [this] { return !_items.empty(); })) return std::nullopt;
    T v = std::move(_items.front());
    _items.pop_front();
    return v;
  }
  // Values until pred holds for one (which is returned), or nothing on timeout.
  std::optional<T> PopUntil(const std::function<bool(const T&)>& pred, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto v = Pop(left);
      if (!v) return std::nullopt;
      if (pred(*v)) return v;
    }
  }
  std::size_t Size() {
    std::lock_guard lock(_mutex);
    return _items.size();
  }
  // A callback that pushes what it gets.
  std::function<void(T)> Sink() {
    return [this](T v) { Push(std::move(v)); };
  }

 private:
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<T> _items;
};

// A real server in this process. Restart() keeps the port and the data directory.
class Backend {
 public:
  using Configure = std::function<void(srv::ServerOptions&)>;
  explicit Backend(Configure configure = {});

  std::uint16_t Port() const { return _port; }
  srvtest::TestServer& Server() { return _server; }
  srvtest::FakeClock& Clock() { return _server.Clock(); }
  srv::Database& Db(std::string_view name) { return _server.Db(name); }
  void Restart() { _server.Restart(); }
  bool Tls() { return _server.Server().Tls(); }

  // Settings of a client of this server: its own user file, quick reconnection, the server's clock.
  net::Settings ClientSettings(const std::filesystem::path& userFile);

 private:
  std::uint16_t _port = 0;  // before _server: the first start picks one, restarts reuse it
  srvtest::TestServer _server;
};

}  // namespace nettest
