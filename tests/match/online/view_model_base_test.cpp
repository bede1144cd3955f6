// Retries of the match view models' remote calls and the unstable-connection message.
#include "match/online/view_model_base.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "backend/entities/simple_message_response.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace {

using Orvane::Scripts::Common::MessageBroker;
using Orvane::Scripts::Common::SimpleMessageResponse;
using Orvane::Scripts::Match::ConnectionUnstableMessage;
using Orvane::Scripts::Match::Common::ViewModelBase;

// A view model with one action whose call fails the first `failures` times.
class RetryingViewModel : public ViewModelBase {
 public:
  int calls = 0;
  int failures = 0;
  int answers = 0;
  void Act() {
    StartAction<SimpleMessageResponse>("test action", [this] {
      return rx::Defer<SimpleMessageResponse>([this] {
        ++calls;
        if (calls <= failures) return rx::Throw<SimpleMessageResponse>(std::make_exception_ptr(std::runtime_error("offline")));
        return rx::Return(SimpleMessageResponse{"ok"});
      });
    }, [this](const SimpleMessageResponse&) { ++answers; });
  }
};

class ViewModelBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rx::MainLoop::Current().Reset();
    MessageBroker::Default().Receive<ConnectionUnstableMessage>().Subscribe([this] { ++unstable; }).AddTo(bag);
  }
  void TearDown() override { rx::MainLoop::Current().Reset(); }
  int unstable = 0;
  rx::CompositeDisposable bag;
};

TEST_F(ViewModelBaseTest, AFailingActionIsSentSixTimesThenTheAlertIsAskedForOnce) {
  RetryingViewModel vm;
  vm.failures = 100;
  vm.Act();
  rx::MainLoop::Current().RunPending();  // each retry follows its failure at once, with no timer
  EXPECT_EQ(vm.calls, 6);
  EXPECT_EQ(vm.RetryCount, 5);
  EXPECT_EQ(unstable, 1);
  EXPECT_EQ(vm.answers, 0);
  EXPECT_EQ(rx::MainLoop::Current().PendingTimers(), 0u);
}

TEST_F(ViewModelBaseTest, ASuccessWithinTheRetriesAnswersOnceAndRaisesNoAlert) {
  for (int failures : {0, 1, 5}) {
    unstable = 0;
    RetryingViewModel vm;
    vm.failures = failures;
    vm.Act();
    rx::MainLoop::Current().RunPending();
    EXPECT_EQ(vm.calls, failures + 1);
    EXPECT_EQ(vm.answers, 1);
    EXPECT_EQ(unstable, 0);
  }
}

TEST_F(ViewModelBaseTest, EachNewActionStartsCountingFromZero) {
  RetryingViewModel vm;
  vm.failures = 4;
  vm.Act();
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(vm.RetryCount, 4);
  vm.failures = 0;
  vm.Act();  // succeeds straight away, after a reset of the count
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(vm.RetryCount, 0);
  EXPECT_EQ(vm.answers, 2);
}

TEST_F(ViewModelBaseTest, HandleErrorRetriesBelowTheLimitAndAlertsAtIt) {
  for (int32_t before = 0; before <= ViewModelBase::MaxRetryCount; ++before) {
    unstable = 0;
    RetryingViewModel vm;
    vm.RetryCount = before;
    int ran = 0;
    vm.HandleError([&] { ++ran; });
    const bool retried = before < ViewModelBase::MaxRetryCount;
    EXPECT_EQ(ran, retried ? 1 : 0) << before;
    EXPECT_EQ(vm.RetryCount, retried ? before + 1 : before) << before;
    EXPECT_EQ(unstable, retried ? 0 : 1) << before;
  }
}

TEST_F(ViewModelBaseTest, TheAlertAskedForOffTheMainThreadIsSentOnTheMainThread) {
  RetryingViewModel vm;
  vm.RetryCount = ViewModelBase::MaxRetryCount;
  std::thread worker([&] { vm.HandleError([] {}); });
  worker.join();
  EXPECT_EQ(unstable, 0);
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(unstable, 1);
}

TEST_F(ViewModelBaseTest, AnswersArrivingAfterTheViewModelIsGoneAreIgnored) {
  auto vm = std::make_unique<RetryingViewModel>();
  vm->failures = 100;
  vm->Act();  // the first failure waits in the main loop's queue
  vm.reset();
  rx::MainLoop::Current().RunPending();
  EXPECT_EQ(unstable, 0);
}

}  // namespace
