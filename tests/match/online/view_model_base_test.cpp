// Retries of the match view models' remote calls, refusals, and the messages they send.
#include "match/online/view_model_base.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backend/entities/simple_message_response.hpp"
#include "platform/net/errors.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace {

using Orvane::Scripts::Common::MessageBroker;
using Orvane::Scripts::Common::SimpleMessageResponse;
using Orvane::Scripts::Match::ActionRefusedMessage;
using Orvane::Scripts::Match::ConnectionUnstableMessage;
using Orvane::Scripts::Match::ReconnectingMessage;
using Orvane::Scripts::Match::Common::ActionRefusal;
using Orvane::Scripts::Match::Common::ViewModelBase;
using net::FunctionsErrorCode;

// The failure of a request that got no answer. It is the default failure of RetryingViewModel, and
// FailureCases lists it among those to retry.
std::exception_ptr Offline() { return std::make_exception_ptr(net::NetworkError("connection refused")); }

// A view model with one action whose call fails the first `failures` times with `failure`, then
// answers (or ends with `last` when set).
class RetryingViewModel : public ViewModelBase {
 public:
  // Counts the attempts sent, retries included, over every action run on this object. It is not
  // the number of Act() calls.
  int calls = 0;
  // Compared with the running total in calls, not with a count per action: after five calls,
  // setting it to 0 makes the sixth succeed at once.
  int failures = 0;
  int answers = 0;
  std::exception_ptr failure = Offline();
  // Looked at once the first failures calls are over. Null means the call answers; otherwise every
  // further call ends with this error.
  std::exception_ptr last;
  std::vector<ActionRefusal> refusals;
  // Taken from the main loop's clock, so the gaps between entries are virtual seconds that a test
  // can compare with RetryDelay.
  std::vector<double> callTimes;
  void Act() {
    StartAction<SimpleMessageResponse>(
        "test action",
        [this] {
          // Defer runs this body again for each subscription, so an attempt is counted when it is
          // really sent and not when the call is built.
          return rx::Defer<SimpleMessageResponse>([this] {
            ++calls;
            callTimes.push_back(rx::MainLoop::Current().Now());
            // calls has already been raised for this attempt, so with failures = 1 the first call
            // fails (1 <= 1) and the second goes on to the lines below.
            if (calls <= failures) return rx::Throw<SimpleMessageResponse>(failure);
            if (last) return rx::Throw<SimpleMessageResponse>(last);
            return rx::Return(SimpleMessageResponse{"ok"});
          });
        },
        [this](const SimpleMessageResponse&) { ++answers; },
        [this](const ActionRefusal& r) { refusals.push_back(r); });
  }
  // The older form, with no refusal handler, still compiles and works.
  void ActWithoutHandlers() {
    // The count is taken in the factory itself here, with no Defer around it. The call always ends
    // with last, so a test sets that first.
    StartAction<SimpleMessageResponse>("plain action", [this] {
      ++calls;
      return rx::Throw<SimpleMessageResponse>(last);
    });
  }
};

// The main loop and the default message broker are shared by the whole process, so the fixture
// resets the loop on both sides of a test and records what the view models publish. The counters
// add up over a test; tests that loop over cases clear the ones they check at the start of each
// round.
class ViewModelBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::MainLoop::Current().Reset();
    auto& bus = MessageBroker::Default();
    // The handlers write to this fixture through this, so their subscriptions are kept in bag, a
    // member of the same object.
    bus.Receive<ConnectionUnstableMessage>().Subscribe([this] { ++unstable; }).AddTo(bag);
    bus.Receive<ReconnectingMessage>().Subscribe([this](const ReconnectingMessage& m) { reconnecting.push_back(m); }).AddTo(bag);
    bus.Receive<ActionRefusedMessage>().Subscribe([this](const ActionRefusedMessage& m) { refused.push_back(m); }).AddTo(bag);
  }
  void TearDown() override { rx::MainLoop::Current().Reset(); }
  // Runs the main loop's clock on in small steps.
  static void Run(double seconds) {
    // Steps are short so that a retry which sets the next timer does so close to its true time;
    // one big jump would blur the gaps. A timer can fire up to one step late, and rounding in t
    // can add a step, so tests leave some room around the moment they check.
    for (double t = 0; t < seconds; t += 0.05) rx::MainLoop::Current().Advance(0.05);
  }
  int unstable = 0;
  std::vector<ReconnectingMessage> reconnecting;
  std::vector<ActionRefusedMessage> refused;
  rx::CompositeDisposable bag;
};

