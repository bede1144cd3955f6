// The backend server running inside the client process: the same server and game functions as a
// remote deployment, on a free loopback port with its data in the user's data folder, so the game
// plays with one command. The client reaches it through the ordinary backend client, as it would
// reach a remote server.
//
// Threads: the server runs on its own socket and worker threads. Start() and Stop() run on the
// caller's thread (Start opens the store and loads the content; Stop closes every connection and
// joins the threads), so call them at start-up and at shutdown, not inside a frame, and never from
// a server or backend-client callback.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/net/settings.hpp"

namespace srv {
class Server;
}

namespace Orvane::Scripts::Common::Backend {

// Why the embedded backend could not start.
enum class EmbeddedBackendFailure {
  DataDirInUse,     // another process (or another backend here) holds the data directory's LOCK
  ContentNotFound,  // no game content where it was looked for
  BadSettings,      // an option is unusable (a non-loopback host, a bad game section...)
  StartFailed,      // anything else the server refused (the message says what)
};

// Thrown by EmbeddedBackend::Start with a sentence for the player or the log.
class EmbeddedBackendError : public std::runtime_error {
 public:
  EmbeddedBackendError(EmbeddedBackendFailure reason, const std::string& message)
      : std::runtime_error(message), Reason(reason) {}
  EmbeddedBackendFailure Reason;
};

struct EmbeddedBackendOptions {
  // The server's store, secret and LOCK; empty: EmbeddedBackend::DefaultDataDir().
  std::optional<std::filesystem::path> DataDir;
  // The game content (spells.json, characters.json, solo.json, match.json); empty: the "ContentDir"
  // of GameConfig, else $ORVANE_CONTENT_DIR, else EmbeddedBackend::FindContentDir().
  std::optional<std::filesystem::path> ContentDir;
  // A loopback address only: the embedded server speaks plain HTTP and is for this device alone.
  std::string Host = "127.0.0.1";
  // 0 picks a free port.
  std::uint16_t Port = 0;
  std::string ProjectId = "orvane";
  // The version handed out as "app_version"'s LatestVersion, so the client's version check passes;
  // empty: the version of this build.
  std::string AppVersion;
  // More remote configuration values (key -> text or JSON value); they override "app_version".
  nlohmann::json RemoteConfig = nlohmann::json::object();
  // The game's settings (the "game" section of a server config file).
  nlohmann::json GameConfig = nlohmann::json::object();
  int IoThreads = 1;
  int Workers = 2;
};

class EmbeddedBackend {
 public:
  EmbeddedBackend();
  ~EmbeddedBackend();  // stops the server
  EmbeddedBackend(const EmbeddedBackend&) = delete;
  EmbeddedBackend& operator=(const EmbeddedBackend&) = delete;

  // Starts the server and returns its address ("http://127.0.0.1:PORT"). May be called again after
  // Stop(), with the same or another data directory. Throws EmbeddedBackendError when it cannot
  // start (nothing is left running or locked then), std::logic_error when it is running already.
  net::ServerAddress Start(EmbeddedBackendOptions options = {});
  // Closes every connection and stops the server's threads. Idempotent; harmless before Start.
  void Stop();

  bool Running() const;
  // The address while running.
  std::optional<net::ServerAddress> Address() const;
  // The data directory and content directory of the current (or last) run.
  std::filesystem::path DataDir() const;
  std::filesystem::path ContentDir() const;

  // $XDG_DATA_HOME/orvane/server when XDG_DATA_HOME is absolute, else ~/.local/share/orvane/server.
  static std::filesystem::path DefaultDataDir();
  // The same from given values of XDG_DATA_HOME and HOME (either may be null).
  static std::filesystem::path DefaultDataDir(const char* xdgDataHome, const char* home);
  // The first folder holding the game content, looked for next to the executable's install
  // (<dir>/content, <dir>/../share/orvane/content) and then in the source tree; nothing when none.
  static std::optional<std::filesystem::path> FindContentDir(const std::filesystem::path& executableDir);
  // FindContentDir from the folder of the running executable.
  static std::optional<std::filesystem::path> FindContentDir();

 private:
  mutable std::mutex _mutex;
  std::unique_ptr<srv::Server> _server;
  std::optional<net::ServerAddress> _address;
  std::filesystem::path _dataDir;
  std::filesystem::path _contentDir;
};

// Starts backend and makes the backend client's default context use it: client's settings with the
// embedded server's address and project, databases reached through it, and (unless client names
// one) the user remembered in "client-user.json" of the data directory, apart from the user of a
// remote server. Returns the settings given to the default context. Call once, before the default
// context is first used; throws std::logic_error when it was used already (the backend is stopped
// again) and EmbeddedBackendError as Start does. At exit, shut the default context down first,
// then stop the backend.
net::Settings UseEmbeddedBackend(EmbeddedBackend& backend, EmbeddedBackendOptions options = {},
                                 net::Settings client = {});

}  // namespace Orvane::Scripts::Common::Backend
