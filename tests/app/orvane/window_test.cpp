// A real window: orvane under Xvfb, driven by real X input events (xdotool) at the screen positions
// that the automation reports, and a resize of the window while it runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/orvane/node_paths.hpp"
#include "tests/app/orvane/orvane_process.hpp"

namespace {

namespace fs = std::filesystem;
namespace Paths = Orvane::App::Paths;
using nlohmann::json;
using orvane_e2e::OrvaneBinary;
using orvane_e2e::OrvaneProcess;
using orvane_e2e::ScratchDir;

// An X server of its own for the test, on a display number nobody uses.
class Xvfb {
 public:
  Xvfb() {
    for (int n = 90 + static_cast<int>(::getpid() % 300); n < 1000; n += 7) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      _display = ":" + std::to_string(n);
      _pid = ::fork();
      if (_pid == 0) {
        ::execlp("Xvfb", "Xvfb", _display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
        ::_exit(127);
      }
      for (int i = 0; i < 100; ++i) {
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return;
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) == _pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      Stop();
    }
    _display.clear();
  }
  ~Xvfb() { Stop(); }
  const std::string& Display() const { return _display; }

 private:
  void Stop() {
    if (_pid > 0) {
      ::kill(_pid, SIGTERM);
      int status = 0;
      ::waitpid(_pid, &status, 0);
    }
    _pid = -1;
  }
  std::string _display;
  pid_t _pid = -1;
};

// Runs xdotool on the display and returns what it printed.
std::string XDoTool(const std::string& display, const std::string& args) {
  const std::string command = "DISPLAY=" + display + " xdotool " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  std::array<char, 256> chunk{};
  while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
  return out;
}

bool HaveTools() { return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") == 0; }

// Clicks the centre of a node with a real X mouse event in the game's window.
void Click(OrvaneProcess& game, const std::string& display, const std::string& window, const std::string& path) {
  const json px = game.Must({{"cmd", "pixel"}, {"path", path}});
  XDoTool(display, "mousemove --window " + window + " " + std::to_string(static_cast<int>(px["x"].get<double>())) + " " +
                       std::to_string(static_cast<int>(px["y"].get<double>())) + " click 1");
}

TEST(OrvaneWindow, ARealClickStartsTheGameAndTheWindowSurvivesAResize) {
  if (!HaveTools()) GTEST_SKIP() << "Xvfb and xdotool are installed by tools/setup";
  Xvfb x;
  ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
  ScratchDir home("window");
  // Under the sanitizers the leak check is off for this one run: the desktop libraries a window
  // brings in (D-Bus, the X video driver loaded at run time) keep allocations for the process's
  // life. The headless runs check the game's own memory.
  const char* asan = std::getenv("ASAN_OPTIONS");
  OrvaneProcess game(OrvaneBinary(), {"--automation", "--window", "540x960"}, home.Path(),
                     {{"DISPLAY", x.Display()},
                      {"SDL_VIDEODRIVER", "x11"},
                      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
  ASSERT_TRUE(game.WaitFor(Paths::StartButton, 30)) << game.LogTail();
  const std::string window = XDoTool(x.Display(), "search --sync --onlyvisible --name Orvane");
  ASSERT_FALSE(window.empty());
  const std::string id = window.substr(0, window.find('\n'));

  // A real click on the start button starts the sequence and leaves the opening screen.
  Click(game, x.Display(), id, Paths::StartButton);
  ASSERT_TRUE(game.WaitFor(Paths::TutorialPopupButton, 60)) << "the click did not start the game\n" << game.LogTail();
  EXPECT_EQ(game.Screen(), "TutorialScene");
  const json first = game.Must({{"cmd", "overlay"}});
  ASSERT_TRUE(first.value("active", false));

  // A resize: the canvas is letterboxed into the new size and real clicks still land.
  const double before = game.Must({{"cmd", "pixel"}, {"path", Paths::TutorialPopupButton}})["y"].get<double>();
  XDoTool(x.Display(), "windowsize --sync " + id + " 800 700");
  game.Must({{"cmd", "step"}, {"frames", 10}});
  const double after = game.Must({{"cmd", "pixel"}, {"path", Paths::TutorialPopupButton}})["y"].get<double>();
  EXPECT_NE(before, after) << "the canvas did not follow the new window size";
  game.Send({{"cmd", "wait"}, {"path", Paths::TutorialPopupButton}, {"seconds", 2}, {"interactable", true}});
  Click(game, x.Display(), id, Paths::TutorialPopupButton);
  json now = first;
  for (int i = 0; i < 100 && now.value("stage", -1) == first.value("stage", -1); ++i) {
    game.Must({{"cmd", "step"}, {"frames", 3}});
    now = game.Must({{"cmd", "overlay"}});
  }
  EXPECT_NE(now.value("stage", -1), first.value("stage", -1)) << "the click after the resize did not reach the pop-up";
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
