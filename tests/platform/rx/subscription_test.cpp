// Tests of subscription handles and the subscription bag.
#include "platform/rx/subscription.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(Subscription, RunsItsDisposeActionOnceFromAnyCopy) {
  int runs = 0;
  rx::Subscription s = rx::Subscription::Make([&] { ++runs; });
  // Copies share one state: disposing either marks both as disposed, and the action runs for the
  // first call only.
  rx::Subscription copy = s;
  EXPECT_FALSE(s.IsDisposed());
  copy.Dispose();
  s.Dispose();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(s.IsDisposed());
  EXPECT_TRUE(rx::Subscription().IsDisposed());
  rx::Subscription().Dispose();  // an empty handle is safe to dispose
}

TEST(Subscription, RunsItsDisposeActionOnceWhenDisposedFromManyThreads) {
  // Atomic, so that several runs of the action on different threads would be counted without a
  // data race.
  std::atomic<int> runs = 0;
  rx::Subscription s = rx::Subscription::Make([&] { ++runs; });
  std::vector<std::thread> threads;
  // Each thread disposes its own copy. The captured copy is const, so Dispose must be callable on
  // a const handle.
  for (int i = 0; i < 8; ++i) threads.emplace_back([s] { s.Dispose(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(runs.load(), 1);
}

TEST(CompositeDisposable, DisposesEverythingItHoldsAndWhatIsAddedLater) {
  int runs = 0;
  rx::CompositeDisposable bag;
  rx::Subscription::Make([&] { ++runs; }).AddTo(bag);
  bag.Add(rx::Subscription::Make([&] { ++runs; }));
  EXPECT_EQ(bag.Count(), 2u);
  bag.Dispose();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(bag.IsDisposed());
  // A disposed bag keeps nothing: it disposes the newcomer at once, so the count of runs rises to
  // 3 and Count stays 0.
  bag.Add(rx::Subscription::Make([&] { ++runs; }));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(bag.Count(), 0u);
  bag.Dispose();
  EXPECT_EQ(runs, 3);
}

TEST(CompositeDisposable, DisposesInItsDestructor) {
  int runs = 0;
  {
    rx::CompositeDisposable bag;
    rx::Subscription::Make([&] { ++runs; }).AddTo(bag);
  }
  EXPECT_EQ(runs, 1);
}

TEST(CompositeDisposable, ClearDisposesTheHeldOnesAndStaysUsable) {
  int runs = 0;
  rx::CompositeDisposable bag;
  rx::Subscription::Make([&] { ++runs; }).AddTo(bag);
  // Unlike Dispose, Clear leaves the bag open, so a subscription added afterwards is held and
  // stays alive.
  bag.Clear();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(bag.IsDisposed());
  rx::Subscription kept = rx::Subscription::Make([&] { ++runs; });
  kept.AddTo(bag);
  EXPECT_FALSE(kept.IsDisposed());
  EXPECT_EQ(bag.Count(), 1u);
}

TEST(CompositeDisposable, DropsEndedSubscriptionsSoALongLivedBagDoesNotGrow) {
  rx::CompositeDisposable bag;
  for (int i = 0; i < 1000; ++i) {
    rx::Subscription s = rx::Subscription::Make([] {});
    s.AddTo(bag);
    s.Dispose();
  }
  // The bound is loose so that ended entries may be dropped in batches, not at each Dispose.
  EXPECT_LT(bag.Count(), 40u);
}

TEST(CompositeDisposable, DisposesTheRestWhenOneDisposeActionThrows) {
  int runs = 0;
  rx::CompositeDisposable bag;
  rx::Subscription::Make([] { throw std::runtime_error("dispose"); }).AddTo(bag);
  rx::Subscription::Make([&] { ++runs; }).AddTo(bag);
  // The exception reaches the caller, but only after the remaining action has run.
  EXPECT_THROW(bag.Dispose(), std::runtime_error);
  EXPECT_EQ(runs, 1);
}

TEST(CompositeDisposable, ToleratesASubscriptionThatDisposesTheBagItself) {
  rx::CompositeDisposable bag;
  int runs = 0;
  // The action disposes the bag while the bag is already disposing. Each action must still run
  // exactly once, whichever call gets to it.
  rx::Subscription::Make([&] { bag.Dispose(); ++runs; }).AddTo(bag);
  rx::Subscription::Make([&] { ++runs; }).AddTo(bag);
  bag.Dispose();
  EXPECT_EQ(runs, 2);
}

}  // namespace
