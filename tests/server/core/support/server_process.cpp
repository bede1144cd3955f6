// An orvane-server executable run as a child process by tests.
#include "tests/server/core/support/server_process.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace srvtest {

std::uint16_t FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zero-initialised, so the port is 0 and the kernel picks a free one at bind. getsockname then
  // reads back which.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (s >= 0) ::close(s);
    throw std::runtime_error("no free port");
  }
  ::close(s);
  return ntohs(addr.sin_port);
}

// The argument pointers refer to the local copies `bin` and `args`, and execv needs the list to
// end in a null. It is built before the fork, so the child only has to redirect its stdout and
// exec.
ServerProcess::ServerProcess(const std::string& binary, std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string bin = binary;
  argv.push_back(bin.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  _pid = ::fork();
  if (_pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // With the parent's write end closed, a read reports end of file once the child's side is gone.
  _out = out[0];
}

ServerProcess::~ServerProcess() {
  if (_pid > 0) Kill(SIGKILL);
  if (_out >= 0) ::close(_out);
}

// Output accumulates over calls, so text that an earlier call already read is found at once.
std::string ServerProcess::ReadUntil(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (_stdout.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{_out, POLLIN, 0};
    // Waiting in slices of 100 ms brings the loop back to its deadline check while the child is
    // silent.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    const auto n = ::read(_out, buf, sizeof buf);
    if (n <= 0) break;
    _stdout.append(buf, static_cast<std::size_t>(n));
  }
  return _stdout;
}

std::uint16_t ServerProcess::WaitListening() {
  const std::string text = ReadUntil("\n");
  const auto at = text.find("listening on 127.0.0.1:");
  if (at == std::string::npos) throw std::runtime_error("the server did not start: " + text);
  // The searched text is 23 characters long, so the number starts right after its colon, and stoi
  // stops at the line end.
  return static_cast<std::uint16_t>(std::stoi(text.substr(at + 23)));
}

int ServerProcess::Kill(int signal) {
  ::kill(_pid, signal);
  return Wait();
}

int ServerProcess::Wait() {
  int status = 0;
  ::waitpid(_pid, &status, 0);
  // Marks the child as reaped. The destructor would otherwise signal a process id that the system
  // may have given to another process.
  _pid = -1;
  return status;
}

}  // namespace srvtest
