// An orvane-server executable run as a child process by tests, with its stdout read back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace srvtest {

// A loopback TCP port that was free a moment ago (bound and released); throws when none is.
std::uint16_t FreePort();

class ServerProcess {
 public:
  // Starts `binary` with `args`; the child's stdout is kept for ReadUntil.
  ServerProcess(const std::string& binary, std::vector<std::string> args);
  // Kills a process that is still running.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Everything written to stdout until `text` appears (or the process ends, or 10 s pass).
  std::string ReadUntil(const std::string& text);
  // The port from "listening on 127.0.0.1:PORT"; throws when the server did not start.
  std::uint16_t WaitListening();
  // Sends `signal` and returns the exit status as waitpid gives it.
  int Kill(int signal);
  // Waits for the process to end by itself and returns its status as waitpid gives it.
  int Wait();

 private:
  pid_t _pid = -1;
  int _out = -1;
  std::string _stdout;
};

}  // namespace srvtest
