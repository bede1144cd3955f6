// Remote configuration against a real server: fetch, activate, read; the cache lifetime and the
// throttle outside developer mode.
#include "platform/net/remote_config.hpp"

#include <gtest/gtest.h>

#include "platform/net/context.hpp"
#include "tests/platform/net/support/net_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using nettest::Inbox;
using nlohmann::json;

class NetRemoteConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    client = net::Context::Create(backend.ClientSettings(dir.Path() / "user.json"));
    config = client->DefaultApp()->GetRemoteConfig();
  }
  net::Outcome<net::Empty> Fetch(std::chrono::seconds lifetime) {
    Inbox<net::Outcome<net::Empty>> done;
    config->Fetch(lifetime, done.Sink());
    return *done.Pop();
  }

  json served = {{"app_version", {{"LatestVersion", "1.2.0"}, {"StoreUrl", "https://store.example/orvane"}}},
                 {"motd", "hello"}};
  srvtest::TempDir dir;
  nettest::Backend backend{[this](srv::ServerOptions& o) { o.RemoteConfig = served; }};
  std::shared_ptr<net::Context> client;
  std::shared_ptr<net::RemoteConfig> config;
};

TEST_F(NetRemoteConfig, FetchedValuesAreReadAfterActivation) {
  ASSERT_TRUE(Fetch(0s).Ok());
  EXPECT_FALSE(config->GetString("motd"));  // fetched, not yet active
  EXPECT_TRUE(config->Activate());
  EXPECT_FALSE(config->Activate());  // nothing new
  EXPECT_EQ(config->GetString("motd"), "hello");
  const json version = json::parse(*config->GetString("app_version"));
  EXPECT_EQ(version["LatestVersion"], "1.2.0");
  EXPECT_FALSE(config->GetString("missing"));
}

TEST_F(NetRemoteConfig, OutsideDeveloperModeFetchesAreThrottledAndInsideOnlyTheLifetimeCounts) {
  ASSERT_TRUE(Fetch(0s).Ok());
  config->Activate();
  served["motd"] = "changed";
  backend.Restart();
  ASSERT_TRUE(Fetch(0s).Ok());  // from the cache: the last fetch is younger than the throttle
  EXPECT_FALSE(config->Activate());
  EXPECT_EQ(config->GetString("motd"), "hello");
  config->SetDeveloperMode(true);
  ASSERT_TRUE(Fetch(3600s).Ok());  // still cached: younger than the lifetime asked for
  EXPECT_FALSE(config->Activate());
  ASSERT_TRUE(Fetch(0s).Ok());
  EXPECT_TRUE(config->Activate());
  EXPECT_EQ(config->GetString("motd"), "changed");
}

}  // namespace