TEST_F(ViewModelBaseTest, RetriesAreSpacedHalfASecondOneTwoFourAndEightSeconds) {
  // The argument is the number of the retry, counted from 1, and each wait doubles the one before:
  // 0.5 * 2^(n - 1), so the fifth is 0.5 * 16 = 8.
  EXPECT_DOUBLE_EQ(ViewModelBase::RetryDelay(1), 0.5);
  EXPECT_DOUBLE_EQ(ViewModelBase::RetryDelay(2), 1);
  EXPECT_DOUBLE_EQ(ViewModelBase::RetryDelay(3), 2);
  EXPECT_DOUBLE_EQ(ViewModelBase::RetryDelay(4), 4);
  EXPECT_DOUBLE_EQ(ViewModelBase::RetryDelay(5), 8);
}

TEST_F(ViewModelBaseTest, AFailingActionIsSentSixTimesOverFifteenSecondsThenTheAlertIsAskedForOnce) {
  RetryingViewModel vm;
  // More than the calls an action may make, so it never succeeds.
  vm.failures = 100;
  vm.Act();
  // Handles the queued failure without moving the clock, which brings out the first notice while
  // the retry itself is still waiting.
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(vm.calls, 1);  // the first retry waits for its timer
  ASSERT_EQ(reconnecting.size(), 1u);
  EXPECT_TRUE(reconnecting[0].Active);
  EXPECT_EQ(reconnecting[0].Attempt, 1);
  // The waits add up to 0.5 + 1 + 2 + 4 + 8 = 15.5 seconds. With each of the five up to 0.05 late
  // the last call comes by about 15.75, still inside the 16.
  Run(16);
  EXPECT_EQ(vm.calls, 6);
  // The first call is not a retry, so six calls leave the count at five. The sixth failure raises
  // the alert and does not add to it.
  EXPECT_EQ(vm.RetryCount, 5);
  EXPECT_EQ(unstable, 1);
  EXPECT_EQ(vm.answers, 0);
  EXPECT_TRUE(vm.refusals.empty());
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(rx::MainLoop::Current().PendingTimers(), 0u);
  // Each retry comes its delay after the failure before it.
  ASSERT_EQ(vm.callTimes.size(), 6u);
  // The slack is one step of Run, the most a timer can be late, plus a little for rounding.
  for (int i = 1; i < 6; ++i) EXPECT_NEAR(vm.callTimes[i] - vm.callTimes[i - 1], ViewModelBase::RetryDelay(i), 0.051) << i;
  // Five waits, each up to 0.05 late, can add 0.25 to the 15.5.
  EXPECT_NEAR(vm.callTimes[5] - vm.callTimes[0], 15.5, 0.3);
  // "Reconnecting" at each retry, then off when the alert is raised.
  ASSERT_EQ(reconnecting.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(reconnecting[i].Active);
    EXPECT_EQ(reconnecting[i].Attempt, i + 1);
  }
  EXPECT_FALSE(reconnecting[5].Active);
}

TEST_F(ViewModelBaseTest, ASuccessWithinTheRetriesAnswersOnceRaisesNoAlertAndEndsTheReconnecting) {
  // Five failures is the most an action can have and still succeed, on its sixth and last call.
  for (int failures : {0, 1, 5}) {
    unstable = 0;
    reconnecting.clear();
    RetryingViewModel vm;
    vm.failures = failures;
    vm.Act();
    Run(16);
    EXPECT_EQ(vm.calls, failures + 1);
    EXPECT_EQ(vm.answers, 1);
    EXPECT_EQ(unstable, 0);
    // One notice for each retry and one to switch it off, so five failures give six messages. An
    // action that succeeds at once sends none, not even the one that switches off.
    ASSERT_EQ(reconnecting.size(), failures == 0 ? 0u : static_cast<size_t>(failures + 1)) << failures;
    if (failures > 0) {
      EXPECT_FALSE(reconnecting.back().Active);
    }
  }
}

TEST_F(ViewModelBaseTest, AScaledMainLoopScalesTheWaitsBetweenRetries) {
  // A main loop running four times faster than real time waits four times as long.
  RetryingViewModel vm;
  // The first wait becomes 0.5 * 4 = 2 seconds of loop time; the checks below stand just before it
  // and just after it, at about 1.9 and 2.1.
  vm.SetRetryDelayScale(4);
  vm.failures = 1;
  vm.Act();
  Run(1.9);
  EXPECT_EQ(vm.calls, 1);
  Run(0.2);
  EXPECT_EQ(vm.calls, 2);
  EXPECT_EQ(vm.answers, 1);
}

