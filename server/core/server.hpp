// The backend server: HTTP(S) on one port with sign-in, callable functions, realtime databases and
// remote configuration. Embeddable: Start() returns the bound port, Stop() shuts down cleanly.
#pragma once

#include "server/core/services.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace srv {

class Auth;
class Store;

struct ServerOptions {
  std::string Host = "127.0.0.1";          // address to listen on (loopback by default)
  std::uint16_t Port = 0;                  // 0 picks a free port
  std::filesystem::path DataDir = "orvane-data";  // SQLite file, token secret
  // Empty: the SQLite store in DataDir. Otherwise a store shared with other servers (such as
  // "postgres://..."), opened by OpenStore; the data directory is then not used.
  std::string StoreUrl;
  std::function<std::unique_ptr<srv::Store>(const std::string& url)> OpenStore;
  std::optional<std::filesystem::path> TlsCert;   // PEM certificate chain; HTTPS when given with TlsKey
  std::optional<std::filesystem::path> TlsKey;    // PEM private key
  std::string Secret;                      // token signing secret; empty: read or create DataDir/server-secret
  std::string ProjectId = "orvane";        // databases are "<ProjectId>-<name>" (Host label or ?ns=)
  int IoThreads = 2;                       // threads running the sockets
  int Workers = 4;                         // threads running functions and database requests
  std::size_t MaxBodyBytes = 1 << 20;      // larger request bodies get 413
  std::size_t MaxHeaderBytes = 8 << 10;    // larger request headers get 431
  std::size_t MaxConnections = 19000;      // further connections are closed at once; Start lowers it to
                                           // what the open-file limit allows (Options() tells)
  std::size_t MaxQueuedRequests = 4096;    // requests waiting for a worker; beyond that 503
  std::size_t MaxQueuedRequestBytes = 64 << 20;  // ... and the bytes of their bodies; beyond that 503 too
  std::chrono::milliseconds RequestTimeout{30000};  // to receive a whole request
  std::chrono::milliseconds WriteTimeout{30000};    // to send one response or batch of events
  std::chrono::milliseconds KeepAliveInterval{20000};  // idle event streams get a keep-alive event
  std::size_t MaxListenerQueueEvents = 1000;  // a listener with more unsent events is closed
  std::size_t MaxListenerQueueBytes = 16 << 20;  // ... or with more unsent bytes
  std::chrono::seconds TokenLifetime{3600};
  // Anonymous sign-ups one client address may make: up to this many at once, refilled at this many per
  // hour; past it, 429 RESOURCE_EXHAUSTED. 0 means no limit.
  std::size_t SignUpsPerAddressPerHour = 100;
  bool FullSync = false;                   // wait for the disk on every commit (survives power loss)
  nlohmann::json RemoteConfig = nlohmann::json::object();  // key -> text (non-text values are sent as JSON text)
  nlohmann::json GameConfig = nlohmann::json::object();    // handed to plug-ins as Services::Config
  Clock Now;                               // empty: the system clock
  std::function<void(Services&)> Install;  // registers the game's functions (called by Start)
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();  // stops the server
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the data directory, loads the databases, calls Install, binds and starts serving.
  // Returns the bound port. Throws std::runtime_error (with a readable message) when it cannot.
  std::uint16_t Start();
  // Closes every connection and stops all threads; idempotent.
  void Stop();

  std::uint16_t Port() const;
  bool Tls() const;
  srv::Services& Services();
  srv::Auth& Auth();
  const ServerOptions& Options() const;

 private:
  struct State;
  std::unique_ptr<State> _state;
};

// The version of the server.
const char* ServerVersion();

}  // namespace srv
