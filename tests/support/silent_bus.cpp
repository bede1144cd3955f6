// Headless programs must start even when the desktop session's message bus takes the connection
// and never answers (a stalled session). This program listens on such a bus, an abstract socket
// that is never accepted from, names it as the session's bus, and runs the given command in its own
// place (exec, keeping the socket open). A program that waits on the bus never ends, and the test's
// time-out reports it.
//   silent_bus PROGRAM [ARGS...]
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: silent_bus PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string name = "orvane-silent-bus-" + std::to_string(::getpid());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);  // inherited by the program on purpose
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: no file is left behind
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
    std::perror("silent_bus: can't listen");
    return 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:abstract=" + name).c_str(), 1);
  ::execv(argv[1], argv + 1);
  std::perror("silent_bus: can't run the program");
  return 1;
}
