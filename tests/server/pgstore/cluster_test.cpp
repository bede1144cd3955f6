// Several orvane-server processes sharing one PostgreSQL: bots signed in through different servers play
// a match, a listener hears the writes made through another server in order, one draw sent to two
// servers at once is applied once, and a killed server's match goes on through the other, timers too.
#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "tests/app/bot/bot_process.hpp"
#include "tests/server/core/support/http_client.hpp"
#include "tests/server/core/support/test_server.hpp"
#include "tests/server/pgstore/support/pg_server.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using orvane_test::BotProcess;

// Fast game settings: the sweep runs every 100 ms, a paired match must be joined within 1 s, the next
// game comes 0.3 s after a game's end.
json GameSettings() {
  return {{"ComputerPace", 0}, {"NextGameDelaySeconds", 0.3}, {"SweepIntervalMs", 100}, {"JoinTimeoutSeconds", 1},
          {"ForceEndAfterSeconds", 0.3}};
}

// One orvane-server process on the shared store.
class Instance {
 public:
  Instance(const std::string& url, const std::filesystem::path& config)
      : _process(ORVANE_SERVER_BIN, {"--store", url, "--config", config.string(), "--port", "0", "--log-level", "warn"},
                 /*mergeStderr=*/true) {
    for (;;) {
      const auto line = _process.ReadLine(20s);
      if (!line) throw std::runtime_error("an orvane-server did not start: " + _output);
      _output += *line + "\n";
      if (const auto at = line->find("listening on 127.0.0.1:"); at != std::string::npos) {
        Port = static_cast<std::uint16_t>(std::stoi(line->substr(at + 23)));
        break;
      }
    }
  }
  void Kill() { _process.Kill(); }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(Port); }

  std::uint16_t Port = 0;

 private:
  BotProcess _process;
  std::string _output;
};

// A PostgreSQL database of its own and a config file for the servers on it.
struct Cluster {
  Cluster() : Url(pgtest::Shared().NewDatabase()) {
    Config = Dir.Path() / "server.json";
    std::ofstream(Config) << json{{"signups_per_address_per_hour", 0}, {"game", GameSettings()}}.dump();
  }
  std::unique_ptr<Instance> Start() { return std::make_unique<Instance>(Url, Config); }

  srvtest::TempDir Dir;
  std::string Url;
  std::filesystem::path Config;
};

struct Answer {
  int Http = 0;
  json Result;
  std::string Status;
};

// A signed-in player that may talk to any server.
class Player {
 public:
  explicit Player(std::uint16_t port) {
    srvtest::HttpClient http(port);
    const auto res = http.Request(boost::beast::http::verb::post, "/v1/accounts:signUp", R"({"returnSecureToken":true})",
                                  {{"Content-Type", "application/json"}});
    if (res.Status != 200) throw std::runtime_error("sign-up failed: " + res.Body);
    Id = res.Json()["localId"];
    Token = res.Json()["idToken"];
  }
  Answer Call(std::uint16_t port, const std::string& name, const json& data = json::object()) const {
    srvtest::HttpClient http(port);
    const auto res = http.Call(name, data, Token);
    Answer a{res.Status, json(), ""};
    const json body = json::parse(res.Body, nullptr, false);
    if (res.Status == 200) a.Result = body.value("result", json());
    else if (body.is_object() && body.contains("error") && body["error"].is_object()) a.Status = body["error"].value("status", "");
    return a;
  }
  Answer Act(std::uint16_t port, const std::string& name, const std::string& match) const {
    return Call(port, name, {{"matchType", "matches"}, {"matchPath", match}});
  }
  json Get(std::uint16_t port, const std::string& db, const std::string& path) const {
    srvtest::HttpClient http(port);
    const auto res = http.Get(db, path, Token);
    return res.Status == 200 ? json::parse(res.Body) : json();
  }
  int Put(std::uint16_t port, const std::string& db, const std::string& path, const json& value) const {
    srvtest::HttpClient http(port);
    return http.Put(db, path, value, Token).Status;
  }
  std::unique_ptr<srvtest::EventStreamClient> Listen(std::uint16_t port, const std::string& db, const std::string& path) const {
    return std::make_unique<srvtest::EventStreamClient>(port, db, path, Token);
  }

  std::string Id, Token;
};

