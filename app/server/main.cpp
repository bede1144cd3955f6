// orvane-server: settings from the command line and an optional JSON config file, then the backend
// server until SIGINT or SIGTERM.
#include "server/core/config.hpp"
#include "server/core/log.hpp"
#include "server/core/server.hpp"

#if defined(ORVANE_HAS_GAME) && __has_include("server/game/install.hpp")
#include "server/game/install.hpp"
#define ORVANE_WITH_GAME 1
#endif

#if defined(ORVANE_HAS_PGSTORE)
#include "server/pgstore/pg_store.hpp"
#endif

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// Lets one process hold many thousands of sockets, as far as the hard limit allows.
void RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

void WritePortFile(const std::filesystem::path& file, std::uint16_t port) {
  const auto temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << port << "\n";
    if (!out) throw std::runtime_error("cannot write the port file " + file.string());
  }
  std::filesystem::rename(temp, file);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"orvane-server: the Orvane backend (anonymous sign-in, callable functions, realtime JSON databases, "
               "remote configuration)"};
  app.set_version_flag("--version", std::string(srv::ServerVersion()));

  std::string configFile, store, host, dataDir, tlsCert, tlsKey, secretFile, project, portFile, logLevel, sync;
  int port = 0, ioThreads = 0, workers = 0;
  std::size_t maxBody = 0, maxConnections = 0;
  std::int64_t keepAliveMs = 0, tokenLifetime = 0;
  app.add_option("--config", configFile, "JSON config file (command-line options override it)")->check(CLI::ExistingFile);
  auto* hostOpt = app.add_option("--host", host, "address to listen on (default 127.0.0.1)");
  auto* portOpt = app.add_option("--port", port, "port to listen on; 0 picks a free one (default 0)")->check(CLI::Range(0, 65535));
  auto* dataOpt = app.add_option("--data-dir", dataDir, "folder of the store and the token secret (default ./orvane-data)");
  auto* storeOpt = app.add_option("--store", store, "postgres://USER:PASSWORD@HOST:PORT/DB: a store shared with other servers (default: SQLite in the data directory)");
  auto* certOpt = app.add_option("--tls-cert", tlsCert, "PEM certificate chain; serves HTTPS with --tls-key")->check(CLI::ExistingFile);
  auto* keyOpt = app.add_option("--tls-key", tlsKey, "PEM private key")->check(CLI::ExistingFile);
  auto* secretOpt = app.add_option("--secret-file", secretFile, "file holding the token signing secret (default: generated into the data directory)")->check(CLI::ExistingFile);
  auto* projectOpt = app.add_option("--project", project, "project id: databases are PROJECT-NAME (default orvane)");
  auto* ioOpt = app.add_option("--io-threads", ioThreads, "socket threads (default 2)")->check(CLI::Range(1, 256));
  auto* workersOpt = app.add_option("--workers", workers, "worker threads for functions and database requests (default 4)")->check(CLI::Range(1, 1024));
  auto* bodyOpt = app.add_option("--max-body", maxBody, "largest request body in bytes (default 1048576)")->check(CLI::PositiveNumber);
  auto* connOpt = app.add_option("--max-connections", maxConnections, "most open connections (default 19000)")->check(CLI::PositiveNumber);
  auto* keepOpt = app.add_option("--keep-alive-ms", keepAliveMs, "keep-alive interval of event streams (default 20000)")->check(CLI::PositiveNumber);
  auto* lifeOpt = app.add_option("--token-lifetime", tokenLifetime, "id token lifetime in seconds (default 3600)")->check(CLI::PositiveNumber);
  auto* syncOpt = app.add_option("--sync", sync, "normal: commits survive a killed process; full: also power loss (default normal)")->check(CLI::IsMember({"normal", "full"}));
  auto* portFileOpt = app.add_option("--port-file", portFile, "write the bound port to this file");
  auto* logOpt = app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off (default info)")->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  CLI11_PARSE(app, argc, argv);

  srv::ServerOptions options;
  srv::ProgramSettings program;
  try {
    if (!configFile.empty()) srv::LoadConfigFile(configFile, options, program);
    if (hostOpt->count()) options.Host = host;
    if (portOpt->count()) options.Port = static_cast<std::uint16_t>(port);
    if (dataOpt->count()) options.DataDir = dataDir;
    if (storeOpt->count()) {
#if defined(ORVANE_HAS_PGSTORE)
      if (!srv::pg::IsPostgresUrl(store)) throw std::runtime_error("--store must be a postgres:// or postgresql:// address");
      options.StoreUrl = store;
      options.OpenStore = [](const std::string& url) { return srv::pg::Open(url); };
#else
      throw std::runtime_error("this build has no PostgreSQL store (libpq was not found)");
#endif
    }
    if (certOpt->count()) options.TlsCert = tlsCert;
    if (keyOpt->count()) options.TlsKey = tlsKey;
    if (secretOpt->count()) options.Secret = srv::ReadSecretFile(secretFile);
    if (projectOpt->count()) options.ProjectId = project;
    if (ioOpt->count()) options.IoThreads = ioThreads;
    if (workersOpt->count()) options.Workers = workers;
    if (bodyOpt->count()) options.MaxBodyBytes = maxBody;
    if (connOpt->count()) options.MaxConnections = maxConnections;
    if (keepOpt->count()) options.KeepAliveInterval = std::chrono::milliseconds(keepAliveMs);
    if (lifeOpt->count()) options.TokenLifetime = std::chrono::seconds(tokenLifetime);
    if (syncOpt->count()) options.FullSync = sync == "full";
    if (portFileOpt->count()) program.PortFile = portFile;
    if (logOpt->count()) program.LogLevel = logLevel;
  } catch (const std::exception& e) {
    std::cerr << "orvane-server: " << e.what() << "\n";
    return 2;
  }
  srv::Log().set_level(spdlog::level::from_str(program.LogLevel));
#ifdef ORVANE_WITH_GAME
  options.Install = [](srv::Services& services) { game::Install(services); };
#endif

  // SIGINT and SIGTERM are taken by sigwait below, not by whichever thread they would hit.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  RaiseFileLimit();

  srv::Server server(std::move(options));
  try {
    const std::uint16_t bound = server.Start();
    if (program.PortFile) WritePortFile(*program.PortFile, bound);
    std::cout << "listening on " << server.Options().Host << ":" << bound << std::endl;
  } catch (const std::exception& e) {
    srv::Log().critical("cannot start error=\"{}\"", e.what());
    return 1;
  }
  int received = 0;
  sigwait(&stopSignals, &received);
  srv::Log().info("shutting down signal={}", received == SIGINT ? "SIGINT" : "SIGTERM");
  server.Stop();
  return 0;
}
