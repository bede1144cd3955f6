// Database paths, addresses and the folding of deeper listener events into the whole value.
#include "platform/net/detail/paths.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using nlohmann::json;
using namespace net::detail;

// Exercises the helpers that bring database paths and server addresses into one form, and the one
// that keeps a listener's value current. The refusal loops stream the offending text into the
// failure message, so a broken entry can be told from its neighbours. NormalisePath and EncodePath
// work on key paths, ParseUrl on whole addresses, and both parsers report bad input as
// std::invalid_argument. Fold takes the cached value, a path below the listened node and the new
// data, and edits the value in place.
TEST(DatabasePath, IsNormalisedAndBadKeysAreRefused) {
  EXPECT_EQ(NormalisePath("/a//b/c/"), "a/b/c");
  EXPECT_EQ(NormalisePath("/"), "");
  EXPECT_EQ(NormalisePath(""), "");
  for (const char* bad : {"a.b", "a/$x", "x#", "[0]", "a/../b", "tab\there"}) {
    EXPECT_THROW(NormalisePath(bad), std::invalid_argument) << bad;
  }
  // Every character here is legal, so this single key of 769 characters is refused for its length
  // alone.
  EXPECT_THROW(NormalisePath(std::string(769, 'k')), std::invalid_argument);
  // The percent sign is escaped as well, otherwise the literal "%d" would look like an escape to
  // the receiver. Slashes stay separators.
  EXPECT_EQ(EncodePath("a b/c%d"), "/a%20b/c%25d");
}

TEST(DatabaseUrl, ReadsHostPortPathAndNamespace) {
  const Url a = ParseUrl("https://orvane-matches.example.org/");
  EXPECT_EQ(a.Scheme, "https");
  EXPECT_EQ(a.Host, "orvane-matches.example.org");
  // The port comes from the scheme here; ExplicitPort keeps that apart from a port that was
  // written out.
  EXPECT_EQ(a.Port, 443);
  EXPECT_FALSE(a.ExplicitPort);
  EXPECT_EQ(a.Path, "/");
  const Url b = ParseUrl("http://127.0.0.1:9000/?ns=orvane-ranking");
  EXPECT_EQ(b.Port, 9000);
  EXPECT_TRUE(b.ExplicitPort);
  EXPECT_EQ(b.Namespace, "orvane-ranking");
  for (const char* bad : {"orvane.example", "ftp://x/", "https:///", "https://a:0/", "https://a b/"}) {
    EXPECT_THROW(ParseUrl(bad), std::invalid_argument) << bad;
  }
}

TEST(ListenerFold, PutsAndPatchesBelowTheNodeGiveTheWholeValue) {
  struct Case {
    const char* name;
    json before;
    const char* path;
    json data;
    bool merge;
    json after;
  };
  // In "null removes and prunes", removing b leaves a as an empty object, which is dropped too, so
  // only c remains.
  const std::vector<Case> cases = {
      {"root put", json{{"a", 1}}, "/", json{{"b", 2}}, false, json{{"b", 2}}},
      {"deep put", json{{"a", {{"x", 1}}}}, "/a/y", 2, false, json{{"a", {{"x", 1}, {"y", 2}}}}},
      {"put into an empty node", nullptr, "/a/b", 3, false, json{{"a", {{"b", 3}}}}},
      {"null removes and prunes", json{{"a", {{"b", 1}}}, {"c", 2}}, "/a/b", nullptr, false, json{{"c", 2}}},
      {"last null empties the node", json{{"a", 1}}, "/a", nullptr, false, nullptr},
      {"patch merges", json{{"a", 1}, {"b", 2}}, "/", json{{"b", nullptr}, {"c", 3}}, true, json{{"a", 1}, {"c", 3}}},
      {"list entry", json::array({json{{"v", 1}}, json{{"v", 2}}}), "/1/v", 5, false,
       json::array({json{{"v", 1}}, json{{"v", 5}}})},
  };
  for (const Case& c : cases) {
    // Fold changes its first argument, so each row works on a copy of its const starting value.
    json whole = c.before;
    Fold(whole, c.path, c.data, c.merge);
    EXPECT_EQ(whole, c.after) << c.name;
  }
}

}  // namespace
