// A PostgreSQL server of its own for the tests: a fresh cluster (initdb) in a temporary folder, started
// on a free port of 127.0.0.1 with password sign-in over TCP (as the postgres user when the test runs
// as root, since PostgreSQL refuses root), and stopped and removed at the end.
#pragma once

#include <cstdint>
#include <string>

namespace pgtest {

class PgServer {
 public:
  // Throws std::runtime_error saying what is missing or failed (missing server programs included).
  PgServer();
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // The address of a new, empty database, with the password.
  std::string NewDatabase();
  // The address of the database `db`, with `password` as the password.
  std::string Url(const std::string& db, const std::string& password) const;
  const std::string& Password() const { return _password; }
  std::uint16_t Port() const { return _port; }

 private:
  std::string _bin;
  std::string _dir;
  std::string _password;
  std::uint16_t _port = 0;
  int _databases = 0;
  bool _started = false;
};

// The server shared by one test program, started at first use and stopped at exit.
PgServer& Shared();

}  // namespace pgtest
