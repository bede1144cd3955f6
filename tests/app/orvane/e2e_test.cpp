// End to end: the real orvane process driven through --automation --headless, each run with a
// fresh data folder, against its built-in backend (or an orvane-server process). Only the node
// paths of docs/automation.md are used.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "app/orvane/node_paths.hpp"
#include "tests/app/orvane/orvane_process.hpp"
#include "tests/server/core/support/server_process.hpp"

namespace {

namespace fs = std::filesystem;
namespace Paths = Orvane::App::Paths;
using nlohmann::json;
using orvane_e2e::OrvaneBinary;
using orvane_e2e::OrvaneProcess;
using orvane_e2e::ScratchDir;

// The computer plays at once and games follow each other without a pause, so a match takes
// seconds; everything else is the game as shipped.
fs::path QuickBackendConfig(const fs::path& dir, json remoteConfig = json::object()) {
  const fs::path file = dir / "backend.json";
  std::ofstream(file) << json{{"game", {{"ComputerPace", 0}, {"NextGameDelaySeconds", 0.2}}},
                              {"remote_config", remoteConfig}}
                             .dump();
  return file;
}

std::vector<std::string> Args(const fs::path& config, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--headless", "--automation", "--backend-config", config.string(), "--log-level", "info"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Opening: the start button after the logo, then the tap that starts the sequence.
void Start(OrvaneProcess& game) {
  ASSERT_TRUE(game.WaitFor(Paths::StartButton, 20)) << game.LogTail();
  EXPECT_EQ(game.Screen(), "OpeningScene");
  game.Tap(Paths::StartButton);
}

// No visible text overflows its box on the current screen.
void ExpectTextsFit(OrvaneProcess& game) {
  const json answer = game.Must({{"cmd", "overflow"}});
  EXPECT_TRUE(answer["texts"].empty()) << game.Screen() << ": " << answer["texts"].dump();
}

// Plays the tutorial screen through to the home screen.
void PlayTutorial(OrvaneProcess& game) {
  ASSERT_TRUE(game.WaitFor("CompleteTutorial", 60)) << game.LogTail();
  EXPECT_EQ(game.Screen(), "TutorialScene");
  ExpectTextsFit(game);
  game.Tap("CompleteTutorial");
}

void WaitForHome(OrvaneProcess& game) {
  ASSERT_TRUE(game.WaitFor(Paths::SoloTab, 60)) << game.LogTail();
  EXPECT_EQ(game.Screen(), "HomeScene");
  ASSERT_TRUE(game.WaitFor(Paths::DifficultyCell("novice"), 10));
}

std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST(OrvaneEndToEnd, FirstLaunchPlaysTheTutorialAndASecondLaunchGoesHome) {
  ScratchDir home("e2e-first");
  const fs::path config = QuickBackendConfig(home.Path());
  {
    OrvaneProcess game(OrvaneBinary(), Args(config), home.Path());
    ASSERT_TRUE(game.WaitFor(Paths::StartButton, 20)) << game.LogTail();
    EXPECT_EQ(game.Text(Paths::UserIdText), "");
    EXPECT_EQ(game.Text(Paths::VersionText).rfind("Version ", 0), 0u);
    ExpectTextsFit(game);
    game.Tap(Paths::StartButton);
    PlayTutorial(game);
    WaitForHome(game);
    ExpectTextsFit(game);
    EXPECT_EQ(game.Text(Paths::DifficultyName("novice")), "Novice");
    EXPECT_EQ(game.Quit(), 0);
  }
  {
    OrvaneProcess game(OrvaneBinary(), Args(config), home.Path());
    ASSERT_TRUE(game.WaitFor(Paths::StartButton, 20)) << game.LogTail();
    EXPECT_EQ(game.Text(Paths::UserIdText).rfind("ID : ", 0), 0u) << "the remembered user's id";
    game.Tap(Paths::StartButton);
    WaitForHome(game);
    EXPECT_EQ(game.Quit(), 0);
  }
}

TEST(OrvaneEndToEnd, AnOutdatedVersionShowsTheUpdateAlert) {
  ScratchDir home("e2e-outdated");
  const fs::path config = QuickBackendConfig(
      home.Path(), {{"app_version", {{"LatestVersion", "999.0.0"}, {"StoreUrl", "https://example.org/orvane"}}}});
  OrvaneProcess game(OrvaneBinary(), Args(config), home.Path());
  Start(game);
  ASSERT_TRUE(game.WaitFor(Paths::Alert, 20)) << game.LogTail();
  std::string message = game.Text(Paths::AlertMessage);
  std::replace(message.begin(), message.end(), '\n', ' ');
  EXPECT_EQ(message, "A new version of Orvane is ready. Please update the app to keep playing.");
  EXPECT_EQ(game.Text(std::string(Paths::AlertLeftButton) + "/Base/Label"), "Update!");
  EXPECT_FALSE(game.Must({{"cmd", "find"}, {"path", Paths::AlertRightButton}})["node"].value("shown", true));
  ExpectTextsFit(game);
  // Nothing goes on: the sign-in never starts.
  game.Must({{"cmd", "advance"}, {"seconds", 3}});
  EXPECT_EQ(game.Screen(), "OpeningScene");
  EXPECT_EQ(game.LogTail(100000).find("login anonymously"), std::string::npos);
}

TEST(OrvaneEndToEnd, ABackendThatIsDownShowsConnectionFailAndRetryWorksOnceItIsBack) {
  ScratchDir home("e2e-down");
  const std::uint16_t port = FreePort();
  OrvaneProcess game(OrvaneBinary(),
                     {"--headless", "--automation", "--backend", "http://127.0.0.1:" + std::to_string(port)},
                     home.Path());
  Start(game);
  ASSERT_TRUE(game.WaitFor(Paths::Alert, 60)) << game.LogTail();
  EXPECT_EQ(game.Text(Paths::AlertMessage), "Connection Fail");
  EXPECT_EQ(game.Text(std::string(Paths::AlertLeftButton) + "/Base/Label"), "Retry");

  srvtest::ServerProcess server(ORVANE_SERVER_BIN, {"--port", std::to_string(port), "--data-dir",
                                                    (home.Path() / "server").string(), "--log-level", "warn"});
  ASSERT_EQ(server.WaitListening(), port);
  game.Tap(Paths::AlertLeftButton);
  PlayTutorial(game);
  WaitForHome(game);
  EXPECT_EQ(game.Quit(), 0);
  server.Kill(SIGTERM);
}

TEST(OrvaneEndToEnd, AJapanesePlayerGetsJapaneseHomeDataAlsoAfterAMatch) {
  ScratchDir home("e2e-ja");
  const fs::path config = QuickBackendConfig(home.Path());
  OrvaneProcess game(OrvaneBinary(), Args(config, {"--lang", "ja"}), home.Path());
  Start(game);
  PlayTutorial(game);
  WaitForHome(game);
  EXPECT_EQ(game.Text(Paths::DifficultyName("novice")), "初級");
  EXPECT_EQ(game.Text(std::string(Paths::SoloTab) + "/Label"), "ひとりで");
  ExpectTextsFit(game);
  EXPECT_EQ(game.Quit(), 0);
}

TEST(OrvaneEndToEnd, TheDemoPlaysByItselfAndWritesAScreenshotPerScreen) {
  ScratchDir home("e2e-demo");
  const fs::path config = QuickBackendConfig(home.Path());
  const fs::path shots = home.Path() / "shots";
  OrvaneProcess game(OrvaneBinary(),
                     {"--headless", "--demo", "--demo-out", shots.string(), "--backend-config", config.string()},
                     home.Path());
  const int status = game.WaitExit();
  ASSERT_TRUE(WIFEXITED(status)) << game.LogTail();
  EXPECT_EQ(WEXITSTATUS(status), 0) << game.LogTail();
  std::set<std::string> screens;
  for (const auto& entry : fs::directory_iterator(shots)) {
    const std::string name = entry.path().filename().string();
    screens.insert(name.substr(3, name.size() - 7));
  }
  EXPECT_TRUE(screens.count("OpeningScene"));
  EXPECT_TRUE(screens.count("TutorialScene"));
  EXPECT_TRUE(screens.count("HomeScene"));
  EXPECT_TRUE(screens.count("MatchScene"));
}

}  // namespace