// Reads `path` through `port` until `ok` holds for it (bounded); the last value read.
template <class F>
json WaitFor(const Player& p, std::uint16_t port, const std::string& db, const std::string& path, F ok) {
  json value;
  for (int i = 0; i < 500; ++i) {
    value = p.Get(port, db, path);
    if (ok(value)) return value;
    std::this_thread::sleep_for(10ms);  // waits for the other server's real timers, not the test's own
  }
  ADD_FAILURE() << "gave up waiting for " << db << "/" << path << ": " << value;
  return value;
}

// Queues `a` through `portA` and `b` through `portB`; the match path they are paired into.
std::string Pair(const Player& a, std::uint16_t portA, const Player& b, std::uint16_t portB) {
  EXPECT_EQ(a.Call(portA, "v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Http, 200);
  EXPECT_EQ(b.Call(portB, "v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Http, 200);
  const json entry = WaitFor(a, portB, "match-queues", a.Id, [](const json& e) { return e.contains("matchPath"); });
  return entry.value("matchPath", "");
}

const Player& OnTurn(const json& match, const Player& a, const Player& b) {
  return match["Game"]["TurnUserId"] == a.Id ? a : b;
}

json ResultLine(BotProcess& bot) {
  for (;;) {
    const auto line = bot.ReadLine(120s);
    if (!line) {
      ADD_FAILURE() << "the bot printed no result";
      return json();
    }
    json value = json::parse(*line, nullptr, false);
    if (value.is_object() && value.contains("result")) return value;
  }
}

TEST(SharedStore, TwoBotsSignedInThroughDifferentServersPlayAnOnlineMatchToItsEnd) {
  Cluster cluster;
  auto a = cluster.Start();
  auto b = cluster.Start();
  auto args = [&](const Instance& server, const char* seed) {
    return std::vector<std::string>{"--server", server.Address(), "--user-file",
                                    (cluster.Dir.Path() / (std::string("bot-") + seed + ".json")).string(),
                                    "--mode", "online", "--seed", seed, "--match-timeout", "120", "--log-level", "error"};
  };
  BotProcess first(ORVANE_BOT_BIN, args(*a, "1"));
  BotProcess second(ORVANE_BOT_BIN, args(*b, "2"));
  const json one = ResultLine(first);
  const json two = ResultLine(second);
  EXPECT_EQ(first.Wait(30s), 0);
  EXPECT_EQ(second.Wait(30s), 0);
  EXPECT_EQ(one.value("matchPath", "x"), two.value("matchPath", "y")) << one << two;
  EXPECT_NE(one.value("userId", ""), two.value("userId", ""));
  const std::set<std::string> results = {one.value("result", ""), two.value("result", "")};
  EXPECT_TRUE(results == std::set<std::string>({"Win", "Lose"}) || results == std::set<std::string>({"Draw"}))
      << one << two;
}

// Each server keeps its own list of the waiting players; a change of the queue through the other server
// (a pairing, a cancel) must reach it before it pairs again.
TEST(SharedStore, QueueChangesThroughTheOtherServerAreSeenBeforeThePairing) {
  Cluster cluster;
  auto a = cluster.Start();
  auto b = cluster.Start();
  const json queue = {{"matchType", "matches"}, {"characterId", "honest"}};
  Player p(a->Port), q(b->Port), r(a->Port), s(b->Port), t(a->Port), u(a->Port), v(a->Port);
  // p waits on a; q, through b, is paired with p.
  const std::string first = Pair(p, a->Port, q, b->Port);
  ASSERT_FALSE(first.empty());
  // a must not pair r with p, who is in a match already.
  const std::string second = Pair(r, a->Port, s, b->Port);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(WaitFor(s, a->Port, "match-queues", s.Id, [](const json& e) { return e.contains("matchPath"); })
                .value("matchPath", ""),
            second);
  // t queues on a and cancels through b: a then pairs u with v, not with t.
  ASSERT_EQ(t.Call(a->Port, "v1_matchMakingOnline", queue).Http, 200);
  ASSERT_EQ(t.Call(b->Port, "v1_matchMakingCancel", {{"matchType", "matches"}}).Http, 200);
  ASSERT_EQ(u.Call(a->Port, "v1_matchMakingOnline", queue).Http, 200);
  ASSERT_EQ(v.Call(a->Port, "v1_matchMakingOnline", queue).Http, 200);
  const json entryU = WaitFor(u, a->Port, "match-queues", u.Id, [](const json& e) { return e.contains("matchPath"); });
  const json entryV = WaitFor(v, b->Port, "match-queues", v.Id, [](const json& e) { return e.contains("matchPath"); });
  EXPECT_EQ(entryU.value("matchPath", "u"), entryV.value("matchPath", "v"));
  EXPECT_TRUE(t.Get(a->Port, "match-queues", t.Id).is_null());
}

// Queue calls write only their entries; the pairing passes of both servers, run after the answers, must
// still pair each of many players queued at once through either server exactly once.
TEST(SharedStore, PlayersQueuedAtOnceThroughBothServersArePairedOnceEach) {
  Cluster cluster;
  auto a = cluster.Start();
  auto b = cluster.Start();
  constexpr int kPlayers = 16;
  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < kPlayers; ++i) players.push_back(std::make_unique<Player>(i % 2 ? b->Port : a->Port));
  const json queue = {{"matchType", "matches"}, {"characterId", "honest"}};
  {
    std::barrier start(kPlayers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kPlayers; ++i)
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        EXPECT_EQ(players[i]->Call(i % 2 ? b->Port : a->Port, "v1_matchMakingOnline", queue).Http, 200);
      });
    for (std::thread& t : threads) t.join();
  }
  std::map<std::string, std::vector<int>> byMatch;
  for (int i = 0; i < kPlayers; ++i) {
    const json entry = WaitFor(*players[i], i % 2 ? a->Port : b->Port, "match-queues", players[i]->Id,
                               [](const json& e) { return e.is_object() && e.contains("matchPath"); });
    byMatch[entry.value("matchPath", "")].push_back(i);
  }
  EXPECT_EQ(byMatch.size(), kPlayers / 2u);
  for (const auto& [match, seats] : byMatch) {
    ASSERT_EQ(seats.size(), 2u) << match;
    const json node = players[seats[0]]->Get(b->Port, "matches", match);
    std::set<std::string> seated;
    for (const json& u : node.value("Users", json::array())) seated.insert(u.value("Id", ""));
    EXPECT_EQ(seated, std::set<std::string>({players[seats[0]]->Id, players[seats[1]]->Id})) << node;
  }
}

TEST(SharedStore, WritesThroughOneServerReachAListenerOnTheOtherInOrder) {
  Cluster cluster;
  auto a = cluster.Start();
  auto b = cluster.Start();
  Player p(a->Port), q(b->Port);
  // The queue entry, written by the server p called, is heard on the other server.
  auto queue = p.Listen(b->Port, "match-queues", p.Id);
  ASSERT_EQ(queue->Status(), 200);
  ASSERT_EQ(p.Call(a->Port, "v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Http, 200);
  json entry;
  while (auto event = queue->Next(10s)) {
    entry = event->Data["data"];
    if (entry.is_object()) break;
  }
  ASSERT_TRUE(entry.is_object()) << "the queue entry did not reach the other server's listener";
  EXPECT_EQ(entry["UserId"], p.Id);
  const std::string match = Pair(p, a->Port, q, b->Port);
  ASSERT_FALSE(match.empty());

  // A player's writes through one server reach a listener on the other one by one, in order.
  auto list = q.Listen(b->Port, "connection-check", match);
  ASSERT_EQ(list->Status(), 200);
  ASSERT_TRUE(list->Next(10s));  // the current value
  const char* keys[] = {"matchSpeechCheckingCards", "matchSpeechCheckingSpells", ""};
  std::vector<json> written;
  for (int i = 0; i < 24; ++i) {
    json value = json::array();
    value.push_back({{"userId", p.Id}, {"isAlive", i % 2 == 0}, {"StatusMessageKey", keys[i % 3]}});
    value.push_back({{"userId", q.Id}, {"isAlive", false}, {"StatusMessageKey", ""}});
    ASSERT_EQ(p.Put(a->Port, "connection-check", match, value), 200);
    written.push_back(value);
  }
  std::vector<json> heard;
  while (heard.size() < written.size()) {
    auto event = list->Next(10s);
    if (!event) break;
    heard.push_back(event->Data["data"]);
  }
  EXPECT_EQ(heard, written);
  EXPECT_FALSE(list->Next(300ms)) << "a value was repeated";
  // A listener that moves to the first server starts with the latest value.
  list.reset();
  auto moved = q.Listen(a->Port, "connection-check", match);
  auto first = moved->Next(10s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Data["data"], written.back());
}

TEST(SharedStore, TheSameDrawSentToBothServersAtOnceIsAppliedOnce) {
  Cluster cluster;
  auto a = cluster.Start();
  auto b = cluster.Start();
  Player p(a->Port), q(b->Port);
  const std::string match = Pair(p, a->Port, q, b->Port);
  ASSERT_EQ(p.Call(a->Port, "v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", match}}).Http, 200);
  ASSERT_EQ(q.Call(b->Port, "v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", match}}).Http, 200);
  for (int round = 0; round < 3; ++round) {
    const json before = p.Get(a->Port, "matches", match);
    const Player& turn = OnTurn(before, p, q);
    const std::size_t log = before["Game"].value("ActionLog", json::array()).size();
    // A player whose cards make 21 may not draw: then the same stay is sent twice instead.
    std::string action = "v1_gameStay";
    for (const json& status : before["Game"].value("Statuses", json::array()))
      if (status.value("UserId", "") == turn.Id && status.value("CanDraw", false)) action = "v1_gameDraw";
    std::barrier start(2);
    Answer viaA, viaB;
    std::thread one([&] {
      start.arrive_and_wait();
      viaA = turn.Act(a->Port, action, match);
    });
    std::thread two([&] {
      start.arrive_and_wait();
      viaB = turn.Act(b->Port, action, match);
    });
    one.join();
    two.join();
    EXPECT_EQ((viaA.Http == 200) + (viaB.Http == 200), 1) << viaA.Status << " " << viaB.Status;
    EXPECT_EQ(viaA.Http == 200 ? viaB.Status : viaA.Status, "FAILED_PRECONDITION");
    const json after = WaitFor(p, b->Port, "matches", match, [&](const json& m) {
      return m.is_object() && m["Game"].value("ActionLog", json::array()).size() > log;
    });
    EXPECT_EQ(after["Game"].value("ActionLog", json::array()).size(), log + 1) << "one action, one entry of the log";
    ASSERT_EQ(p.Get(a->Port, "matches", match), after) << "both servers hold the same match";
  }
}

