// The orvane-server executable as a child process: options, acknowledged data surviving SIGKILL,
// listening again after a restart, and a clean exit on SIGTERM.
#include "server/core/server.hpp"
#include "tests/server/core/support/server_process.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace srvtest {
namespace {

using nlohmann::json;
namespace http = boost::beast::http;

// A running orvane-server, from the built executable.
class ServerProcess : public srvtest::ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) : srvtest::ServerProcess(ORVANE_SERVER_BIN, std::move(args)) {}
};

TEST(ServerProcess, HelpAndVersionExitCleanly) {
  ServerProcess version({"--version"});
  EXPECT_NE(version.ReadUntil("\n").find(srv::ServerVersion()), std::string::npos);
  EXPECT_EQ(version.Wait(), 0);
  ServerProcess help({"--help"});
  const std::string text = help.ReadUntil("--log-level");
  for (const char* option : {"--host", "--port", "--data-dir", "--tls-cert", "--tls-key", "--config", "--port-file"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  EXPECT_EQ(help.Wait(), 0);
  ServerProcess wrong({"--no-such-option"});
  EXPECT_NE(wrong.Wait(), 0);
}

TEST(ServerProcess, AcknowledgedDataSurvivesSigkillAndAListenerSeesItAfterTheRestart) {
  TempDir dir;
  const auto data = dir.Path() / "data";
  // Seed a match with two players through the embedded server on the same data directory.
  Tokens a, b;
  {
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
  const std::vector<std::string> args = {"--data-dir", data.string(), "--port", "0", "--config", config.string(),
                                         "--port-file", (dir.Path() / "port").string()};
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
    c = {signUp["localId"], signUp["idToken"], signUp["refreshToken"]};
    const int status = first.Kill(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status));
  }
  ServerProcess second(args);
  const auto port = second.WaitListening();
  HttpClient client(port);
  EXPECT_EQ(client.Get("connection-check", "m1", b.IdToken).Json(), answered);
  EventStreamClient listener(port, "connection-check", "m1", a.IdToken);
  ASSERT_EQ(listener.Status(), 200);
  EXPECT_EQ(listener.Next()->Data["data"], answered);
  const auto refreshed = client.Request(http::verb::post, "/v1/token", "grant_type=refresh_token&refresh_token=" + c.RefreshToken,
                                        {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(refreshed.Status, 200);
  EXPECT_EQ(refreshed.Json()["user_id"], c.Uid);
  const int status = second.Kill(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(listener.WaitClosed());
}

TEST(ServerProcess, ASecondServerOnTheSameDataDirectoryIsRefused) {
  TempDir dir;
  TestServer running([&](srv::ServerOptions& o) { o.DataDir = dir.Path(); });
  ServerProcess second({"--data-dir", dir.Path().string(), "--log-level", "off"});
  const int status = second.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace srvtest
