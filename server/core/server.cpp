// The server: start-up (data directory, store, secret, plug-ins, socket, threads) and orderly shutdown.
#include "server/core/server.hpp"

#include "server/core/access_rules.hpp"
#include "server/core/auth.hpp"
#include "server/core/cluster.hpp"
#include "server/core/context.hpp"
#include "server/core/database.hpp"
#include "server/core/log.hpp"
#include "server/core/storage.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace srv {

using nlohmann::json;
using tcp = net::ip::tcp;

const char* ServerVersion() {
#ifdef ORVANE_SERVER_VERSION
  return ORVANE_SERVER_VERSION;
#else
  return "0.0.0";
#endif
}

struct Server::State {
  ServerOptions Options;
  Clock Now;
  int LockFd = -1;
  std::unique_ptr<srv::Store> Store;
  std::unique_ptr<srv::Databases> Dbs;
  std::unique_ptr<srv::Auth> Authority;
  std::unique_ptr<AccessRules> Rules;
  srv::Functions Registry;
  std::unique_ptr<net::io_context> Io;
  std::unique_ptr<net::io_context> StreamIo;
  std::unique_ptr<net::thread_pool> Pool;
  std::unique_ptr<Context> Ctx;
  std::unique_ptr<tcp::acceptor> Acceptor;
  std::unique_ptr<srv::Services> Api;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> Work;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> StreamWork;
  std::vector<std::thread> Threads;
  std::uint16_t Port = 0;
  bool Started = false;
  bool Stopped = false;
};

namespace {

// The answer of GET /v1/remoteConfig: every value as text, with an etag of the whole. Without a
// configured "app_version" the server's own version is the latest, so that the clients' version check
// passes against a server that was started without a config file.
std::string RemoteConfigBody(const json& config) {
  json parameters = json::object();
  parameters["app_version"] = {
      {"defaultValue", {{"value", json{{"LatestVersion", ServerVersion()}, {"StoreUrl", ""}}.dump()}}}};
  if (config.is_object()) {
    for (const auto& [key, value] : config.items()) {
      const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
      parameters[key] = {{"defaultValue", {{"value", text}}}};
    }
  }
  json body = {{"parameters", parameters}};
  body["etag"] = "etag-" + Sha256Hex(parameters.dump()).substr(0, 16);
  return body.dump();
}

// Holds an exclusive lock on the data directory, so two servers never share one store.
int LockDataDir(const std::filesystem::path& dir) {
  const auto file = dir / "LOCK";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    throw std::runtime_error("the data directory " + dir.string() + " is in use by another server");
  }
  return fd;
}

// Every connection takes a file descriptor. Past the process's limit the acceptor could take no more and
// connections would wait unanswered in the backlog; below it, connections past the cap are closed at
// once. Some descriptors stay for the store, the log, the listening socket and the IO machinery.
void CapConnectionsToFileLimit(ServerOptions& o) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  constexpr std::size_t kReserved = 64;
  const auto files = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t most = files > 2 * kReserved ? files - kReserved : std::max<std::size_t>(files / 2, 1);
  if (o.MaxConnections <= most) return;
  Log().warn("max connections lowered to the open-file limit max_connections={} requested={} file_limit={}", most,
             o.MaxConnections, files);
  o.MaxConnections = most;
}

}  // namespace

Server::Server(ServerOptions options) : _state(std::make_unique<State>()) {
  _state->Options = std::move(options);
  _state->Now = _state->Options.Now ? _state->Options.Now : Clock([] { return std::chrono::system_clock::now(); });
}

Server::~Server() { Stop(); }