TEST_F(ViewModelBaseTest, EachNewActionStartsCountingFromZero) {
  RetryingViewModel vm;
  vm.failures = 4;
  vm.Act();
  Run(16);
  // The count is left as it was after the success, and it is the start of the next action that
  // clears it.
  EXPECT_EQ(vm.RetryCount, 4);
  // calls stands at 5 by now, so any further call is past the failing ones.
  vm.failures = 0;
  vm.Act();  // succeeds straight away, after a reset of the count
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(vm.RetryCount, 0);
  EXPECT_EQ(vm.answers, 2);
}

TEST_F(ViewModelBaseTest, HandleErrorRetriesBelowTheLimitAfterItsDelayAndAlertsAtIt) {
  // Includes the limit itself, so the last round is the one that alerts.
  for (int32_t before = 0; before <= ViewModelBase::MaxRetryCount; ++before) {
    unstable = 0;
    RetryingViewModel vm;
    vm.RetryCount = before;
    int ran = 0;
    // Called directly, with no action started, so RetryCount alone decides between a retry and the
    // alert.
    vm.HandleError([&] { ++ran; });
    const bool retried = before < ViewModelBase::MaxRetryCount;
    EXPECT_EQ(ran, 0) << before;  // never at once
    if (retried) {
      // Stops 0.01 short of the wait and then goes 0.01 past it. With before = 0 that is 0.49 and
      // then 0.51 seconds, which pins the delay to the count after it was raised.
      rx::MainLoop::Current().Advance(ViewModelBase::RetryDelay(before + 1) - 0.01);
      EXPECT_EQ(ran, 0) << before;
      rx::MainLoop::Current().Advance(0.02);
    }
    EXPECT_EQ(ran, retried ? 1 : 0) << before;
    EXPECT_EQ(vm.RetryCount, retried ? before + 1 : before) << before;
    // The loop is not run in the last round, so on the main thread the alert must go out within
    // the HandleError call itself.
    EXPECT_EQ(unstable, retried ? 0 : 1) << before;
  }
}

TEST_F(ViewModelBaseTest, TheAlertAskedForOffTheMainThreadIsSentOnTheMainThread) {
  RetryingViewModel vm;
  vm.RetryCount = ViewModelBase::MaxRetryCount;
  std::thread worker([&] { vm.HandleError([] {}); });
  // Joined before the counter is read, so a zero below means the worker did not send the message
  // itself but left it for the main loop.
  worker.join();
  EXPECT_EQ(unstable, 0);
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(unstable, 1);
}

TEST_F(ViewModelBaseTest, AnswersAndRetriesArrivingAfterTheViewModelIsGoneAreIgnored) {
  auto vm = std::make_unique<RetryingViewModel>();
  vm->failures = 100;
  vm->Act();  // the first failure waits in the main loop's queue
  vm.reset();
  Run(16);
  EXPECT_EQ(unstable, 0);

  vm = std::make_unique<RetryingViewModel>();
  vm->failures = 100;
  vm->Act();
  // The first retry ran at about 0.5 seconds and the second is due a second later, at about 1.5,
  // so two calls have been made.
  Run(1);  // the second retry is waiting for its timer
  const int calls = vm->calls;
  vm.reset();
  // Checked before the loop runs again: destroying the view model takes its timer away at once,
  // rather than leaving it to fire and be ignored.
  EXPECT_EQ(rx::MainLoop::Current().PendingTimers(), 0u);
  Run(16);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(unstable, 0);
}

// What the backend client library reports for each kind of failure, and whether it is retried.
struct FailureCase {
  const char* Name;
  std::exception_ptr Error;
  bool Retried;
};

std::vector<FailureCase> FailureCases() {
  auto fn = [](FunctionsErrorCode code) {
    return std::make_exception_ptr(net::FunctionsError(code, "refused", {{"reason", "someReason"}}));
  };
  // Errors of an unknown type count as passing, so a plain runtime_error is retried. Database
  // errors are split by their status, 503 against 403, and a cancelled call is handled as a
  // refusal.
  return {
      {"no answer", Offline(), true},
      {"UNAVAILABLE", fn(FunctionsErrorCode::Unavailable), true},
      {"DEADLINE_EXCEEDED", fn(FunctionsErrorCode::DeadlineExceeded), true},
      {"INTERNAL", fn(FunctionsErrorCode::Internal), true},
      {"RESOURCE_EXHAUSTED", fn(FunctionsErrorCode::ResourceExhausted), true},
      {"UNKNOWN", fn(FunctionsErrorCode::Unknown), true},
      {"ABORTED", fn(FunctionsErrorCode::Aborted), true},
      {"database 503", std::make_exception_ptr(net::DatabaseError(503, "down")), true},
      {"unforeseen", std::make_exception_ptr(std::runtime_error("offline")), true},
      {"FAILED_PRECONDITION", fn(FunctionsErrorCode::FailedPrecondition), false},
      {"INVALID_ARGUMENT", fn(FunctionsErrorCode::InvalidArgument), false},
      {"PERMISSION_DENIED", fn(FunctionsErrorCode::PermissionDenied), false},
      {"NOT_FOUND", fn(FunctionsErrorCode::NotFound), false},
      {"OUT_OF_RANGE", fn(FunctionsErrorCode::OutOfRange), false},
      {"ALREADY_EXISTS", fn(FunctionsErrorCode::AlreadyExists), false},
      {"UNAUTHENTICATED", fn(FunctionsErrorCode::Unauthenticated), false},
      {"UNIMPLEMENTED", fn(FunctionsErrorCode::Unimplemented), false},
      {"database 403", std::make_exception_ptr(net::DatabaseError(403, "no")), false},
      {"sign-in refused", std::make_exception_ptr(net::AuthError("INVALID_REFRESH_TOKEN", "no")), false},
      {"cancelled", std::make_exception_ptr(net::CancelledError()), false},
  };
}