TEST(SharedStore, AKilledServersMatchGoesOnThroughTheOtherTimersIncluded) {
  Cluster cluster;
  auto a = cluster.Start();
  auto b = cluster.Start();
  Player p(a->Port), q(b->Port);
  {
    // A paired match nobody joins is abandoned by the server that is left.
    const std::string lost = Pair(p, a->Port, q, a->Port);
    ASSERT_FALSE(lost.empty());
    a->Kill();
    WaitFor(p, b->Port, "match-queues", p.Id, [](const json& e) { return e.is_null(); });
    a = cluster.Start();
  }
  const std::string match = Pair(p, a->Port, q, b->Port);
  ASSERT_EQ(p.Call(a->Port, "v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", match}}).Http, 200);
  ASSERT_EQ(q.Call(b->Port, "v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", match}}).Http, 200);
  // The game ends by an action through the first server, which then dies before the next game is dealt.
  json m = p.Get(a->Port, "matches", match);
  ASSERT_EQ(OnTurn(m, p, q).Act(b->Port, "v1_gameStay", match).Http, 200);
  m = WaitFor(p, a->Port, "matches", match, [&](const json& v) { return v["Game"]["TurnUserId"] != m["Game"]["TurnUserId"]; });
  ASSERT_EQ(OnTurn(m, p, q).Act(a->Port, "v1_gameStay", match).Http, 200);
  a->Kill();
  EXPECT_EQ(p.Get(b->Port, "matches", match)["Game"]["IsGameSet"], true);
  // The other server deals the next game and takes the actions.
  m = WaitFor(p, b->Port, "matches", match, [](const json& v) { return v["Game"]["IsGameSet"] == false; });
  const Answer drawn = OnTurn(m, p, q).Act(b->Port, "v1_gameDraw", match);
  EXPECT_EQ(drawn.Http, 200) << drawn.Status;
}

}  // namespace