std::uint16_t Server::Start() {
  auto& s = *_state;
  if (s.Started) throw std::logic_error("the server was already started");
  s.Started = true;
  CapConnectionsToFileLimit(s.Options);
  const auto& o = s.Options;
  if (o.IoThreads < 1 || o.Workers < 1) throw std::runtime_error("io threads and workers must be at least 1");

  if (o.StoreUrl.empty()) {
    std::error_code fsError;
    std::filesystem::create_directories(o.DataDir, fsError);
    if (fsError) throw std::runtime_error("cannot create the data directory " + o.DataDir.string() + ": " + fsError.message());
    s.LockFd = LockDataDir(o.DataDir);
    s.Store = std::make_unique<Storage>(o.DataDir / "orvane.db", o.FullSync);
  } else {
    if (!o.OpenStore) throw std::runtime_error("this server cannot open the store it was given");
    s.Store = o.OpenStore(o.StoreUrl);
  }
  s.Dbs = std::make_unique<srv::Databases>(*s.Store, [](DatabaseImpl& db) { AccessRules::Prepare(db); });
  Cluster* cluster = s.Store->Cluster();
  if (cluster) {
    // The changes of the other servers go to this server's databases and their listeners.
    cluster->SetApplier([dbs = s.Dbs.get(), cluster](const RemoteChange& change) {
      DatabaseImpl& db = dbs->Get(change.Db).Impl();
      if (change.Seq <= cluster->LoadedAt(change.Db)) return;  // loaded with it
      db.ApplyRemote(ParsePath(change.Path), json::parse(change.Value));
    });
  }
  for (const auto& name : s.Store->DatabaseNames()) s.Dbs->Get(name);
  if (cluster) cluster->CatchUp();
  std::string secret = o.Secret;
  if (secret.empty()) secret = cluster ? cluster->SharedSecret(Sha256Hex(RandomBytes(32))) : LoadOrCreateSecret(o.DataDir);
  s.Authority = std::make_unique<srv::Auth>(*s.Store, secret, o.ProjectId, o.TokenLifetime, s.Now);
  s.Rules = std::make_unique<AccessRules>(*s.Dbs);

  s.Io = std::make_unique<net::io_context>(o.IoThreads);
  s.StreamIo = std::make_unique<net::io_context>(o.IoThreads);
  s.Pool = std::make_unique<net::thread_pool>(static_cast<std::size_t>(o.Workers));
  s.Ctx = std::make_unique<Context>(o, *s.Io, *s.Pool, *s.Dbs, s.Registry, *s.Authority, *s.Rules, s.Now,
                                    RemoteConfigBody(o.RemoteConfig), s.StreamIo.get());
  AddDeliveryShards(*s.Ctx, static_cast<std::size_t>(o.IoThreads));
  if (o.TlsCert || o.TlsKey) {
    if (!o.TlsCert || !o.TlsKey) throw std::runtime_error("TLS needs both a certificate and a key");
    auto& tls = s.Ctx->Tls.emplace(net::ssl::context::tls_server);
    tls.set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                    net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
    beast::error_code ec;
    tls.use_certificate_chain_file(o.TlsCert->string(), ec);
    if (ec) throw std::runtime_error("cannot load the TLS certificate " + o.TlsCert->string() + ": " + ec.message());
    tls.use_private_key_file(o.TlsKey->string(), net::ssl::context::pem, ec);
    if (ec) throw std::runtime_error("cannot load the TLS key " + o.TlsKey->string() + ": " + ec.message());
  }

  s.Api = std::make_unique<srv::Services>(srv::Services{s.Registry, *s.Dbs, *s.Io, *s.Pool, o.GameConfig, s.Now, cluster});
  if (o.Install) o.Install(*s.Api);

  beast::error_code ec;
  const auto address = net::ip::make_address(o.Host, ec);
  if (ec) throw std::runtime_error("invalid listen address " + o.Host);
  s.Acceptor = std::make_unique<tcp::acceptor>(net::make_strand(*s.Io));
  const tcp::endpoint endpoint(address, o.Port);
  s.Acceptor->open(endpoint.protocol(), ec);
  if (!ec) s.Acceptor->set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.Acceptor->bind(endpoint, ec);
  if (!ec) s.Acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + o.Host + ":" + std::to_string(o.Port) + ": " + ec.message());
  s.Port = s.Acceptor->local_endpoint().port();

  StartAccepting(*s.Ctx, *s.Acceptor);
  s.Work.emplace(s.Io->get_executor());
  s.StreamWork.emplace(s.StreamIo->get_executor());
  for (int i = 0; i < o.IoThreads; ++i) s.Threads.emplace_back([io = s.Io.get()] { io->run(); });
  for (int i = 0; i < o.IoThreads; ++i) s.Threads.emplace_back([io = s.StreamIo.get()] { io->run(); });
  if (cluster)
    Log().info("listening address={} port={} tls={} store=shared instance={} version={}", o.Host, s.Port,
               s.Ctx->Tls.has_value(), cluster->InstanceId(), ServerVersion());
  else
    Log().info("listening address={} port={} tls={} data={} version={}", o.Host, s.Port, s.Ctx->Tls.has_value(),
               o.DataDir.string(), ServerVersion());
  return s.Port;
}

void Server::Stop() {
  auto& s = *_state;
  if (!s.Started || s.Stopped) return;
  s.Stopped = true;
  if (s.Ctx) {
    s.Ctx->Stopping = true;
    if (s.Acceptor) {
      net::post(s.Acceptor->get_executor(), [a = s.Acceptor.get()] {
        beast::error_code ec;
        a->close(ec);
      });
    }
    // Close every connection, let running requests finish, then stop the threads.
    s.Ctx->ShutdownSessions();
    if (!s.Ctx->WaitForNoSessions(std::chrono::seconds(3))) Log().warn("connections still open at shutdown");
    s.Work.reset();
    s.StreamWork.reset();
    s.Io->stop();
    s.StreamIo->stop();
    for (auto& t : s.Threads) t.join();
    s.Threads.clear();
    s.Pool->join();
    // The answers of the last requests' writes go out (to closed connections) once those are committed.
    s.Store->WaitForCallbacks();
    // No more changes of other servers once the databases start to go.
    if (Cluster* cluster = s.Store->Cluster()) cluster->SetApplier({});
    // Listeners held by the databases go while their sockets' context still exists.
    s.Dbs->DetachAll();
    s.Ctx->Shards.clear();  // their strands go before the IO context
    s.Pool.reset();
    s.Acceptor.reset();
    s.Io.reset();
    s.StreamIo.reset();
    s.Ctx.reset();
    Log().info("stopped port={}", s.Port);
  }
  if (s.Store && s.Store->Cluster()) s.Store->Cluster()->SetApplier({});
  s.Api.reset();
  s.Rules.reset();
  s.Authority.reset();
  s.Dbs.reset();
  s.Store.reset();
  if (s.LockFd >= 0) ::close(s.LockFd);
  s.LockFd = -1;
}

std::uint16_t Server::Port() const { return _state->Port; }
bool Server::Tls() const { return _state->Ctx && _state->Ctx->Tls.has_value(); }
srv::Services& Server::Services() {
  if (!_state->Api) throw std::logic_error("the server is not running");
  return *_state->Api;
}
srv::Auth& Server::Auth() {
  if (!_state->Authority) throw std::logic_error("the server is not running");
  return *_state->Authority;
}
const ServerOptions& Server::Options() const { return _state->Options; }

}  // namespace srv
