// The base of the match screen's view models: a failed remote call is repeated at once, up to
// five times, and then the unstable-connection alert is asked for on the message bus.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Common {

class ViewModelBase {
 public:
  // Retries after the first try of one action.
  static constexpr int32_t MaxRetryCount = 5;

  ViewModelBase();
  ViewModelBase(const ViewModelBase&) = delete;
  ViewModelBase& operator=(const ViewModelBase&) = delete;
  // Calls still under way are ignored from here on.
  virtual ~ViewModelBase();

  // Retries made so far; each action started by the player sets it back to 0. Shared by all the
  // calls of one view model. Atomic: errors come back on the backend's completion thread.
  std::atomic<int32_t> RetryCount{0};

  // The error path of a remote call, after its error has been logged; action repeats the call.
  // Below MaxRetryCount retries it counts one and runs action at once (on the calling thread);
  // otherwise it sends ConnectionUnstableMessage, on the main thread. Thread-safe.
  void HandleError(const std::function<void()>& action);

  // The text of a stream error, for the log.
  static std::string ErrorText(std::exception_ptr error);

 protected:
  // Starts an action of the player: RetryCount back to 0, then subscribes to call(). Answers and
  // errors are taken on the main thread (the backend completes elsewhere); each error is logged
  // under what and handed to HandleError, whose retry subscribes to call() anew. onAnswer (may be
  // empty) gets the answer. Nothing is called once the view model is destroyed, so a view model
  // that uses this lives and dies on the main thread.
  template <class T>
  void StartAction(std::string what, std::function<rx::Observable<T>()> call,
                   std::function<void(const T&)> onAnswer = {}) {
    RetryCount = 0;
    RunWithRetries<T>(std::make_shared<const std::string>(std::move(what)), std::move(call), std::move(onAnswer));
  }

 private:
  template <class T>
  void RunWithRetries(std::shared_ptr<const std::string> what, std::function<rx::Observable<T>()> call,
                      std::function<void(const T&)> onAnswer) {
    std::weak_ptr<int> alive = _lifetime;
    call().Subscribe(
        [alive, onAnswer](const T& answer) {
          if (!onAnswer) return;
          rx::MainLoop::Current().Post([alive, onAnswer, answer] {
            if (!alive.expired()) onAnswer(answer);
          });
        },
        [this, alive, what, call, onAnswer](std::exception_ptr error) {
          rx::MainLoop::Current().Post([this, alive, what, call, onAnswer, error] {
            if (alive.expired()) return;
            LogFailure(*what, error);
            HandleError([this, what, call, onAnswer] { RunWithRetries<T>(what, call, onAnswer); });
          });
        });
  }
  static void LogFailure(const std::string& what, std::exception_ptr error);

  std::shared_ptr<int> _lifetime = std::make_shared<int>(0);  // held weakly by the calls under way
};

}  // namespace Orvane::Scripts::Match::Common
