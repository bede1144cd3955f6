// Tests of the main loop's dispatcher, frame hooks and timers on virtual time.
#include "platform/rx/main_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rx/subject.hpp"
#include "platform/rx/timers.hpp"

namespace {

using Log = std::vector<std::string>;

// Steps the current main loop by hand and checks what ran, in which order and at which loop time.
// Tests queue work through Post, timers or frame hooks, then call RunPending or Advance, and the
// callbacks write to locals of the test body. The loop comes from MainLoop::Current() and outlives
// a single test, so SetUp starts from a reset loop and TearDown takes out hooks, error handler,
// posted work and timers. Hooks should be added through AddHook, which records the id that
// TearDown needs.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.Reset(); }
  void TearDown() override {
    // The hooks capture locals of a finished test body, so one left behind would write to dead
    // variables at the next Advance. Some tests have already removed their hook, so an id may be
    // removed twice.
    for (std::size_t id : hooks) loop.RemoveFrameHook(id);  // Reset() keeps hooks
    // The handler captures a test's local error log by reference and must not outlast it.
    loop.SetErrorHandler(nullptr);
    loop.Reset();
  }
  std::size_t AddHook(std::function<void(double)> fn) {
    hooks.push_back(loop.AddFrameHook(std::move(fn)));
    return hooks.back();
  }
  // Rounding to whole tenths keeps small floating-point errors out of the logs: a time of 1.5
  // gives "15".
  std::string At() const { return std::to_string(static_cast<int>(std::lround(loop.Now() * 10))); }  // tenths
  rx::MainLoop& loop = rx::MainLoop::Current();
  std::vector<std::size_t> hooks;
};

