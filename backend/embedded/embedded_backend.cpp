// The in-process backend: where its data and content are, starting and stopping the server with
// the game's functions, and aiming the backend client's default context at it.
#include "backend/embedded/embedded_backend.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/ip/address.hpp>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/net/context.hpp"
#include "server/core/server.hpp"
#include "server/game/install.hpp"

namespace Orvane::Scripts::Common::Backend {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the game server inside the client process and points the client's default context at it.
// Start checks the options, settles the data and content folders, builds the server's settings and
// publishes the server under the mutex once it is listening. Stop takes the server out under the
// same mutex and shuts it down afterwards. UseEmbeddedBackend joins both sides: it starts the
// backend, fills in the client settings from the result, and stops the backend again if the
// context refuses them.
constexpr const char* kContentFiles[] = {"spells.json", "characters.json", "solo.json", "match.json"};

#ifdef ORVANE_APP_VERSION
constexpr const char* kBuildVersion = ORVANE_APP_VERSION;
#else
constexpr const char* kBuildVersion = "0.0.0";
#endif

bool HasContent(const fs::path& dir) {
  std::error_code ec;
  for (const char* file : kContentFiles) {
    // The error_code overload makes an unreadable or missing path count as no content instead of
    // throwing.
    if (!fs::is_regular_file(dir / file, ec)) return false;
  }
  return true;
}

// source names where the folder came from, so the error tells the user which setting to correct.
fs::path CheckedContentDir(const fs::path& dir, const std::string& source) {
  std::error_code ec;
  fs::path absolute = fs::absolute(dir, ec);
  if (ec) absolute = dir;
  if (!HasContent(absolute))
    throw EmbeddedBackendError(EmbeddedBackendFailure::ContentNotFound,
                               "no game content in " + absolute.string() + " (from " + source +
                                   "): it needs spells.json, characters.json, solo.json and match.json");
  // Normalising is textual: /opt/bin/../share becomes /opt/share.
  return absolute.lexically_normal();
}

// The content folder: the option, the game settings, the environment, then the usual places.
fs::path ResolveContentDir(const EmbeddedBackendOptions& o) {
  // A folder named explicitly must be good: a bad one throws here rather than falling through to
  // the next source, so a mistyped path cannot silently load other content. An empty option counts
  // as not given.
  if (o.ContentDir && !o.ContentDir->empty()) return CheckedContentDir(*o.ContentDir, "the ContentDir option");
  if (o.GameConfig.contains("ContentDir")) {
    const json& dir = o.GameConfig["ContentDir"];
    if (!dir.is_string() || dir.get<std::string>().empty())
      throw EmbeddedBackendError(EmbeddedBackendFailure::BadSettings, "game settings: \"ContentDir\" must be a folder name");
    return CheckedContentDir(dir.get<std::string>(), "the game settings' ContentDir");
  }
  if (const char* env = std::getenv("ORVANE_CONTENT_DIR"); env && *env) return CheckedContentDir(env, "ORVANE_CONTENT_DIR");
  if (auto found = EmbeddedBackend::FindContentDir()) return *found;
  throw EmbeddedBackendError(EmbeddedBackendFailure::ContentNotFound,
                             "the game content was found neither next to the executable (content/ or "
                             "../share/orvane/content/) nor in the source tree " ORVANE_SOURCE_DIR "/server/content");
}

// Creates the data folder readable by its owner only (it holds the token secret and the store);
// an existing folder keeps the permissions it has.
void MakeDataDir(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  // Parents get the default permissions; the owner-only mode applies to the last folder alone. An
  // error here is not examined, because the mkdir below then fails and reports it.
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
  // EEXIST is accepted since another process may create the folder after the check above.
  if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST)
    throw EmbeddedBackendError(EmbeddedBackendFailure::StartFailed, "cannot create the data folder " + dir.string() +
                                                                        ": " + std::generic_category().message(errno));
}

// True when somebody holds the data folder's LOCK (the server takes it with flock).
bool LockHeldElsewhere(const fs::path& dir) {
  const fs::path file = dir / "LOCK";
  // Opened without O_CREAT, so probing never creates a LOCK file; a file that cannot be opened
  // counts as not held.
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes flock return at once with EWOULDBLOCK if the lock is taken. The lock belongs to
  // the open file description, so another backend in this same process is detected too.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!held) ::flock(fd, LOCK_UN);
  ::close(fd);
  return held;
}

void CheckLoopback(const std::string& host) {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host, ec);
  if (ec || !address.is_loopback())
    throw EmbeddedBackendError(EmbeddedBackendFailure::BadSettings,
                               "the embedded backend listens on a loopback address only, not '" + host + "'");
}

}  // namespace

EmbeddedBackend::EmbeddedBackend() = default;

EmbeddedBackend::~EmbeddedBackend() { Stop(); }

