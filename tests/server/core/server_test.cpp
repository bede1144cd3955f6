// The orvane-server executable as a child process: options, acknowledged data surviving SIGKILL,
// listening again after a restart, and a clean exit on SIGTERM.
#include "server/core/server.hpp"
#include "tests/server/core/support/server_process.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace srvtest {
namespace {

using nlohmann::json;
namespace http = boost::beast::http;

// A running orvane-server, from the built executable.
class ServerProcess : public srvtest::ServerProcess {
 public:
  // The binary can be replaced so that a test may start the server through a shell. The base has
  // the same name as this class, so it is written with its namespace.
  explicit ServerProcess(std::vector<std::string> args, const std::string& binary = ORVANE_SERVER_BIN)
      : srvtest::ServerProcess(binary, std::move(args)) {}
};

TEST(ServerProcess, HelpAndVersionExitCleanly) {
  ServerProcess version({"--version"});
  EXPECT_NE(version.ReadUntil("\n").find(srv::ServerVersion()), std::string::npos);
  EXPECT_EQ(version.Wait(), 0);
  ServerProcess help({"--help"});
  // Reads up to --log-level, so the options checked below have to be printed before it.
  const std::string text = help.ReadUntil("--log-level");
  for (const char* option : {"--host", "--port", "--data-dir", "--tls-cert", "--tls-key", "--config", "--port-file"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  EXPECT_EQ(help.Wait(), 0);
  ServerProcess wrong({"--no-such-option"});
  EXPECT_NE(wrong.Wait(), 0);
}

TEST(ServerProcess, AcknowledgedDataSurvivesSigkillAndAListenerSeesItAfterTheRestart) {
  TempDir dir;
  // A subdirectory, which keeps the configuration and port files out of the server's own data.
  const auto data = dir.Path() / "data";
  // Seed a match with two players through the embedded server on the same data directory.
  Tokens a, b;
  {
    // The block ends this server before the child starts, since a second server on the same data
    // directory is refused.
    TestServer seed([&](srv::ServerOptions& o) { o.DataDir = data; });
    a = seed.SignUp();
    b = seed.SignUp();
    seed.Db("matches").Write("m1", {{"Users", {{{"Id", a.Uid}}, {{"Id", b.Uid}}}}});
    seed.Db("connection-check").Write("m1", json::array({{{"userId", a.Uid}, {"isAlive", false}},
                                                         {{"userId", b.Uid}, {"isAlive", true}}}));
  }
  // Config file for the remote configuration; the rest on the command line.
  const auto config = dir.Path() / "server.json";
  std::ofstream(config) << R"({"remote_config": {"app_version": {"LatestVersion": "2.0.0", "StoreUrl": "s"}}, "log_level": "warn"})";
  // Port 0 lets the system choose a free port, so the tests learn the real one from the process,
  // and here from the port file too.
  const std::vector<std::string> args = {"--data-dir", data.string(), "--port", "0", "--config", config.string(),
                                         "--port-file", (dir.Path() / "port").string()};
  // Both isAlive flags are the opposite of the seeded ones, so the old state cannot pass for the
  // acknowledged write after the restart.
  const json answered = json::array({{{"userId", a.Uid}, {"isAlive", true}, {"StatusMessageKey", "matchSpeechCheckingCards"}},
                                     {{"userId", b.Uid}, {"isAlive", false}, {"StatusMessageKey", ""}}});
  Tokens c;
  {
    ServerProcess first(args);
    const auto port = first.WaitListening();
    std::ifstream portFile(dir.Path() / "port");
    int written = 0;
    portFile >> written;
    EXPECT_EQ(written, port);
    HttpClient client(port);
    EXPECT_EQ(json::parse(client.Request(http::verb::get, "/v1/remoteConfig").Json()["parameters"]["app_version"]["defaultValue"]["value"]
                              .get<std::string>())["LatestVersion"],
              "2.0.0");
    ASSERT_EQ(client.Put("connection-check", "m1", answered, a.IdToken).Status, 200);
    const auto signUp = client.Request(http::verb::post, "/v1/accounts:signUp", "{}", {{"Content-Type", "application/json"}}).Json();
    // The order has to follow the fields of Tokens: user id, id token, refresh token.
    c = {signUp["localId"], signUp["idToken"], signUp["refreshToken"]};
    // SIGKILL cannot be caught, so no shutdown code gets to write anything. What was answered with
    // 200 must be stored by then.
    const int status = first.Kill(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status));
  }
  ServerProcess second(args);
  const auto port = second.WaitListening();
  HttpClient client(port);
  // The token of b was issued before both restarts, so this also shows that tokens stay valid
  // across them.
  EXPECT_EQ(client.Get("connection-check", "m1", b.IdToken).Json(), answered);
  EventStreamClient listener(port, "connection-check", "m1", a.IdToken);
  ASSERT_EQ(listener.Status(), 200);
  // The first event of a new listener carries the whole current value, not just later changes.
  EXPECT_EQ(listener.Next()->Data["data"], answered);
  // The account c was created moments before the kill; its refresh token works only if that
  // sign-up was stored as well.
  const auto refreshed = client.Request(http::verb::post, "/v1/token", "grant_type=refresh_token&refresh_token=" + c.RefreshToken,
                                        {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(refreshed.Status, 200);
  EXPECT_EQ(refreshed.Json()["user_id"], c.Uid);
  // The listener is still connected here, so an open stream must not keep the server from a clean
  // exit.
  const int status = second.Kill(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(listener.WaitClosed());
}

// Many players write their liveness entries at once, so the server commits them in groups; it is killed
// in the middle. After the restart every entry holds the last value its writer had acknowledged, or
// the one it was sending when the server died.
TEST(ServerProcess, AKillDuringGroupCommitsLosesNoAcknowledgedWrite) {
  TempDir dir;
  const auto data = dir.Path() / "data";
  // Two players in each match make 24 writers.
  constexpr int kMatches = 12;
  struct Player {
    Tokens Token;
    std::string Match;
    int Index = 0;
  };
  std::vector<Player> players;
  {
    TestServer seed([&](srv::ServerOptions& o) { o.DataDir = data; });
    for (int m = 0; m < kMatches; ++m) {
      const std::string id = "m" + std::to_string(m);
      Tokens a = seed.SignUp(), b = seed.SignUp();
      seed.Db("matches").Write(id, {{"Users", {{{"Id", a.Uid}}, {{"Id", b.Uid}}}}});
      seed.Db("connection-check").Write(id, json::array({{{"userId", a.Uid}, {"isAlive", true}}, {{"userId", b.Uid}, {"isAlive", true}}}));
      // The index is the player's position in both lists written above, and becomes the last part
      // of the path it writes to.
      players.push_back({a, id, 0});
      players.push_back({b, id, 1});
    }
  }
  // The k-th value a player writes into its own entry (the other entry is left as it is seen).
  const char* keys[] = {"", "matchSpeechCheckingCards", "matchSpeechCheckingSpells"};
  // The flag repeats every 2 values and the key every 3, so a value returns only after 6 steps.
  // For k = 4 it is true with the first speech key, for k = 5 false with the second. A stored
  // value that is one step old is therefore noticed.
  auto entry = [&](const Player& p, int k) {
    return json{{"userId", p.Token.Uid}, {"isAlive", k % 2 == 0}, {"StatusMessageKey", keys[k % 3]}};
  };
  const std::vector<std::string> args = {"--data-dir", data.string(), "--port", "0", "--log-level", "error"};
  // -1 means that nothing was answered yet; after the restart each player must have at least one
  // acknowledged write.
  std::vector<int> acknowledged(players.size(), -1);  // the last k answered 200
  std::vector<int> sending(players.size(), -1);
  std::mutex progress;
  std::atomic<int> total{0};
  {
    ServerProcess server(args);
    const auto port = server.WaitListening();
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (std::size_t i = 0; i < players.size(); ++i) {
      writers.emplace_back([&, i] {
        HttpClient client(port);
        client.Timeout = std::chrono::milliseconds(2000);
        const Player& p = players[i];
        for (int k = 0; !stop; ++k) {
          {
            std::lock_guard lock(progress);
            // Noted before the request goes out. Each writer waits for its answer, so at most one
            // write per player is ever ahead of the acknowledged one.
            sending[i] = k;
          }
          HttpResult r;
          try {
            r = client.Put("connection-check", p.Match + "/" + std::to_string(p.Index), entry(p, k), p.Token.IdToken);
          } catch (const std::exception&) {
            return;  // the server is gone
          }
          if (r.Status != 200) return;
          std::lock_guard lock(progress);
          acknowledged[i] = k;
          ++total;
        }
      });
    }
    while (total < 3000) std::this_thread::yield();
    EXPECT_TRUE(WIFSIGNALED(server.Kill(SIGKILL)));
    stop = true;
    // After the joins no thread touches the two lists, so they are read below without the mutex.
    for (auto& t : writers) t.join();
  }
  ServerProcess second(args);
  HttpClient client(second.WaitListening());
  for (std::size_t i = 0; i < players.size(); ++i) {
    const Player& p = players[i];
    const json stored = client.Get("connection-check", p.Match + "/" + std::to_string(p.Index), p.Token.IdToken).Json();
    ASSERT_GE(acknowledged[i], 0);
    // With 7 acknowledged and 8 being sent, both are right: the server may have stored 8 and died
    // before answering. Anything older means that an acknowledged write was lost.
    const bool ok = stored == entry(p, acknowledged[i]) || stored == entry(p, sending[i]);
    EXPECT_TRUE(ok) << "player " << i << " acknowledged " << acknowledged[i] << " sending " << sending[i] << " stored " << stored.dump();
  }
  // The whole wait status is compared: 0 means a normal exit with code 0, and not an end by a
  // signal.
  EXPECT_EQ(second.Kill(SIGTERM), 0);
}

// A server whose open-file limit is far below --max-connections: connections past what the limit
// allows are closed at once instead of waiting unanswered, and the ones it holds are served.
TEST(ServerProcess, ConnectionsPastTheOpenFileLimitAreClosedAtOnce) {
  TempDir dir;
  // The shell takes the first argument after its command as $0, which is the server binary, and
  // passes the rest on. With exec the server replaces the shell, so it inherits the limit and gets
  // the signals sent to the child.
  ServerProcess server({"-c", "ulimit -n 128 && exec \"$0\" \"$@\"", ORVANE_SERVER_BIN, "--data-dir",
                        (dir.Path() / "data").string(), "--max-connections", "19000", "--log-level", "error"},
                       "/bin/sh");
  const auto port = server.WaitListening();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> sockets;
  for (int i = 0; i < 120; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // A connect succeeds as soon as the kernel has put the connection into the backlog, so it does
    // not tell whether the server accepted it. That shows only in the reads below.
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    sockets.push_back(fd);
  }
  // Wait until every connection beyond what the server can hold has been closed (read gives 0).
  std::vector<bool> closed(sockets.size(), false);
  std::size_t closedCount = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Up to 64 connections may stay open, so at least 120 - 64 = 56 have to be closed within 5
  // seconds.
  while (closedCount < sockets.size() - 64 && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    for (int fd : sockets) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      char byte;
      // A closed socket stays readable, so closed[i] keeps it from being counted twice. A read of
      // 0 is an orderly close and -1 a reset; both count.
      if (!closed[i] && (fds[i].revents & (POLLIN | POLLHUP)) && ::read(sockets[i], &byte, 1) <= 0) {
        closed[i] = true;
        ++closedCount;
      }
    }
  }
  EXPECT_GE(closedCount, sockets.size() - 64) << "connections left waiting in the backlog";
  // The first connection came while descriptors were still free, so it must be kept and not given
  // up for later ones.
  EXPECT_FALSE(closed[0]);
  // Closing them lets the server free its descriptors, which the request below needs.
  for (int fd : sockets) ::close(fd);
  HttpClient client(port);
  EXPECT_EQ(client.Request(http::verb::get, "/v1/remoteConfig").Status, 200);
}

TEST(ServerProcess, ASecondServerOnTheSameDataDirectoryIsRefused) {
  TempDir dir;
  // This server runs inside the test process and holds the directory until the test ends, so the
  // child has to give up by itself with code 1.
  TestServer running([&](srv::ServerOptions& o) { o.DataDir = dir.Path(); });
  ServerProcess second({"--data-dir", dir.Path().string(), "--log-level", "off"});
  const int status = second.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace srvtest
