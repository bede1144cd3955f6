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
// The seed fixes the decks (this one gives the policy of PlaySoloMatch a win against "novice").
fs::path QuickBackendConfig(const fs::path& dir, json remoteConfig = json::object()) {
  const fs::path file = dir / "backend.json";
  std::ofstream(file) << json{{"game", {{"ComputerPace", 0}, {"NextGameDelaySeconds", 0.2}, {"Seed", 7}}},
                              {"remote_config", remoteConfig}}
                             .dump();
  return file;
}

// A small window: the runs draw every frame in software, and fewer pixels make them quicker.
std::vector<std::string> Args(const fs::path& config, std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--headless", "--automation", "--window", "270x480", "--backend-config", config.string(),
                                "--log-level", "info"};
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

// True when the node is shown and its control takes taps.
bool Tappable(OrvaneProcess& game, const std::string& path) {
  const json found = game.Must({{"cmd", "find"}, {"path", path}});
  return found.value("found", false) && found["node"].value("shown", false) &&
         found["node"].value("interactable", true) && found["node"].value("alpha", 1.0) > 0.01;
}

// Plays the tutorial screen to the home screen as a player following its stages: each stage's
// pop-up button or the node its arrow points at (the overlay command names it), once per stage,
// when the animations have ended; at the match result, the way home.
void PlayTutorial(OrvaneProcess& game) {
  ASSERT_TRUE(game.WaitFor("TutorialOverlayManager", 60)) << game.LogTail();
  EXPECT_EQ(game.Screen(), "TutorialScene");
  std::pair<int, int> acted{-1, -1};
  std::set<std::string> overflowing;
  for (int step = 0; step < 4000; ++step) {
    if (game.Screen() == "HomeScene") {
      EXPECT_TRUE(overflowing.empty()) << ::testing::PrintToString(overflowing);
      return;
    }
    const json guide = game.Must({{"cmd", "overlay"}});
    if (!guide.value("idle", false)) {
      game.Must({{"cmd", "advance"}, {"seconds", 0.1}});
      continue;
    }
    if (!guide.value("active", false)) {
      if (Tappable(game, Paths::BackToHomeButton)) {
        game.Tap(Paths::BackToHomeButton);
        return;
      }
      game.Must({{"cmd", "advance"}, {"seconds", 0.2}});
      continue;
    }
    const std::pair<int, int> stage{guide["tutorial"].get<int>(), guide["stage"].get<int>()};
    if (stage == acted || !guide["next"].is_string() || !Tappable(game, guide["next"].get<std::string>())) {
      game.Must({{"cmd", "advance"}, {"seconds", 0.2}});
      continue;
    }
    // A moment for fades beside the queue, then the tap the stage asks for.
    game.Must({{"cmd", "advance"}, {"seconds", 0.4}});
    const json overflow = game.Must({{"cmd", "overflow"}});
    for (const auto& text : overflow["texts"]) overflowing.insert(text.value("path", ""));
    game.Tap(guide["next"].get<std::string>());
    acted = stage;
  }
  FAIL() << "the tutorial did not end; stage " << acted.first << "/" << acted.second << "\n" << game.LogTail();
}

// Runs the match until the player may act (the match start's dialogs have played).
bool WaitForTurn(OrvaneProcess& game) {
  for (int step = 0; step < 2000; ++step) {
    if (game.Must({{"cmd", "overlay"}}).value("idle", false) && Tappable(game, Paths::DrawButton)) return true;
    game.Send({{"cmd", "wait"}, {"path", Paths::BackToHomeButton}, {"seconds", 0.25}});
  }
  return false;
}

// Plays a solo match from the match start to the result: draws below 17, stays from 17 on.
// Returns the result's text.
std::string PlaySoloMatch(OrvaneProcess& game) {
  EXPECT_TRUE(game.WaitFor(Paths::MatchStartPanel, 60)) << game.LogTail();
  for (int step = 0; step < 6000; ++step) {
    if (!game.Must({{"cmd", "overlay"}}).value("idle", false)) {
      game.Must({{"cmd", "advance"}, {"seconds", 0.1}});
      continue;
    }
    if (Tappable(game, Paths::BackToHomeButton)) return game.Text(Paths::MatchResultText);
    if (Tappable(game, Paths::DrawButton)) {
      game.Must({{"cmd", "advance"}, {"seconds", 0.3}});
      const int score = std::atoi(game.Text(Paths::PlayerScore).c_str());
      game.Tap(score < 17 ? Paths::DrawButton : Paths::StayButton);
      continue;
    }
    // The computer's turn and the answers of the backend come in real time: a wait paces them.
    game.Send({{"cmd", "wait"}, {"path", Paths::BackToHomeButton}, {"seconds", 0.25}});
  }
  ADD_FAILURE() << "the match did not end\n" << game.LogTail();
  return "";
}

