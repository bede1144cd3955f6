// Retries of the match view models' remote calls and the unstable-connection message.
#include "match/online/view_model_base.hpp"

#include <spdlog/spdlog.h>

#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Common {

ViewModelBase::ViewModelBase() = default;

ViewModelBase::~ViewModelBase() = default;

void ViewModelBase::HandleError(const std::function<void()>& action) {
  int32_t count = RetryCount.load();
  while (count < MaxRetryCount) {
    if (RetryCount.compare_exchange_weak(count, count + 1)) {
      if (action) action();
      return;
    }
  }
  auto publish = [] {
    Scripts::Common::MessageBroker::Default().Publish(ConnectionUnstableMessage{});
  };
  // Every publisher of the bus runs on the main thread.
  if (rx::MainLoop::Current().IsMainThread()) {
    publish();
  } else {
    rx::MainLoop::Current().Post(publish);
  }
}

std::string ViewModelBase::ErrorText(std::exception_ptr error) {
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
