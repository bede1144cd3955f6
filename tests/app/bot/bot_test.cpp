// orvane-bot against a real in-process server with the game service: a solo match played to its
// end, online matches between two bot processes, and a bot killed in the middle of a match; and
// two bots against an orvane-server process that is killed and restarted in the middle of a match.
#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "server/game/install.hpp"
#include "tests/app/bot/bot_process.hpp"
#include "tests/server/core/support/server_process.hpp"
#include "tests/server/core/support/test_server.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using orvane_test::BotProcess;

// A server whose computer acts at once, with the given extra game settings.
class BotServer {
 public:
  explicit BotServer(json game = json::object())
      : Server([game](srv::ServerOptions& o) {
          json config = {{"ComputerPace", 0}, {"NextGameDelaySeconds", 0}, {"Seed", 11}};
          for (auto& [key, value] : game.items()) config[key] = value;
          o.GameConfig = config;
          o.Install = [](srv::Services& s) { game::Install(s); };
        }) {}

  std::string Address() const { return "http://127.0.0.1:" + std::to_string(Server.Port()); }
  // Each bot remembers its own new user in the server's temporary folder.
  std::vector<std::string> Args(std::vector<std::string> more) {
    const auto userFile = Server.DataDir() / ("bot-" + std::to_string(++_bots) + ".json");
    std::vector<std::string> args = {"--server", Address(), "--user-file", userFile.string(), "--match-timeout", "120",
                                     "--log-level", "error"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  srvtest::TestServer Server;

 private:
  int _bots = 0;
};

// The JSON line a bot prints for its match (log lines read along are skipped); fails the test
// after a bounded wait.
json ResultLine(BotProcess& bot) {
  for (;;) {
    const auto line = bot.ReadLine(90s);
    if (!line) {
      ADD_FAILURE() << "the bot printed no result";
      return json();
    }
    if (!line->empty() && line->front() == '{') return json::parse(*line);
  }
}

bool IsResult(const json& line) {
  const std::string r = line.value("result", "");
  return r == "Win" || r == "Lose" || r == "Draw";
}

bool Opposite(const std::string& a, const std::string& b) {
  return (a == "Win" && b == "Lose") || (a == "Lose" && b == "Win") || (a == "Draw" && b == "Draw");
}

TEST(OrvaneBot, PlaysSoloMatchesInARowToTheirEnd) {
  BotServer server;
  BotProcess bot(ORVANE_BOT_BIN, server.Args({"--mode", "solo", "--count", "2", "--seed", "5"}));
  const json first = ResultLine(bot);
  const json second = ResultLine(bot);
  EXPECT_EQ(bot.Wait(30s), 0);
  for (const json& line : {first, second}) {
    EXPECT_TRUE(IsResult(line)) << line;
    EXPECT_EQ(line.value("matchType", ""), "single-matches");
    EXPECT_GT(line.value("actions", 0), 0) << line;
    EXPECT_GE(line.value("games", 0), 1) << line;
    // The backend ended the match the bot reported.
    const json node = server.Server.Db("single-matches").Read(line.value("matchPath", ""));
    ASSERT_TRUE(node.is_object()) << line;
    bool healthGone = false;
    for (const json& status : node["Statuses"]) healthGone = healthGone || status["CurrentHealth"].get<int>() < 1;
    EXPECT_TRUE(healthGone) << node.dump();
  }
  EXPECT_NE(first["matchPath"], second["matchPath"]);
  EXPECT_EQ(first["userId"], second["userId"]);
}

TEST(OrvaneBot, TwoBotsPlayAnOnlineMatchToItsEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> firstArgs;
    const char* reason;  // a text the retire reason holds; null: the match ends by health
  };
  const Case cases[] = {
      {"played out", {}, nullptr},
      {"one retires", {"--retire-after", "3"}, "retired from the match"},
  };
  for (const Case& c : cases) {
    BotServer server;
    std::vector<std::string> firstArgs = {"--mode", "online", "--seed", "1"};
    firstArgs.insert(firstArgs.end(), c.firstArgs.begin(), c.firstArgs.end());
    BotProcess a(ORVANE_BOT_BIN, server.Args(firstArgs));
    BotProcess b(ORVANE_BOT_BIN, server.Args({"--mode", "online", "--seed", "2"}));
    const json la = ResultLine(a);
    const json lb = ResultLine(b);
    EXPECT_EQ(a.Wait(30s), 0) << c.name;
    EXPECT_EQ(b.Wait(30s), 0) << c.name;
    EXPECT_EQ(la.value("matchPath", "a"), lb.value("matchPath", "b")) << c.name;
    EXPECT_NE(la.value("userId", ""), lb.value("userId", "")) << c.name;
    EXPECT_EQ(la.value("matchType", ""), "matches") << c.name;
    EXPECT_TRUE(Opposite(la.value("result", ""), lb.value("result", ""))) << la << lb;
    EXPECT_GT(la.value("actions", 0) + lb.value("actions", 0), 0) << c.name;
    if (c.reason) {
      EXPECT_EQ(la.value("result", ""), "Lose") << la;
      EXPECT_NE(lb["reason"].get<std::string>().find(c.reason), std::string::npos) << lb;
    } else {
      EXPECT_TRUE(lb["reason"].is_null()) << lb;
    }
  }
}

TEST(OrvaneBot, KillingABotMidMatchMakesTheOtherForceTheEnd) {
  // The checkers run 40 times faster than real time: the 44 s of silent checks take about 1.1 s.
  // The server accepts the forced end once the silent player has been shown not alive for 0.3 s.
  BotServer server(json{{"NextGameDelaySeconds", 0.5}, {"ForceEndAfterSeconds", 0.3}});
  // Wait (bounded) for an online match in which both have joined and somebody has acted.
  std::mutex mutex;
  std::condition_variable changed;
  bool midMatch = false;
  const size_t watch = server.Server.Db("matches").Watch("", [&](const json& all) {
    if (!all.is_object()) return;
    for (const auto& [id, match] : all.items()) {
      if (!match.is_object() || !match.contains("Game") || !match["Game"].contains("ActionLog")) continue;
      bool joined = !match["Users"].empty();
      for (const json& u : match["Users"]) joined = joined && u.value("IsJoined", false);
      if (joined) {
        std::lock_guard lock(mutex);
        midMatch = true;
        changed.notify_all();
      }
    }
  });
  BotProcess a(ORVANE_BOT_BIN, server.Args({"--mode", "online", "--seed", "3", "--time-scale", "40"}));
  BotProcess b(ORVANE_BOT_BIN, server.Args({"--mode", "online", "--seed", "4", "--time-scale", "40"}));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return midMatch; })) << "no match started";
  }
  server.Server.Db("matches").Unwatch(watch);
  a.Kill();

  const json lb = ResultLine(b);
  EXPECT_EQ(b.Wait(30s), 0);
  EXPECT_EQ(lb.value("result", ""), "Win") << lb;
  EXPECT_GE(lb.value("forceEnds", 0), 1) << lb;
  ASSERT_TRUE(lb["reason"].is_string()) << lb;
  EXPECT_NE(lb["reason"].get<std::string>().find("stopped answering"), std::string::npos) << lb;
}