TEST_F(ViewModelBaseTest, OnlyFailuresThatMayPassAreRetriedAndRefusalsReachTheCallerOnce) {
  for (const FailureCase& c : FailureCases()) {
    SCOPED_TRACE(c.Name);
    unstable = 0;
    refused.clear();
    // The classification is checked by itself first and then through a whole action, so that the
    // two cannot drift apart.
    EXPECT_EQ(ViewModelBase::IsRetryable(c.Error), c.Retried);
    RetryingViewModel vm;
    vm.failures = 0;
    // With failures at 0 every call ends with this error, so a retried one uses up all six calls
    // and a refused one stops after the first.
    vm.last = c.Error;
    vm.Act();
    Run(16);
    EXPECT_EQ(vm.calls, c.Retried ? 6 : 1);
    EXPECT_EQ(unstable, c.Retried ? 1 : 0);
    EXPECT_EQ(vm.refusals.size(), c.Retried ? 0u : 1u);
    // A refusal goes out twice, to the caller's handler and as a message on the broker, once each.
    EXPECT_EQ(refused.size(), c.Retried ? 0u : 1u);
    EXPECT_EQ(vm.RetryCount, c.Retried ? 5 : 0);
  }
}

TEST_F(ViewModelBaseTest, ARefusalCarriesTheStatusReasonAndMessage) {
  RetryingViewModel vm;
  vm.last = std::make_exception_ptr(
      net::FunctionsError(FunctionsErrorCode::FailedPrecondition, "It is not your turn.", {{"reason", "notYourTurn"}}));
  vm.Act();
  // No clock time is needed, since a refusal sets no retry timer.
  rx::MainLoop::Current().RunPending();
  ASSERT_EQ(vm.refusals.size(), 1u);
  EXPECT_EQ(vm.refusals[0].Status, "FAILED_PRECONDITION");
  EXPECT_EQ(vm.refusals[0].Reason, "notYourTurn");
  EXPECT_EQ(vm.refusals[0].Message, "It is not your turn.");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].Reason, "notYourTurn");
  EXPECT_EQ(refused[0].Message, "It is not your turn.");
  // The switch-off notice follows only an active one, and an action refused at its first call
  // never sent any.
  EXPECT_TRUE(reconnecting.empty());

  // Without a reason key in the details, the reason stays empty; the older call form works too.
  refused.clear();
  vm.last = std::make_exception_ptr(net::FunctionsError(FunctionsErrorCode::InvalidArgument, "bad"));
  vm.calls = 0;
  vm.ActWithoutHandlers();
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(vm.calls, 1);
  // The message is published even though this call form has no refusal handler.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].Reason, "");
}

TEST_F(ViewModelBaseTest, ARefusalAfterARetryEndsTheReconnectingNotice) {
  // The connection comes back, but the turn has passed meanwhile.
  RetryingViewModel vm;
  // Calls one and two fail with the network error, and the third, at about 1.5 seconds, gets the
  // refusal. That gives two active notices and one to switch them off.
  vm.failures = 2;
  vm.last = std::make_exception_ptr(
      net::FunctionsError(FunctionsErrorCode::FailedPrecondition, "It is not your turn.", {{"reason", "notYourTurn"}}));
  vm.Act();
  Run(5);
  EXPECT_EQ(vm.calls, 3);
  EXPECT_EQ(vm.refusals.size(), 1u);
  EXPECT_EQ(unstable, 0);
  ASSERT_EQ(reconnecting.size(), 3u);
  EXPECT_FALSE(reconnecting.back().Active);
}

}  // namespace
