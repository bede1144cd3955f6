// A PostgreSQL server of its own for the tests.
#include "tests/server/pgstore/support/pg_server.hpp"
#include "tests/server/core/support/server_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pgtest {
namespace {

// The newest installed server programs' folder ("/usr/lib/postgresql/15/bin"), or "".
std::string FindServerPrograms() {
  glob_t found{};
  std::vector<std::string> dirs;
  if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) dirs.push_back(std::filesystem::path(found.gl_pathv[i]).parent_path());
  globfree(&found);
  std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    auto version = [](const std::string& d) { return std::atoi(std::filesystem::path(d).parent_path().filename().c_str()); };
    return version(a) < version(b);
  });
  return dirs.empty() ? std::string() : dirs.back();
}

bool IsRoot() { return geteuid() == 0; }

// Runs a program to its end (as the postgres user when root), its output into `log`; throws on failure.
void Run(std::vector<std::string> args, const std::string& log) {
  if (IsRoot()) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    throw std::runtime_error("PostgreSQL: " + args[IsRoot() ? 4 : 0] + " failed:\n" + text.str());
  }
}

}  // namespace

PgServer::PgServer() {
  _bin = FindServerPrograms();
  if (_bin.empty())
    throw std::runtime_error(
        "PostgreSQL's server programs are missing (no /usr/lib/postgresql/*/bin/initdb): run tools/setup, which "
        "installs the postgresql package");
  char pattern[] = "/tmp/orvane-pg-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  _dir = pattern;
  std::random_device device;
  _password = "pw-" + std::to_string(device()) + "-" + std::to_string(device());
  const std::string pwfile = _dir + "/pw";
  std::ofstream(pwfile) << _password << "\n";
  if (IsRoot()) {
    const passwd* pg = getpwnam("postgres");
    if (!pg) throw std::runtime_error("PostgreSQL: there is no postgres user to run the server as (run tools/setup)");
    chmod(_dir.c_str(), 0755);
    if (chown(_dir.c_str(), pg->pw_uid, pg->pw_gid) != 0 || chown(pwfile.c_str(), pg->pw_uid, pg->pw_gid) != 0)
      throw std::runtime_error("PostgreSQL: cannot hand the temporary folder to the postgres user");
  }
  const std::string log = _dir + "/log";
  Run({_bin + "/initdb", "-D", _dir + "/data", "-U", "postgres", "--auth-local=trust", "--auth-host=scram-sha-256",
       "--pwfile=" + pwfile, "-E", "UTF8", "--locale=C", "--no-sync"},
      log);
  // A free port may be taken by another program before the server binds it: then try another.
  for (int attempt = 1;; ++attempt) {
    _port = srvtest::FreePort();
    try {
      Run({_bin + "/pg_ctl", "-D", _dir + "/data", "-l", _dir + "/server.log", "-w", "-t", "60", "-o",
           "-p " + std::to_string(_port) + " -c listen_addresses=127.0.0.1 -k " + _dir +
               " -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300",
           "start"},
          log);
      break;
    } catch (const std::exception&) {
      if (attempt == 3) throw;
    }
  }
  _started = true;
}

PgServer::~PgServer() {
  if (_started) {
    try {
      Run({_bin + "/pg_ctl", "-D", _dir + "/data", "-m", "immediate", "-w", "stop"}, _dir + "/log");
    } catch (...) {
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(_dir, ec);
}

std::string PgServer::Url(const std::string& db, const std::string& password) const {
  return "postgres://postgres:" + password + "@127.0.0.1:" + std::to_string(_port) + "/" + db;
}

std::string PgServer::NewDatabase() {
  const std::string name = "t" + std::to_string(++_databases);
  PGconn* c = PQconnectdb(Url("postgres", _password).c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("PostgreSQL: cannot connect: " + msg);
  }
  PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  std::string msg = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("PostgreSQL: cannot create a database: " + msg);
  return Url(name, _password);
}

PgServer& Shared() {
  static std::unique_ptr<PgServer> server = std::make_unique<PgServer>();
  return *server;
}

}  // namespace pgtest
