// Settings from the JSON config file.
#include "server/core/config.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace srv {
namespace {

// Writes JSON settings to a file in a temporary directory, loads it through LoadConfigFile and
// checks the two structs it fills, or the text of the std::runtime_error it throws. One test
// covers accepted settings; the other covers mistakes, each of which must be recognisable from the
// message.
TEST(ConfigFile, SettingsApplyAndRelativePathsFollowTheFile) {
  srvtest::TempDir dir;
  const auto file = dir.Path() / "server.json";
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
  // closed before LoadConfigFile reads it.
  std::ofstream(file) << R"({"host": "0.0.0.0", "port": 8443, "data_dir": "state", "tls_cert": "/etc/c.pem",
    "token_lifetime_s": 60, "keep_alive_ms": 1500, "full_sync": true, "log_level": "debug",
    "remote_config": {"app_version": "{\"LatestVersion\":\"1.0.0\"}"}, "game": {"season": "S1"}})";
  ServerOptions o;
  ProgramSettings p;
  LoadConfigFile(file, o, p);
  EXPECT_EQ(o.Host, "0.0.0.0");
  EXPECT_EQ(o.Port, 8443);
  // A relative path is taken from the directory that holds the file, while the absolute
  // certificate path below stays as written.
  EXPECT_EQ(o.DataDir, dir.Path() / "state");
  EXPECT_EQ(*o.TlsCert, "/etc/c.pem");
  EXPECT_EQ(o.TokenLifetime, std::chrono::seconds(60));
  EXPECT_EQ(o.KeepAliveInterval, std::chrono::milliseconds(1500));
  EXPECT_TRUE(o.FullSync);
  EXPECT_EQ(p.LogLevel, "debug");
  EXPECT_EQ(o.RemoteConfig["app_version"], "{\"LatestVersion\":\"1.0.0\"}");
  EXPECT_EQ(o.GameConfig["season"], "S1");
}

TEST(ConfigFile, MistakesAreReportedByName) {
  srvtest::TempDir dir;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"prot": 1})", "unknown setting \"prot\""},
      {R"({"port": "80"})", "\"port\""},
      {R"({"port": 70000})", "\"port\""},
      {R"({"remote_config": []})", "\"remote_config\""},
      {R"({"secret_file": "missing"})", "secret"},
      {R"([1])", "JSON object"},
      {R"({"host": )", "not valid JSON"},
  };
  for (const auto& [text, reason] : cases) {
    const auto file = dir.Path() / "bad.json";
    std::ofstream(file) << text;
    ServerOptions o;
    ProgramSettings p;
    try {
      LoadConfigFile(file, o, p);
      // Reached when the load did not throw; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace srv
