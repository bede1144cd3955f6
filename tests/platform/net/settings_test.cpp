// Server addresses and the place of the remembered user.
#include "platform/net/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using net::ServerAddress;

// Checks three parts of the client settings: reading and printing a server address, finding the
// remembered user's file, and refusing bad values. Parse fills a missing scheme with http and a
// missing port from the scheme, so "localhost" becomes http on port 80. The user file comes from
// an explicit setting or else from the environment, which the second test changes and then
// restores. Validate is tried with one bad field at a time.
TEST(ServerAddress, ReadsSchemeHostAndPortWithTheSchemesDefaults) {
  struct Case {
    const char* text;
    ServerAddress want;
  };
  const Case cases[] = {
      {"https://api.example.org", {"https", "api.example.org", 443}},
      {"http://127.0.0.1:8080/", {"http", "127.0.0.1", 8080}},
      {"127.0.0.1:9000", {"http", "127.0.0.1", 9000}},
      {"localhost", {"http", "localhost", 80}},
      {"https://[::1]:8443", {"https", "::1", 8443}},
  };
  for (const Case& c : cases) EXPECT_EQ(ServerAddress::Parse(c.text), c.want) << c.text;
  for (const char* bad : {"ftp://x", "http://", "http://h:0", "http://h:99999", "http://h/path", "http://h:x"}) {
    EXPECT_THROW(ServerAddress::Parse(bad), std::invalid_argument) << bad;
  }
  // Parse strips the brackets from an IPv6 host, so ToString must put them back to keep the
  // address apart from the port.
  EXPECT_EQ(ServerAddress::Parse("https://[::1]:8443").ToString(), "https://[::1]:8443");
}

TEST(Settings, TheUserIsRememberedUnderTheUsersDataFolder) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the text getenv pointed to; oldXdg is afterwards
  // only tested for null.
  const std::string keep = oldXdg ? oldXdg : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(net::Settings::DefaultUserFile(), "/tmp/xdg-test/orvane/user.json");
  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(net::Settings::DefaultUserFile(), std::filesystem::path(home) / ".local/share/orvane/user.json");
  }
  // The environment belongs to the whole process, so later tests must find it as it was.
  if (oldXdg) ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
  net::Settings s;
  s.UserFile = "/elsewhere/u.json";
  EXPECT_EQ(s.ResolvedUserFile(), "/elsewhere/u.json");
}

TEST(Settings, BadValuesAreRefusedByName) {
  net::Settings s;
  s.ProjectId = "Orvane!";
  EXPECT_THROW(s.Validate(), std::invalid_argument);
  // Back to the defaults, so that the next refusal can come only from the field set next.
  s = {};
  s.DatabaseDomain = "a/b";
  EXPECT_THROW(s.Validate(), std::invalid_argument);
  s = {};
  s.IoThreads = 0;
  EXPECT_THROW(s.Validate(), std::invalid_argument);
  // Untouched defaults pass, which shows that each refusal above came from its one changed field.
  EXPECT_NO_THROW(net::Settings{}.Validate());
}

}  // namespace
