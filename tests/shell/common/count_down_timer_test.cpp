// Tests of the count-down timer on the main loop's virtual clock.
#include "shell/common/count_down_timer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace Orvane::Scripts::Common {
namespace {

// The main loop is reset before and after each test, so the clock starts at 0 and no timer of an
// earlier test is still pending. Recorded times are therefore seconds since the start of the test.
class CountDownTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { rx::MainLoop::Current().Reset(); }
  void TearDown() override { rx::MainLoop::Current().Reset(); }
  // Records (time, value) for every value the timer publishes.
  void Watch(CountDownTimer& timer) {
    // Subscribing delivers the current value at once, so the first record carries the time of the
    // Watch call and not that of the start of the count.
    subscription = timer.RemainingCountDown.Subscribe(
        [this](const int& v) { seen.emplace_back(rx::MainLoop::Current().Now(), v); });
  }
  static void Advance(double seconds, int times = 1) {
    for (int i = 0; i < times; ++i) rx::MainLoop::Current().Advance(seconds);
  }
  std::vector<std::pair<double, int>> seen;
  rx::Subscription subscription;
};

TEST_F(CountDownTimerTest, ACountFrom30PublishesEachSecondDownTo0ThenTheLimitAgain) {
  CountDownTimer timer(30);
  EXPECT_EQ(timer.TimeLimit(), 30);
  Watch(timer);
  ASSERT_EQ(seen, (std::vector<std::pair<double, int>>{{0.0, 30}}));
  timer.StartCountingDown();
  Advance(0.5, 80);  // 40 s in half-second frames
  // The limit appears once at 0.0: starting the count does not publish 30 again, because the value
  // has not changed. After that second k brings 30 - k, so 29 comes at 1 and 0 at 30.
  std::vector<std::pair<double, int>> expected{{0.0, 30}};
  for (int k = 1; k <= 30; ++k) expected.emplace_back(k, 30 - k);
  expected.emplace_back(31.0, 30);  // one second after 0 the timer resets itself and stops
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(timer.RemainingCountDown.Value(), 30);
}

TEST_F(CountDownTimerTest, AStoppedCountResumesWhereItStopped) {
  CountDownTimer timer(30);
  Watch(timer);
  timer.StartCountingDown();
  Advance(1, 18);
  ASSERT_EQ(timer.RemainingCountDown.Value(), 12);
  timer.StopCountingDown();
  Advance(1, 5);
  EXPECT_EQ(timer.RemainingCountDown.Value(), 12);
  seen.clear();
  timer.StartCountingDown();
  Advance(1, 3);
  // The count stopped at 12 after 18 s and rested for 5, so it starts again at 23. The first new
  // value comes a full second later, 11 at 24.0, and the 12 is not published again.
  EXPECT_EQ(seen, (std::vector<std::pair<double, int>>{{24.0, 11}, {25.0, 10}, {26.0, 9}}));
}

TEST_F(CountDownTimerTest, ResetWhileCountingStopsAndRestoresTheLimit) {
  CountDownTimer timer(30);
  timer.StartCountingDown();
  Advance(1, 5);
  ASSERT_EQ(timer.RemainingCountDown.Value(), 25);
  timer.Reset();
  EXPECT_EQ(timer.RemainingCountDown.Value(), 30);
  Advance(1, 5);
  EXPECT_EQ(timer.RemainingCountDown.Value(), 30);
  // No timer is left on the loop, so the count was really cancelled and is not just being ignored.
  EXPECT_EQ(rx::MainLoop::Current().PendingTimers(), 0u);
}

TEST_F(CountDownTimerTest, TheCountStreamEndsOneSecondAfterZero) {
  struct Case {
    int from;
    std::vector<std::pair<double, int>> values;
    double completedAt;
  } cases[] = {
      {3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}, 4},
      {0, {{0, 0}}, 1},
      {-2, {}, 0},  // completes at once without a value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    rx::MainLoop::Current().Reset();
    std::vector<std::pair<double, int>> values;
    // The value -1 stands for a stream that has not completed, since a completion at time 0 is a
    // valid result for the negative start.
    double completedAt = -1;
    auto sub = CountDownTimer::CreateCountDownObservable(c.from).Subscribe(
        [&](const int& v) { values.emplace_back(rx::MainLoop::Current().Now(), v); }, nullptr,
        [&] { completedAt = rx::MainLoop::Current().Now(); });
    // These are 6 s in quarter-second frames, enough for the longest case: counting from 3 gives
    // its last value at 3 and completes at 4.
    Advance(0.25, 24);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(completedAt, c.completedAt);
  }
}

TEST_F(CountDownTimerTest, ZeroAndNegativeLimits) {
  CountDownTimer zero(0);
  zero.StartCountingDown();
  Advance(0.5, 4);
  EXPECT_EQ(zero.RemainingCountDown.Value(), 0);
  EXPECT_EQ(rx::MainLoop::Current().PendingTimers(), 0u);  // reset itself one second after 0

  CountDownTimer negative(-3);
  Watch(negative);
  negative.StartCountingDown();
  Advance(0.5, 4);
  // The clock was not reset after the first half, so Watch records at 2.0. A negative count
  // completes without a value, and the timer keeps showing its limit of -3.
  EXPECT_EQ(seen, (std::vector<std::pair<double, int>>{{2.0, -3}}));  // only the first value
  EXPECT_EQ(rx::MainLoop::Current().PendingTimers(), 0u);
}

TEST_F(CountDownTimerTest, DestroyingACountingTimerStopsItsCount) {
  auto timer = std::make_unique<CountDownTimer>(10);
  timer->StartCountingDown();
  Advance(1, 2);
  // The timer goes away after 2 s with 8 still to count. Time then runs on well past the end of
  // the count, when a callback still tied to the timer would reach a destroyed object.
  timer.reset();
  Advance(1, 20);
  EXPECT_EQ(rx::MainLoop::Current().PendingTimers(), 0u);
}

}  // namespace
}  // namespace Orvane::Scripts::Common
