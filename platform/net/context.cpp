// The client context and its applications.
#include "platform/net/context.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/net/auth.hpp"
#include "platform/net/database.hpp"
#include "platform/net/detail/core.hpp"
#include "platform/net/detail/paths.hpp"
#include "platform/net/functions.hpp"
#include "platform/net/remote_config.hpp"

namespace net {

namespace {

// Builds a client context, hands out its parts and stops it. The context owns the core, the
// sign-in and the applications, and an application makes its services on first request. Handles to
// these parts point at the part but count as owners of the context, so holding one keeps the whole
// context alive. The process-wide context is made once under its own mutex and is shut down at
// exit.
std::mutex gDefaultMutex;
std::optional<Settings> gDefaultSettings;
std::shared_ptr<Context> gDefault;

}  // namespace

App::App(Context& context, std::string name, AppOptions options)
    : _context(context), _name(std::move(name)), _options(std::move(options)) {}

// Defined here because the header only forward-declares the service classes, and unique_ptr needs
// the complete types to delete them.
App::~App() = default;

std::shared_ptr<Database> App::GetDatabase() {
  std::lock_guard lock(_mutex);
  // Made under the lock, so two threads that ask first at the same time get the same object.
  if (!_database) _database = std::make_unique<Database>(_context, _options.DatabaseUrl);
  return std::shared_ptr<Database>(_context.shared_from_this(), _database.get());
}

std::shared_ptr<Functions> App::GetFunctions() {
  std::lock_guard lock(_mutex);
  if (!_functions) _functions = std::make_unique<Functions>(_context.Core());
  return std::shared_ptr<Functions>(_context.shared_from_this(), _functions.get());
}

std::shared_ptr<RemoteConfig> App::GetRemoteConfig() {
  std::lock_guard lock(_mutex);
  if (!_remoteConfig) _remoteConfig = std::make_unique<RemoteConfig>(_context.Core());
  return std::shared_ptr<RemoteConfig>(_context.shared_from_this(), _remoteConfig.get());
}

std::shared_ptr<Auth> App::GetAuth() { return _context.GetAuth(); }

std::shared_ptr<Context> App::GetContext() { return _context.shared_from_this(); }

Context::Context(Settings settings) : _core(std::make_unique<detail::Core>(std::move(settings))) {
  _auth = std::make_unique<Auth>(*_core);
  // The core only borrows this pointer. Members are destroyed in reverse order, so the core
  // outlives the sign-in that refers to it.
  _core->SignIn = _auth.get();
  const Settings& s = _core->Config;
  _apps.emplace(App::DefaultName,
                std::make_unique<App>(*this, App::DefaultName,
                                      AppOptions{s.ProjectId, "https://" + s.ProjectId + "-default." + s.DatabaseDomain + "/"}));
}

// The threads stop before the members they use are destroyed.
Context::~Context() { Shutdown(); }

std::shared_ptr<Context> Context::Create(Settings settings) {
  settings.Validate();
  Context* made = new Context(std::move(settings));
  // Handing the raw pointer to a shared_ptr is also what makes shared_from_this work; it cannot be
  // used inside the constructor.
  return std::shared_ptr<Context>(made, [](Context* c) {
    // The last handle may go inside a callback of the context's own threads, which cannot
    // join themselves: the stop then runs on a thread of its own.
    if (c->_core->IsOwnThread()) {
      std::thread([c] { delete c; }).detach();
    } else {
      delete c;
    }
  });
}

std::shared_ptr<Context> Context::Default() {
  std::lock_guard lock(gDefaultMutex);
  if (!gDefault) {
    // If Create throws, gDefault stays null and the next call tries again.
    gDefault = Create(gDefaultSettings.value_or(Settings{}));
    // Handles to the default context sit in other statics and may be released late in the
    // program's exit; its threads are stopped first, while the logger they use still exists.
    spdlog::default_logger();
    std::atexit([] {
      std::shared_ptr<Context> context;
      {
        // The lock is released before Shutdown, since a callback still running may itself call
        // Default() and wait for this mutex.
        std::lock_guard lock(gDefaultMutex);
        context = gDefault;
      }
      if (context) context->Shutdown();
    });
  }
  return gDefault;
}

void Context::ConfigureDefault(Settings settings) {
  settings.Validate();
  std::lock_guard lock(gDefaultMutex);
  if (gDefault) throw std::logic_error("net::Context::ConfigureDefault: the default context is in use already");
  gDefaultSettings = std::move(settings);
}

const Settings& Context::GetSettings() const { return _core->Config; }

std::shared_ptr<App> Context::DefaultApp() {
  std::lock_guard lock(_mutex);
  return std::shared_ptr<App>(shared_from_this(), _apps.at(App::DefaultName).get());
}

std::shared_ptr<App> Context::CreateApp(const std::string& name, AppOptions options) {
  if (name.empty()) throw std::invalid_argument("an application needs a name");
  // Database parses the address only on first use, so a bad one is caught here at creation.
  detail::ParseUrl(options.DatabaseUrl);  // throws for a bad address
  std::lock_guard lock(_mutex);
  if (_apps.count(name)) throw std::invalid_argument("an application named '" + name + "' exists already");
  auto& app = _apps[name];
  app = std::make_unique<App>(*this, name, std::move(options));
  return std::shared_ptr<App>(shared_from_this(), app.get());
}

std::shared_ptr<App> Context::FindApp(const std::string& name) {
  std::lock_guard lock(_mutex);
  auto it = _apps.find(name);
  if (it == _apps.end()) return nullptr;
  return std::shared_ptr<App>(shared_from_this(), it->second.get());
}

std::shared_ptr<Auth> Context::GetAuth() { return std::shared_ptr<Auth>(shared_from_this(), _auth.get()); }

void Context::Shutdown() {
  // The first caller does the stopping; later ones return at once. The flag is set first, so code
  // that checks Stopping posts nothing more.
  if (_core->Stopping.exchange(true)) return;
  _core->Http.Shutdown();
  _core->Completions.Stop();
}

}  // namespace net
