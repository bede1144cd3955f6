// Running orvane as a child process with pipes.
#include "tests/app/orvane/orvane_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// Starts a program with pipes on its standard input and output and talks to it in JSON, one line
// per command and one per answer. The constructor prepares folders, environment and pipes and then
// forks; Send does one exchange, and Must, WaitFor, Screen, Text and Tap are built on it. Answers
// are paired with commands by order alone, so each command's answer has to be read before the next
// is sent. Quit and WaitExit collect the child's status and set _pid to -1, which tells the
// destructor that nothing is left to end.
extern char** environ;

namespace orvane_e2e {

namespace fs = std::filesystem;
using nlohmann::json;

ScratchDir::ScratchDir(const std::string& what) {
  std::random_device seed;
  // The process id and a random number below 1000000 keep the folders of parallel runs apart, as
  // in orvane-window-4321-87.
  _path = fs::temp_directory_path() /
          ("orvane-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(seed() % 1000000));
  fs::create_directories(_path);
}

ScratchDir::~ScratchDir() {
  // With an error code a failed removal is dropped; an exception leaving a destructor would end
  // the test program.
  std::error_code ec;
  fs::remove_all(_path, ec);
}

std::string OrvaneBinary() { return ORVANE_BIN; }

OrvaneProcess::OrvaneProcess(const std::string& binary, std::vector<std::string> args, const fs::path& home,
                             std::map<std::string, std::string> env) {
  // A program that ended must not take the test with it when a command is written to it.
  ::signal(SIGPIPE, SIG_IGN);
  fs::create_directories(home / "data");
  fs::create_directories(home / "config");
  _log = home / "orvane.log";
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    // Splits at the first equals sign, so A=b=c gives the name A and the value b=c.
    const auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Set after the inherited variables and before the caller's env, so they replace the former and
  // yield to the latter.
  vars["XDG_DATA_HOME"] = (home / "data").string();
  vars["XDG_CONFIG_HOME"] = (home / "config").string();
  vars["HOME"] = home.string();
  vars.erase("ORVANE_PREFS_PATH");
  vars["SDL_AUDIODRIVER"] = "dummy";
  for (auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> envStrings;
  for (auto& [k, v] : vars) envStrings.push_back(k + "=" + v);

  // Close-on-exec shuts these descriptors in the new program, while the copies dup2 makes on 0, 1
  // and 2 stay open. Otherwise the child would hold a write end of its own input and never see it
  // end.
  int toChild[2], fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int logFd = ::open(_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::string> argStrings{binary};
  for (auto& a : args) argStrings.push_back(a);
  // Built before the fork, because a child forked from a threaded program should not allocate. The
  // pointers lead into argStrings and envStrings, which must not change from here on.
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  _pid = ::fork();
  if (_pid == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    if (logFd >= 0) ::dup2(logFd, 2);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (logFd >= 0) ::close(logFd);
  // The parent has closed its copy of the child's write end, so a read can report the end of the
  // answers instead of blocking.
  _in = toChild[1];
  _out = fromChild[0];
  if (_pid < 0) throw std::runtime_error("fork failed");
}

OrvaneProcess::~OrvaneProcess() {
  if (_pid > 0) {
    if (_in >= 0) {
      const char quit[] = "{\"cmd\":\"quit\"}\n";
      (void)!::write(_in, quit, sizeof quit - 1);
      ::close(_in);
      _in = -1;
    }
    int status = 0;
    // 200 rounds of 50 ms give the program about 10 seconds to end before it is killed.
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(_pid, &status, WNOHANG) == _pid) {
        _pid = -1;
        break;
      }
      ::usleep(50000);
    }
    if (_pid > 0) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, &status, 0);
    }
  }
  if (_in >= 0) ::close(_in);
  if (_out >= 0) ::close(_out);
}

json OrvaneProcess::Send(const json& command, std::chrono::seconds timeout) {
  const std::string line = command.dump() + "\n";
  if (::write(_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("orvane does not take commands any more");
  // Fixed once, so an answer that arrives in pieces does not stretch the time-out.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Looks in the buffer before reading: one read may bring half a line or more than one, and
    // what follows the line end stays for the next call.
    const auto nl = _buffer.find('\n');
    if (nl != std::string::npos) {
      const std::string answer = _buffer.substr(0, nl);
      _buffer.erase(0, nl + 1);
      return json::parse(answer);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("no answer to " + command.dump());
    pollfd p{_out, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, where the deadline decides.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(_out, chunk, sizeof chunk);
    if (n <= 0) throw std::runtime_error("orvane ended while answering " + command.dump() + "\n" + LogTail());
    _buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

json OrvaneProcess::Must(const json& command) {
  json answer = Send(command);
  // The failure does not stop the test, so callers read the answer with defaults for absent keys.
  if (!answer.value("ok", false)) ADD_FAILURE() << command.dump() << " -> " << answer.dump() << "\n" << LogTail();
  return answer;
}

bool OrvaneProcess::WaitFor(const std::string& path, double seconds) {
  // Uses Send, since a node that does not show up is a result here and not a test failure.
  const json answer = Send({{"cmd", "wait"}, {"path", path}, {"seconds", seconds}});
  return answer.value("ok", false);
}

std::string OrvaneProcess::Screen() { return Must({{"cmd", "screen"}}).value("screen", ""); }

std::string OrvaneProcess::Text(const std::string& path) {
  const json answer = Must({{"cmd", "find"}, {"path", path}});
  if (!answer.value("found", false)) return "";
  return answer["node"].value("text", "");
}

void OrvaneProcess::Tap(const std::string& path) {
  const json answer = Must({{"cmd", "tap"}, {"path", path}});
  EXPECT_TRUE(answer.value("reached", false)) << "tap on " << path << " landed on " << answer.dump();
}

int OrvaneProcess::Quit() {
  // If this throws, _pid is still set and the destructor ends the program.
  Send({{"cmd", "quit"}});
  int status = 0;
  ::waitpid(_pid, &status, 0);
  _pid = -1;
  return status;
}

int OrvaneProcess::WaitExit() {
  int status = 0;
  ::waitpid(_pid, &status, 0);
  _pid = -1;
  return status;
}

std::string OrvaneProcess::LogTail(std::size_t bytes) const {
  std::ifstream in(_log);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // With 5000 bytes of log and a limit of 4000, the text begins at byte 1000, possibly inside a
  // line.
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

}  // namespace orvane_e2e
