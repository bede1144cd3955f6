// The match frame benchmark must start even when the desktop session's message bus takes the
// connection and never answers (a stalled session). This program listens on such a bus, an
// abstract socket that is never accepted from, names it as the session's bus, and runs the
// benchmark in its own place (exec, keeping the socket open) for one short run of the half-size
// case. A benchmark that waits on the bus never ends, and the test's time-out reports it.
//   match_frame_silent_bus BENCHMARK
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: match_frame_silent_bus BENCHMARK\n");
    return 2;
  }
  const std::string name = "orvane-silent-bus-" + std::to_string(::getpid());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);  // inherited by the benchmark on purpose
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: no file is left behind
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
    std::perror("match_frame_silent_bus: can't listen");
    return 1;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:abstract=" + name).c_str(), 1);
  char filter[] = "--benchmark_filter=BM_MatchFrame/540";
  char minTime[] = "--benchmark_min_time=0.001";
  char* args[] = {argv[1], filter, minTime, nullptr};
  ::execv(argv[1], args);
  std::perror("match_frame_silent_bus: can't run the benchmark");
  return 1;
}
