// The orvane executable run by the end-to-end tests as a child process: --automation on its
// standard input and output, its own data and configuration folders, its log kept aside.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane_e2e {

// A fresh folder under the temporary folder, removed with its contents at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& what);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

class OrvaneProcess {
 public:
  // Starts the program with args; home holds the XDG data and configuration folders of the run
  // (the user's data folder of a player); env adds or replaces variables.
  OrvaneProcess(const std::string& binary, std::vector<std::string> args, const std::filesystem::path& home,
                std::map<std::string, std::string> env = {});
  // Ends a process that still runs (quit, then a kill).
  ~OrvaneProcess();
  OrvaneProcess(const OrvaneProcess&) = delete;
  OrvaneProcess& operator=(const OrvaneProcess&) = delete;

  // Sends one command and returns its answer (throws when none comes within the time-out).
  nlohmann::json Send(const nlohmann::json& command, std::chrono::seconds timeout = std::chrono::seconds(180));
  // Send, failing the test with the answer's error (and the log's end) when it is not ok.
  nlohmann::json Must(const nlohmann::json& command);
  // {"cmd": "wait"} for path, seconds of game time; true when it was shown.
  bool WaitFor(const std::string& path, double seconds = 30);
  // The screen shown now.
  std::string Screen();
  // The laid-out text of a node ("" when none).
  std::string Text(const std::string& path);
  // Taps a node and fails the test when the tap did not land on it.
  void Tap(const std::string& path);
  // Asks the program to quit and waits for its exit status (as waitpid gives it).
  int Quit();
  // Waits for the program to end by itself and returns its exit status (as waitpid gives it).
  int WaitExit();
  // The last lines of the program's log.
  std::string LogTail(std::size_t bytes = 4000) const;
  pid_t Pid() const { return _pid; }

 private:
  pid_t _pid = -1;
  int _in = -1;
  int _out = -1;
  std::filesystem::path _log;
  std::string _buffer;
};

// The orvane executable of this build.
std::string OrvaneBinary();

}  // namespace orvane_e2e
