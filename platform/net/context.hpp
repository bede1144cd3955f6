// The client context: one per configured server (the process normally has one, Default()),
// owning the IO threads, the completion thread, the sign-in and the named applications. An
// application stands for one database of the project; all applications share the sign-in.
//
// Threads: every result, listener value and sign-in change is delivered on the context's one
// completion thread, in order, never on the caller's thread and never on the main loop; callers
// that touch the screen move results to the main thread themselves.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/settings.hpp"

namespace net {

class Auth;
class Database;
class Functions;
class RemoteConfig;
class Context;
namespace detail {
struct Core;
}

struct AppOptions {
  std::string ProjectId;
  std::string DatabaseUrl;  // "https://<project>-<name>.<domain>/" (or any http(s) address)
  friend bool operator==(const AppOptions&, const AppOptions&) = default;
};

// A named application of the context. Its services are created on first use; the handles they
// are returned in keep the whole context alive.
class App {
 public:
  static constexpr const char* DefaultName = "[DEFAULT]";

  const std::string& Name() const { return _name; }
  const AppOptions& Options() const { return _options; }

  // The database at Options().DatabaseUrl.
  std::shared_ptr<Database> GetDatabase();
  // Callable functions of the project.
  std::shared_ptr<Functions> GetFunctions();
  // The project's remote configuration.
  std::shared_ptr<RemoteConfig> GetRemoteConfig();
  // The project's sign-in (the same for every application of the context).
  std::shared_ptr<Auth> GetAuth();
  std::shared_ptr<Context> GetContext();

  App(Context& context, std::string name, AppOptions options);  // by Context only
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

 private:
  Context& _context;
  std::string _name;
  AppOptions _options;
  std::mutex _mutex;
  std::unique_ptr<Database> _database;
  std::unique_ptr<Functions> _functions;
  std::unique_ptr<RemoteConfig> _remoteConfig;
};

class Context : public std::enable_shared_from_this<Context> {
 public:
  // A new context with its own threads. Throws std::invalid_argument for bad settings and
  // std::runtime_error when the trust file cannot be loaded. Dropping the last handle stops it.
  static std::shared_ptr<Context> Create(Settings settings);
  // The process's context, made from the settings given to ConfigureDefault (or the defaults)
  // on first use.
  static std::shared_ptr<Context> Default();
  // Sets the settings of Default(). Throws std::logic_error once Default() has been made.
  static void ConfigureDefault(Settings settings);

  const Settings& GetSettings() const;
  // The default application: sign-in, functions and configuration of the project.
  std::shared_ptr<App> DefaultApp();
  // A new application; throws std::invalid_argument when the name is taken or the address is bad.
  std::shared_ptr<App> CreateApp(const std::string& name, AppOptions options);
  // The application of that name, or null.
  std::shared_ptr<App> FindApp(const std::string& name);
  std::shared_ptr<Auth> GetAuth();

  // Stops the threads; operations under way never complete and new ones fail at once with a
  // CancelledError. Idempotent. Not from a callback of this context.
  void Shutdown();

  detail::Core& Core() { return *_core; }  // for the library's own parts
  ~Context();

 private:
  explicit Context(Settings settings);

  std::unique_ptr<detail::Core> _core;
  std::unique_ptr<Auth> _auth;
  std::mutex _mutex;
  std::map<std::string, std::unique_ptr<App>> _apps;
};

}  // namespace net
