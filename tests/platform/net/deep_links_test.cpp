// Deep links: kept until the first receiver, then handed to every receiver; non-links refused.
#include "platform/net/deep_links.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Uses instances of its own, so no link or receiver stays behind in the one the process shares.
// Delivery happens inside the call, AddReceiver for a kept link and Deliver for later ones, so the
// lists are checked without waiting.
TEST(DeepLinks, ALinkBeforeAnyReceiverReachesTheFirstOneAndLaterLinksReachAll) {
  net::DeepLinks links;  // a private instance; the process's is Instance()
  EXPECT_TRUE(links.Deliver("orvane://invite?code=1"));
  std::vector<std::string> first, second;
  const auto a = links.AddReceiver([&](const std::string& l) { first.push_back(l); });
  EXPECT_EQ(first, std::vector<std::string>{"orvane://invite?code=1"});
  const auto b = links.AddReceiver([&](const std::string& l) { second.push_back(l); });
  // The kept link was used up by the first receiver.
  EXPECT_TRUE(second.empty());
  links.Deliver("https://orvane.example/l/2");
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second, std::vector<std::string>{"https://orvane.example/l/2"});
  links.RemoveReceiver(a);
  links.RemoveReceiver(b);
}

TEST(DeepLinks, TextThatIsNoLinkIsRefused) {
  net::DeepLinks links;
  std::vector<std::string> got;
  links.AddReceiver([&](const std::string& l) { got.push_back(l); });
  // In turn: empty, without a scheme, a scheme that starts with a digit, a line break inside, and
  // 5002 characters, which is too long.
  const std::vector<std::string> bads = {"", "no scheme", "1x://a", "a://b\nc", "x:" + std::string(5000, 'y')};
  for (const std::string& bad : bads) {
    EXPECT_FALSE(links.Deliver(bad)) << bad;
  }
  EXPECT_TRUE(got.empty());
}

}  // namespace