TEST_F(MainLoopTest, RunsWorkPostedFromOtherThreadsOnTheMainThreadInPostingOrder) {
  std::vector<int> got;
  std::thread worker([&] {
    // i is captured by value because the closures run after the loop variable is gone. got needs
    // no lock, since it is written in RunPending on this thread, after the join.
    for (int i = 0; i < 500; ++i) loop.Post([&got, i] { got.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(got.empty());
  loop.RunPending();
  ASSERT_EQ(got.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(loop.IsMainThread());
}

TEST_F(MainLoopTest, RunPendingAlsoRunsWorkPostedMeanwhileAndSurvivesFailures) {
  Log log, errors;
  loop.SetErrorHandler([&](const std::string& what, std::exception_ptr) { errors.push_back(what); });
  loop.Post([&] {
    log.push_back("a");
    loop.Post([&] { log.push_back("c"); });
  });
  loop.Post([] { throw std::runtime_error("x"); });
  loop.Post([&] { log.push_back("b"); });
  loop.RunPending();
  // "c" is posted while "a" runs, so it queues behind the throwing work and "b", yet the same
  // RunPending call still reaches it.
  EXPECT_EQ(log, (Log{"a", "b", "c"}));
  EXPECT_EQ(errors, (Log{"posted work"}));
}

TEST_F(MainLoopTest, ObserveOnMainThreadDeliversAStreamFromAWorkerInOrderOnTheNextTurn) {
  rx::Subject<int> s;
  std::vector<int> got;
  bool done = false;
  bool onMain = true;
  auto sub = s.AsObservable().ObserveOnMainThread().Subscribe(
      [&](int v) {
        got.push_back(v);
        onMain = onMain && loop.IsMainThread();
      },
      nullptr, [&] { done = true; });
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) s.OnNext(i);
    s.OnCompleted();
  });
  worker.join();
  // The worker has sent its values and the completion by now, but they wait in the loop's queue,
  // so no handler has run on the worker thread.
  EXPECT_TRUE(got.empty());
  loop.Advance(0);
  ASSERT_EQ(got.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(done);
  EXPECT_TRUE(onMain);
}

TEST_F(MainLoopTest, ObserveOnMainThreadDropsPostedValuesOnceDisposed) {
  rx::Subject<int> s;
  int calls = 0;
  auto sub = s.AsObservable().ObserveOnMainThread().Subscribe([&](int) { ++calls; });
  s.OnNext(1);
  // The value 1 is already queued here, so disposal has to be checked again when the posted work
  // runs, not just when the value is sent.
  sub.Dispose();
  loop.RunPending();
  EXPECT_EQ(calls, 0);
}

TEST_F(MainLoopTest, StopsEachSubStepAtTheTimersDueOnTheWay) {
  Log log;
  AddHook([&](double dt) { log.push_back("hook+" + std::to_string(static_cast<int>(std::lround(dt * 10)))); });
  rx::Timer(1.5).Subscribe([&](long) { log.push_back("timer@" + At()); }, nullptr, [&] { log.push_back("done"); });
  rx::Timer(0.5).Subscribe([&](long) { log.push_back("early@" + At()); });
  loop.Advance(2.0);
  // Advance(2.0) is cut at 0.5 and 1.5, giving steps of 0.5, 1.0 and 0.5. In each step the hook
  // runs first with that step's length, then the timer due at its end, so the later timer fires
  // first in creation order but not in time.
  EXPECT_EQ(log, (Log{"hook+5", "early@5", "hook+10", "timer@15", "done", "hook+5"}));
  EXPECT_EQ(loop.Now(), 2.0);
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

TEST_F(MainLoopTest, FiresTimersDueTogetherInCreationOrderAndRunsPostedWorkAfterEach) {
  Log log;
  rx::Timer(1).Subscribe([&](long) {
    log.push_back("first");
    loop.Post([&] { log.push_back("posted"); });
  });
  rx::Timer(2).Subscribe([&](long) { log.push_back("later"); });
  rx::Timer(1).Subscribe([&](long) { log.push_back("second"); });
  loop.Advance(1);
  loop.Advance(1);
  // "posted" is queued by the first timer, yet comes after both timers due at 1 and ahead of the
  // one due at 2.
  EXPECT_EQ(log, (Log{"first", "second", "posted", "later"}));
}

TEST_F(MainLoopTest, AdvanceZeroRunsPostedWorkHooksAndTimersDueNow) {
  Log log;
  AddHook([&](double dt) { log.push_back("hook" + std::to_string(dt == 0.0)); });
  loop.Post([&] { log.push_back("posted"); });
  rx::Timer(0).Subscribe([&](long) { log.push_back("timer"); });
  loop.Advance(0);
  // A zero step still calls the hook, with dt equal to 0.0, which the comparison turns into the 1
  // of "hook1".
  EXPECT_EQ(log, (Log{"posted", "hook1", "timer"}));
}

TEST_F(MainLoopTest, IntervalTicksEveryPeriodAndStopsWhenDisposed) {
  std::vector<long> ticks;
  auto sub = rx::Interval(1).Subscribe([&](long n) { ticks.push_back(n); });
  loop.Advance(0.5);
  EXPECT_TRUE(ticks.empty());
  // Loop time goes from 0.5 to 3.5 in one call and passes 1, 2 and 3, so three ticks numbered from
  // 0 arrive.
  loop.Advance(3.0);
  EXPECT_EQ(ticks, (std::vector<long>{0, 1, 2}));
  sub.Dispose();
  EXPECT_EQ(loop.PendingTimers(), 0u);
  loop.Advance(5);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(MainLoopTest, TimerIntervalDrivesACountDownFirstAtOnceThenEverySecond) {
  // The count-down pattern: N at once, then N-1 ... 0 one second apart, completion at the tick for -1.
  Log log;
  rx::TimerInterval(0, 1)
      .Map([](long k) { return 3 - k; })
      .TakeWhile([](long v) { return v >= 0; })
      .Subscribe([&](long v) { log.push_back(std::to_string(v) + "@" + At()); }, nullptr,
                 [&] { log.push_back("done@" + At()); });
  loop.Advance(0);
  for (int i = 0; i < 5; ++i) loop.Advance(1);
  // k counts 0, 1, 2, 3 and maps to 3, 2, 1, 0. At time 4, k is 4 and maps to -1, which ends the
  // stream without being logged. The fifth Advance(1) finds no timer left.
  EXPECT_EQ(log, (Log{"3@0", "2@10", "1@20", "0@30", "done@40"}));
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

TEST_F(MainLoopTest, ReachesATimerWhenSmallStepsAddUpToItsDueTime) {
  int fired = 0;
  rx::Timer(1.0).Subscribe([&](long) { ++fired; });
  // Adding 0.1 ten times in double gives 0.9999999999999999, so an exact comparison with 1.0 would
  // leave the timer waiting.
  for (int i = 0; i < 10; ++i) loop.Advance(0.1);
  EXPECT_EQ(fired, 1);
}

TEST_F(MainLoopTest, FiresAZeroDelayTimerMadeInsideATimerLaterWithoutLooping) {
  int fired = 0;
  std::function<void()> again;
  rx::CompositeDisposable bag;
  // Each firing creates another timer that is due at once. If Advance(0) also fired timers made
  // during its own run, it would not return; instead each call fires one.
  again = [&] { rx::Timer(0).Subscribe([&](long) { ++fired; again(); }).AddTo(bag); };
  again();
  loop.Advance(0);
  EXPECT_EQ(fired, 1);
  loop.Advance(0);
  EXPECT_EQ(fired, 2);
}

TEST_F(MainLoopTest, RefusesAPeriodicTimerWithoutAPeriod) {
  bool failed = false;
  // The refusal arrives through the error handler during Subscribe itself, as the loop is not
  // advanced before the check.
  rx::Interval(0).Subscribe([](long) {}, [&](std::exception_ptr) { failed = true; });
  EXPECT_TRUE(failed);
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

TEST_F(MainLoopTest, RefusesATimeStepThatIsNotFinite) {
  EXPECT_THROW(loop.Advance(std::numeric_limits<double>::infinity()), std::invalid_argument);
  EXPECT_THROW(loop.Advance(std::nan("")), std::invalid_argument);
  EXPECT_EQ(loop.Now(), 0.0);
}

TEST_F(MainLoopTest, ReportsAFailingTimerOrHookAndGoesOn) {
  Log errors;
  loop.SetErrorHandler([&](const std::string& what, std::exception_ptr) { errors.push_back(what); });
  std::size_t hook = AddHook([](double) { throw std::runtime_error("hook"); });
  rx::Timer(1).Subscribe([](long) { throw std::runtime_error("timer"); });
  int later = 0;
  rx::Timer(1).Subscribe([&](long) { ++later; });
  loop.Advance(1);
  loop.RemoveFrameHook(hook);
  // Both timers are due at 1, so there is a single step: the hook fails first, then the first
  // timer. Neither failure keeps the second timer from firing.
  EXPECT_EQ(errors, (Log{"frame hook", "timer"}));
  EXPECT_EQ(later, 1);
}

TEST_F(MainLoopTest, LetsAHookRemoveItselfOrALaterHookWhileRunning) {
  Log log;
  std::size_t first = 0, second = 0;
  // The ids are captured by reference because they are known only once AddHook has returned.
  // second is filled in before the first Advance, so the running hook can remove a hook that is
  // still due in the same step.
  first = AddHook([&](double) {
    log.push_back("first");
    loop.RemoveFrameHook(first);
    loop.RemoveFrameHook(second);
  });
  second = AddHook([&](double) { log.push_back("second"); });
  loop.Advance(0.1);
  loop.Advance(0.1);
  EXPECT_EQ(log, (Log{"first"}));
}

TEST_F(MainLoopTest, ResetDropsPostedWorkAndTimersAndKeepsOldSubscriptionsSafe) {
  int calls = 0;
  auto sub = rx::Timer(1).Subscribe([&](long) { ++calls; });
  loop.Post([&] { ++calls; });
  loop.Advance(0.5);
  loop.Post([&] { ++calls; });
  loop.Reset();
  EXPECT_EQ(loop.Now(), 0.0);
  EXPECT_EQ(loop.PendingTimers(), 0u);
  loop.Advance(2);
  sub.Dispose();
  // The one call is the work posted before Advance(0.5). Reset drops the second post and the timer
  // due at 1, and disposing the old subscription afterwards has no effect on the count.
  EXPECT_EQ(calls, 1);
}

}  // namespace