void WaitForHome(OrvaneProcess& game) {
  ASSERT_TRUE(game.WaitFor(Paths::SoloTab, 60)) << game.LogTail();
  EXPECT_EQ(game.Screen(), "HomeScene");
  ASSERT_TRUE(game.WaitFor(Paths::DifficultyCell("novice"), 10));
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
    // The tutorial's end is recorded: the next launch goes home.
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
  const std::uint16_t port = srvtest::FreePort();
  OrvaneProcess game(OrvaneBinary(),
                     {"--headless", "--automation", "--window", "270x480", "--backend",
                      "http://127.0.0.1:" + std::to_string(port)},
                     home.Path());
  Start(game);
  ASSERT_TRUE(game.WaitFor(Paths::Alert, 60)) << game.LogTail();
  EXPECT_EQ(game.Text(Paths::AlertMessage), "Connection Fail");
  // The loading panel fades out under the alert.
  game.Must({{"cmd", "advance"}, {"seconds", 0.5}});
  EXPECT_FALSE(game.Must({{"cmd", "find"}, {"path", Paths::LoadingStatus}})["node"].value("shown", true));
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

TEST(OrvaneEndToEnd, ASoloMatchReachesTheResultAndComesHomeWithGoldAndClearedMarkUpdated) {
  ScratchDir home("e2e-solo");
  const fs::path config = QuickBackendConfig(home.Path());
  OrvaneProcess game(OrvaneBinary(), Args(config), home.Path());
  Start(game);
  PlayTutorial(game);
  WaitForHome(game);
  // A locked row reacts to no tap.
  EXPECT_TRUE(game.Must({{"cmd", "find"}, {"path", Paths::DifficultyLocked("adept")}})["found"].get<bool>());
  game.Must({{"cmd", "tap"}, {"path", Paths::DifficultyCell("adept")}});
  game.Must({{"cmd", "advance"}, {"seconds", 2}});
  EXPECT_EQ(game.Screen(), "HomeScene");
  EXPECT_FALSE(game.Must({{"cmd", "find"}, {"path", Paths::MakingSoloMatch}})["node"].value("shown", true));
  // Until a win (the seed gives one at once; a loss leaves gold and mark as they were).
  for (int match = 0; match < 4; ++match) {
    const int gold = std::stoi(game.Text(Paths::GoldText));
    const int reward = std::stoi(game.Text(Paths::DifficultyReward("novice")));
    game.Tap(Paths::DifficultyCell("novice"));
    const std::string result = PlaySoloMatch(game);
    ASSERT_FALSE(result.empty());
    ExpectTextsFit(game);
    game.Tap(Paths::BackToHomeButton);
    WaitForHome(game);
    const int goldAfter = std::stoi(game.Text(Paths::GoldText));
    if (result.find("Win") != std::string::npos) {
      EXPECT_EQ(goldAfter, gold + reward);
      EXPECT_TRUE(game.Must({{"cmd", "find"}, {"path", Paths::DifficultyCleared("novice")}})["node"].value("shown", false));
      EXPECT_FALSE(game.Must({{"cmd", "find"}, {"path", Paths::DifficultyReward("novice")}})["node"].value("shown", true));
      EXPECT_EQ(game.Text(Paths::DifficultyName("adept")), "Adept") << "the next difficulty opens";
      EXPECT_EQ(game.Quit(), 0);
      return;
    }
    EXPECT_GE(goldAfter, gold) << result;
  }
  FAIL() << "no win in four matches";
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
  // A match left through the menu's retire, then the home data the match screen reloads comes
  // in Japanese too.
  game.Tap(Paths::DifficultyCell("novice"));
  ASSERT_TRUE(WaitForTurn(game)) << game.LogTail();
  game.Tap(Paths::MenuButton);
  ASSERT_TRUE(game.WaitFor(Paths::RetireButton, 5));
  ExpectTextsFit(game);
  game.Tap(Paths::MenuCancelButton);
  game.Must({{"cmd", "advance"}, {"seconds", 1}});
  EXPECT_FALSE(game.Must({{"cmd", "find"}, {"path", Paths::MenuPanel}})["node"].value("shown", true));
  game.Tap(Paths::MenuButton);
  ASSERT_TRUE(game.WaitFor(Paths::RetireButton, 5));
  game.Tap(Paths::RetireButton);
  ASSERT_TRUE(game.WaitFor(Paths::BackToHomeButton, 60)) << game.LogTail();
  game.Must({{"cmd", "advance"}, {"seconds", 3}});
  game.Tap(Paths::BackToHomeButton);
  WaitForHome(game);
  EXPECT_EQ(game.Text(Paths::DifficultyName("novice")), "初級");
  EXPECT_EQ(game.Quit(), 0);
}

TEST(OrvaneEndToEnd, TheDemoPlaysByItselfAndWritesAScreenshotPerScreen) {
  ScratchDir home("e2e-demo");
  const fs::path config = QuickBackendConfig(home.Path());
  const fs::path shots = home.Path() / "shots";
  OrvaneProcess game(OrvaneBinary(),
                     {"--headless", "--demo", "--window", "270x480", "--demo-out", shots.string(), "--backend-config",
                      config.string()},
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
