// Retries of the match view models' remote calls, refusals, and the messages they send.
#include "match/online/view_model_base.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <vector>

#include "backend/common/call_refusal.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Common {

namespace {

// Every publisher of the bus runs on the main thread.
template <class M>
void PublishOnMainThread(M message) {
  // The message is captured by value because a posted publish can run after this function has
  // returned.
  auto publish = [message] { Scripts::Common::MessageBroker::Default().Publish(message); };
  if (rx::MainLoop::Current().IsMainThread()) {
    publish();
  } else {
    rx::MainLoop::Current().Post(publish);
  }
}

}  // namespace

ViewModelBase::ViewModelBase() = default;

ViewModelBase::~ViewModelBase() {
  std::vector<uint64_t> timers;
  {
    // The ids are copied out under the lock and cancelled after its release, so CancelTimer runs
    // without the mutex that a retry's tick also takes.
    std::lock_guard lock(_timersMutex);
    timers.assign(_retryTimers.begin(), _retryTimers.end());
    _retryTimers.clear();
  }
  for (uint64_t id : timers) rx::MainLoop::Current().CancelTimer(id);
}

double ViewModelBase::RetryDelay(int32_t attempt) {
  if (attempt < 1) attempt = 1;
  // The wait doubles with each attempt: attempt 4 gives 0.5 * 2^3 = 4 s. Zero or a negative
  // attempt counts as 1 and gives 0.5 s.
  return FirstRetryDelay * std::ldexp(1.0, attempt - 1);
}

void ViewModelBase::HandleError(const std::function<void()>& action) {
  int32_t count = RetryCount.load();
  while (count < MaxRetryCount) {
    // A failed exchange reloads count and the loop tests the limit again, so threads failing
    // together cannot pass it. With the count at 4, one caller takes retry 5 and the other reads 5
    // and falls through to the alert.
    if (RetryCount.compare_exchange_weak(count, count + 1)) {
      ScheduleRetry(count + 1, action);
      return;
    }
  }
  PublishOnMainThread(ReconnectingMessage{false, count});
  PublishOnMainThread(ConnectionUnstableMessage{});
}

void ViewModelBase::ScheduleRetry(int32_t attempt, const std::function<void()>& action) {
  PublishOnMainThread(ReconnectingMessage{true, attempt});
  std::weak_ptr<int> alive = _lifetime;
  // The callback is built before ScheduleTimer returns its id, so the id is shared through a
  // pointer and filled in afterwards.
  auto id = std::make_shared<std::atomic<uint64_t>>(0);
  std::lock_guard lock(_timersMutex);
  // The tick runs on the main thread, never inside this call; the lock keeps it from looking at
  // the set before its id is in.
  const double delay = RetryDelay(attempt) * _retryDelayScale.load();
  *id = rx::MainLoop::Current().ScheduleTimer(delay, 0, [this, alive, id, action](long) {
    // This comes before the lock because the mutex is itself a member of the view model.
    if (alive.expired()) return;
    {
      std::lock_guard tickLock(_timersMutex);
      _retryTimers.erase(id->load());
    }
    // The action runs after the lock is released: if it called HandleError directly, ScheduleRetry
    // would lock the same non-recursive mutex again.
    if (action) action();
  });
  _retryTimers.insert(id->load());
}

void ViewModelBase::EndReconnecting(int32_t attempt) { PublishOnMainThread(ReconnectingMessage{false, attempt}); }

bool ViewModelBase::IsRetryable(std::exception_ptr error) { return Scripts::Common::IsRetryableFailure(error); }

ActionRefusal ViewModelBase::RefusalOf(std::exception_ptr error) {
  std::optional<Scripts::Common::CallRefusal> refusal = Scripts::Common::RefusalOf(error);
  // A failure that carries no refusal still gets a status, with an empty reason and the
  // exception's text as its message.
  if (!refusal) return ActionRefusal{"UNAVAILABLE", "", ErrorText(error)};
  return ActionRefusal{std::move(refusal->Status), std::move(refusal->Reason), std::move(refusal->Message)};
}

void ViewModelBase::Refused(const std::string& what, const ActionRefusal& refusal,
                            const std::function<void(const ActionRefusal&)>& onRefusal) {
  spdlog::warn("{} refused: {} {}{}", what, refusal.Status, refusal.Message,
               refusal.Reason.empty() ? std::string() : " (" + refusal.Reason + ")");
  // The caller hears of the refusal before the bus does. This method is static, so the publish
  // needs no member even if onRefusal destroys the view model.
  if (onRefusal) onRefusal(refusal);
  Scripts::Common::MessageBroker::Default().Publish(ActionRefusedMessage{refusal.Reason, refusal.Message});
}

std::string ViewModelBase::ErrorText(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined, so it is caught here first.
  if (!error) return "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void ViewModelBase::LogFailure(const std::string& what, std::exception_ptr error) {
  spdlog::error("{} failed: {}", what, ErrorText(error));
}

}  // namespace Orvane::Scripts::Match::Common
