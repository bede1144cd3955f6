// orvane-loadgen against a real server with the game: its players sign in, are paired, play matches
// to their end over the protocol as it stands, and the summary reports them.
#include "server/game/install.hpp"
#include "tests/server/core/support/server_process.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

namespace srvtest {
namespace {

using nlohmann::json;

TEST(Loadgen, PlayersArePairedAndPlayMatchesToTheirEndWithoutErrors) {
  TestServer server([](srv::ServerOptions& o) {
    o.SignUpsPerAddressPerHour = 0;
    o.GameConfig = {{"NextGameDelaySeconds", 0}, {"ComputerPace", 0}};
    o.Install = [](srv::Services& s) { game::Install(s); };
  });
  ServerProcess loadgen(ORVANE_LOADGEN_BIN,
                        {"--server", "http://127.0.0.1:" + std::to_string(server.Port()), "--players", "4", "--ramp", "100",
                         "--settle", "0.3", "--duration", "3", "--think-min", "0", "--think-max", "0.02", "--rest", "0.1",
                         "--liveness-every", "1", "--threads", "2", "--report", "100"});
  // The summary is the only line that holds JSON.
  const std::string out = loadgen.ReadUntil("}\n");
  const auto at = out.find("summary ");
  ASSERT_NE(at, std::string::npos) << out;
  const json summary = json::parse(out.substr(at + 8, out.find('\n', at) - at - 8));
  EXPECT_EQ(summary["held"], 4) << summary;
  EXPECT_EQ(summary["errors"], 0) << out;
  EXPECT_GE(summary["matches"].get<int>(), 2) << summary;
  EXPECT_GT(summary["samples"].get<int>(), 0) << summary;
  EXPECT_EQ(loadgen.Wait(), 0);
}

}  // namespace
}  // namespace srvtest
