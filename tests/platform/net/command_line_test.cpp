// The client's command-line options: connection settings and a deep link delivered at start-up.
#include "platform/net/command_line.hpp"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "platform/net/deep_links.hpp"

namespace {

// Follows the arguments through separate steps: Register binds the options to the parser, parse
// fills them in, and Apply lays them over the given settings. DeliverDeepLink is a call of its
// own, so the program can add its receivers first.
TEST(CommandLineOptions, SetTheServerProjectAndFilesAndDeliverTheDeepLink) {
  CLI::App app;
  net::CommandLineOptions options;
  options.Register(app);
  const char* argv[] = {"orvane", "--server", "https://play.example.org:8443", "--db-domain", "db.example.org",
                        "--project", "orvane-test", "--user-file", "/tmp/u.json", "--deep-link", "orvane://invite/42"};
  app.parse(static_cast<int>(std::size(argv)), argv);
  const net::Settings s = options.Apply(net::Settings{});
  EXPECT_EQ(s.Server, (net::ServerAddress{"https", "play.example.org", 8443}));
  EXPECT_EQ(s.DatabaseDomain, "db.example.org");
  EXPECT_EQ(s.ProjectId, "orvane-test");
  EXPECT_EQ(s.ResolvedUserFile(), "/tmp/u.json");

  std::vector<std::string> links;
  const auto id = net::DeepLinks::Instance().AddReceiver([&](const std::string& l) { links.push_back(l); });
  options.DeliverDeepLink();
  // Instance() is shared by the whole process and the callback writes to a local list, so the
  // receiver must not outlive the test.
  net::DeepLinks::Instance().RemoveReceiver(id);
  EXPECT_EQ(links, std::vector<std::string>{"orvane://invite/42"});
}

TEST(CommandLineOptions, ABadServerAddressIsRefused) {
  net::CommandLineOptions options;
  // Set directly, past the parser, so the exception comes from Apply.
  options.Server = "ftp://x";
  EXPECT_THROW(options.Apply(net::Settings{}), std::invalid_argument);
}

}  // namespace
