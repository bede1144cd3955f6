// The message bus: delivery per type, in subscription order, with no replay.
#include "shell/messaging/message_broker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/messaging/messages.hpp"

namespace {

using Orvane::Scripts::Common::MessageBroker;
using Orvane::Scripts::Match::GoBackToHomeMessage;
using Orvane::Scripts::Match::Players::OpponentBehaviourStatusMessage;

// Exercises the broker returned by MessageBroker::Default() through Publish and Receive. Each test
// subscribes lambdas that record into a local variable, publishes messages and compares the
// record. The subscriptions belong to a CompositeDisposable declared after the captured locals, so
// they end before those locals go out of scope. That order matters because the tests share one
// broker, and a leftover receiver would write into dead variables.
TEST(MessageBroker, DeliversOnlyWhatIsPublishedAfterSubscribing) {
  auto& bus = MessageBroker::Default();
  bus.Publish(OpponentBehaviourStatusMessage{"before"});
  std::vector<std::string> seen;
  rx::CompositeDisposable bag;
  bus.Receive<OpponentBehaviourStatusMessage>()
      .Subscribe([&](const OpponentBehaviourStatusMessage& m) { seen.push_back(m.BehaviourMessage); })
      .AddTo(bag);
  bus.Publish(OpponentBehaviourStatusMessage{"after"});
  EXPECT_EQ(seen, std::vector<std::string>{"after"});
}

TEST(MessageBroker, EveryReceiverOfATypeGetsEachMessageInSubscriptionOrder) {
  auto& bus = MessageBroker::Default();
  std::vector<std::string> order;
  rx::CompositeDisposable bag;
  bus.Receive<GoBackToHomeMessage>()
      .Subscribe([&](const GoBackToHomeMessage& m) { order.push_back(m.IsTutorial ? "a:tutorial" : "a"); })
      .AddTo(bag);
  bus.Receive<GoBackToHomeMessage>()
      .Subscribe([&](const GoBackToHomeMessage& m) { order.push_back(m.IsTutorial ? "b:tutorial" : "b"); })
      .AddTo(bag);
  // No receiver here listens for this type, so the message must leave no entry in order.
  bus.Publish(OpponentBehaviourStatusMessage{"other type"});
  bus.Publish(GoBackToHomeMessage{true});
  bus.Publish(GoBackToHomeMessage{false});
  // Both receivers run for one message before the next is delivered: true gives a:tutorial and
  // b:tutorial, then false gives a and b.
  EXPECT_EQ(order, (std::vector<std::string>{"a:tutorial", "b:tutorial", "a", "b"}));
}

TEST(MessageBroker, DisposedReceiverGetsNothingMore) {
  auto& bus = MessageBroker::Default();
  int count = 0;
  {
    rx::CompositeDisposable bag;
    bus.Receive<GoBackToHomeMessage>().Subscribe([&](const GoBackToHomeMessage&) { ++count; }).AddTo(bag);
    // Raises count to 1 while bag is alive; the end of the block destroys bag and with it the
    // subscription, so the second publish must not raise count to 2.
    bus.Publish(GoBackToHomeMessage{});
  }
  bus.Publish(GoBackToHomeMessage{});
  EXPECT_EQ(count, 1);
}

TEST(MessageBroker, PublishingInsideAReceiverIsDeliveredAtOnce) {
  auto& bus = MessageBroker::Default();
  std::vector<std::string> order;
  rx::CompositeDisposable bag;
  bus.Receive<GoBackToHomeMessage>()
      .Subscribe([&](const GoBackToHomeMessage&) {
        order.push_back("home");
        // Publish returns only after the other receiver has run, so "nested" lands between the two
        // home entries; a queued delivery would put it last.
        bus.Publish(OpponentBehaviourStatusMessage{"nested"});
        order.push_back("home done");
      })
      .AddTo(bag);
  bus.Receive<OpponentBehaviourStatusMessage>()
      .Subscribe([&](const OpponentBehaviourStatusMessage& m) { order.push_back(m.BehaviourMessage); })
      .AddTo(bag);
  bus.Publish(GoBackToHomeMessage{});
  EXPECT_EQ(order, (std::vector<std::string>{"home", "nested", "home done"}));
}

}  // namespace