net::ServerAddress EmbeddedBackend::Start(EmbeddedBackendOptions options) {
  std::lock_guard lock(_mutex);
  if (_server) throw std::logic_error("the embedded backend is running already");
  CheckLoopback(options.Host);
  if (options.IoThreads < 1 || options.Workers < 1)
    throw EmbeddedBackendError(EmbeddedBackendFailure::BadSettings, "the embedded backend needs at least one thread of each kind");
  // A null section means no settings; it must be an object before ContentDir is looked up and
  // written below.
  if (options.GameConfig.is_null()) options.GameConfig = json::object();
  if (!options.GameConfig.is_object())
    throw EmbeddedBackendError(EmbeddedBackendFailure::BadSettings, "game settings: the game section must be an object");
  if (!options.RemoteConfig.is_null() && !options.RemoteConfig.is_object())
    throw EmbeddedBackendError(EmbeddedBackendFailure::BadSettings, "the remote configuration must be an object");

  const fs::path dataDir = options.DataDir && !options.DataDir->empty() ? *options.DataDir : DefaultDataDir();
  // Content is resolved before the data folder is made, so missing content leaves no new folder
  // behind.
  const fs::path contentDir = ResolveContentDir(options);
  MakeDataDir(dataDir);

  srv::ServerOptions server;
  server.Host = options.Host;
  server.Port = options.Port;
  server.DataDir = dataDir;
  server.ProjectId = options.ProjectId;
  server.IoThreads = options.IoThreads;
  server.Workers = options.Workers;
  // The embedded server always matches the client it runs in, so the version check passes.
  server.RemoteConfig = json{{"app_version", {{"LatestVersion", options.AppVersion.empty() ? kBuildVersion : options.AppVersion},
                                              {"StoreUrl", ""}}}};
  if (options.RemoteConfig.is_object()) {
    // Keys are replaced whole, not merged: a caller's "app_version" without StoreUrl leaves no
    // StoreUrl.
    for (const auto& [key, value] : options.RemoteConfig.items()) server.RemoteConfig[key] = value;
  }
  server.GameConfig = std::move(options.GameConfig);
  // Written after the caller's section is moved in, so the checked absolute folder replaces any
  // relative one given there.
  server.GameConfig["ContentDir"] = contentDir.string();
  server.Install = [](srv::Services& services) { game::Install(services); };

  auto running = std::make_unique<srv::Server>(std::move(server));
  std::uint16_t port = 0;
  try {
    port = running->Start();
  } catch (const std::exception& e) {
    const std::string why = e.what();
    running.reset();  // releases whatever the failed start took, its LOCK included
    // Probed only after the reset above, since a LOCK still held by our own failed server would
    // look like another copy's.
    if (LockHeldElsewhere(dataDir))
      throw EmbeddedBackendError(EmbeddedBackendFailure::DataDirInUse,
                                 "the game's data folder " + dataDir.string() +
                                     " is in use by another running copy of the game or server; close it and "
                                     "try again (" + why + ")");
    throw EmbeddedBackendError(EmbeddedBackendFailure::StartFailed, "the embedded backend cannot start: " + why);
  }
  // Members are set only after a successful start, so a throw leaves Running() false and Start can
  // be tried again.
  _server = std::move(running);
  // Uses the port returned by the server, as options.Port may be 0.
  _address = net::ServerAddress{"http", options.Host, port};
  _dataDir = dataDir;
  _contentDir = contentDir;
  spdlog::info("embedded backend listening on {} data={} content={}", _address->ToString(), dataDir.string(),
               contentDir.string());
  return *_address;
}

void EmbeddedBackend::Stop() {
  std::unique_ptr<srv::Server> server;
  {
    std::lock_guard lock(_mutex);
    // The server is moved out under the mutex but stopped after its release, so Running() and
    // Address() do not wait for threads to join. A second call finds null and returns.
    server = std::move(_server);
    _address.reset();
  }
  if (!server) return;
  server->Stop();
  server.reset();
  spdlog::info("embedded backend stopped");
}

bool EmbeddedBackend::Running() const {
  std::lock_guard lock(_mutex);
  return _server != nullptr;
}

std::optional<net::ServerAddress> EmbeddedBackend::Address() const {
  std::lock_guard lock(_mutex);
  return _address;
}

fs::path EmbeddedBackend::DataDir() const {
  std::lock_guard lock(_mutex);
  return _dataDir;
}

fs::path EmbeddedBackend::ContentDir() const {
  std::lock_guard lock(_mutex);
  return _contentDir;
}

fs::path EmbeddedBackend::DefaultDataDir() { return DefaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

fs::path EmbeddedBackend::DefaultDataDir(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is ignored. With "/data" the result is /data/orvane/server.
  if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute()) return fs::path(xdgDataHome) / "orvane" / "server";
  if (home && *home) return fs::path(home) / ".local" / "share" / "orvane" / "server";
  // With neither variable usable, the folder is relative to the working directory.
  return fs::path(".orvane") / "server";
}

std::optional<fs::path> EmbeddedBackend::FindContentDir(const fs::path& executableDir) {
  std::vector<fs::path> candidates;
  if (!executableDir.empty()) {
    candidates.push_back(executableDir / "content");
    candidates.push_back(executableDir / ".." / "share" / "orvane" / "content");
  }
  candidates.push_back(fs::path(ORVANE_SOURCE_DIR) / "server" / "content");
  for (const auto& dir : candidates) {
    if (HasContent(dir)) return dir.lexically_normal();
  }
  return std::nullopt;
}

std::optional<fs::path> EmbeddedBackend::FindContentDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the empty path skips the install folders and leaves the source
  // tree as the one candidate.
  return FindContentDir(ec ? fs::path() : exe.parent_path());
}

net::Settings UseEmbeddedBackend(EmbeddedBackend& backend, EmbeddedBackendOptions options, net::Settings client) {
  // Copied first because options is moved into Start on the next line.
  const std::string project = options.ProjectId;
  client.Server = backend.Start(std::move(options));
  client.ProjectId = project;
  // Every database host ends with this domain, so every database is reached through the server.
  client.DatabaseDomain = "localhost";
  client.CaFile.reset();
  // DataDir() is known only once Start has succeeded, so this default must come after it.
  if (!client.UserFile) client.UserFile = backend.DataDir() / "client-user.json";
  try {
    net::Context::ConfigureDefault(client);
  } catch (...) {
    // Stopping before the rethrow frees the port and the data folder's LOCK.
    backend.Stop();
    throw;
  }
  return client;
}

}  // namespace Orvane::Scripts::Common::Backend