TEST(OrvaneBot, AServerRestartMidMatchCostsNeitherPlayerTheMatch) {
  // A real orvane-server process, killed with SIGKILL in the middle of an online match and back
  // on the same port and data 3 s later (a crash, a deploy, a phone's network blip).
  srvtest::TempDir dir;
  const auto config = dir.Path() / "config.json";
  {
    std::ofstream out(config);
    out << json{{"game", {{"NextGameDelaySeconds", 0.3}}}}.dump();
  }
  auto serverArgs = [&](const std::string& port) {
    return std::vector<std::string>{"--data-dir", (dir.Path() / "data").string(), "--config", config.string(),
                                    "--port", port, "--log-level", "warn"};
  };
  auto server = std::make_unique<srvtest::ServerProcess>(ORVANE_SERVER_BIN, serverArgs("0"));
  const std::string port = std::to_string(server->WaitListening());
  auto botArgs = [&](int n, const char* seed, const char* logLevel) {
    return std::vector<std::string>{"--server", "http://127.0.0.1:" + port, "--user-file",
                                    (dir.Path() / ("bot-" + std::to_string(n) + ".json")).string(), "--mode", "online",
                                    "--seed", seed, "--think", "0.3", "--match-timeout", "120", "--log-level", logLevel};
  };
  // The first bot's log tells when its turn has come and it is thinking: the action it is about
  // to send meets the dead server.
  BotProcess a(ORVANE_BOT_BIN, botArgs(1, "5", "debug"), true);
  BotProcess b(ORVANE_BOT_BIN, botArgs(2, "6", "error"));
  int turns = 0;
  while (turns < 3) {
    const auto line = a.ReadLine(60s);
    ASSERT_TRUE(line) << "no match got under way";
    if (line->find("bot: my turn; thinking") != std::string::npos) ++turns;
  }
  server->Kill(SIGKILL);
  server.reset();
  // The outage itself: the bots are on their own meanwhile (the first one's log is read on, so
  // that its pipe never fills).
  const auto back = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < back) a.ReadLine(50ms);
  srvtest::ServerProcess restarted(ORVANE_SERVER_BIN, serverArgs(port));
  ASSERT_EQ(std::to_string(restarted.WaitListening()), port);

  const json la = ResultLine(a);
  const json lb = ResultLine(b);
  while (a.ReadLine(1s)) {
  }
  EXPECT_EQ(a.Wait(30s), 0) << la;
  EXPECT_EQ(b.Wait(30s), 0) << lb;
  EXPECT_EQ(la.value("matchPath", "a"), lb.value("matchPath", "b"));
  EXPECT_TRUE(Opposite(la.value("result", ""), lb.value("result", ""))) << la << lb;
  // Played out by health: nobody was forced out or gave up.
  for (const json& line : {la, lb}) {
    EXPECT_TRUE(line["reason"].is_null()) << line;
    EXPECT_EQ(line.value("forceEnds", -1), 0) << line;
  }
  // The action sent into the outage was retried, spaced, until the server was back.
  EXPECT_GE(la.value("retries", 0), 1) << la;
}

}  // namespace
