// The base of the match screen's view models and their remote calls.
//
// A call that fails in a way that may pass (no answer, a dropped connection, a server that is
// restarting) is repeated up to five times, spaced 0.5, 1, 2, 4 and 8 s apart on the main loop's
// timers (about 15 s in all); while the retries run, ReconnectingMessage tells the screen. When
// the last retry fails too, ConnectionUnstableMessage asks for the connection alert.
// A definitive refusal (a rule of the game, bad parameters, no access) is not retried: it is
// logged with its status and message, handed to the caller as an ActionRefusal, and announced
// with ActionRefusedMessage so the screen can show a short notice.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Common {

// A remote call refused by the backend for good.
struct ActionRefusal {
  std::string Status;   // the canonical status name ("FAILED_PRECONDITION", "INVALID_ARGUMENT"...)
  std::string Reason;   // the server's stable reason key ("notYourTurn"); empty when it named none
  std::string Message;  // the server's sentence
};

class ViewModelBase {
 public:
  // Retries after the first try of one action.
  static constexpr int32_t MaxRetryCount = 5;
  // The pause before the first retry; each later retry waits twice as long as the one before.
  static constexpr double FirstRetryDelay = 0.5;

  ViewModelBase();
  ViewModelBase(const ViewModelBase&) = delete;
  ViewModelBase& operator=(const ViewModelBase&) = delete;
  // Calls still under way and retries still waiting are dropped from here on.
  virtual ~ViewModelBase();

  // Retries made so far; each action started by the player sets it back to 0. Shared by all the
  // calls of one view model. Atomic: HandleError may be called from any thread.
  std::atomic<int32_t> RetryCount{0};

  // Seconds to wait before retry number attempt (1 to MaxRetryCount): 0.5, 1, 2, 4, 8.
  static double RetryDelay(int32_t attempt);
  // Multiplies the waits of this view model's retries (main-loop seconds). A program whose main
  // loop runs faster than real time (orvane-bot's --time-scale) sets its scale, so the retries
  // still span about 15 real seconds. Default 1.
  void SetRetryDelayScale(double scale) { _retryDelayScale = scale > 0 ? scale : 1; }

  // The retry path of a call whose retryable failure has been logged; action repeats the call.
  // Below MaxRetryCount retries it counts one, publishes ReconnectingMessage{true, attempt} and
  // runs action on the main thread after RetryDelay(attempt) (virtual time in tests); otherwise it
  // publishes ReconnectingMessage{false, ...} and ConnectionUnstableMessage. Messages are
  // published on the main thread. Thread-safe.
  void HandleError(const std::function<void()>& action);

  // True when a failure may pass on a retry: no answer or a dropped connection
  // (net::NetworkError); the function statuses UNAVAILABLE, DEADLINE_EXCEEDED, INTERNAL,
  // RESOURCE_EXHAUSTED, ABORTED and UNKNOWN; a database 5xx or 429; a failure of an unforeseen
  // kind. False for definitive refusals (every other status, a refused sign-in, a cancelled call).
  static bool IsRetryable(std::exception_ptr error);
  // The refusal a failure stands for (meaningful when IsRetryable is false).
  static ActionRefusal RefusalOf(std::exception_ptr error);

  // The text of a stream error, for the log.
  static std::string ErrorText(std::exception_ptr error);

 protected:
  // Starts an action of the player: RetryCount back to 0, then subscribes to call(). Answers and
  // errors are taken on the main thread (the backend completes elsewhere). A retryable error is
  // logged under what and handed to HandleError, whose retry subscribes to call() anew. A refusal
  // is logged with its status and message, is not retried and does not count toward the alert:
  // onRefusal (may be empty) gets it, and ActionRefusedMessage is published. onAnswer (may be
  // empty) gets the answer. Nothing is called once the view model is destroyed, so a view model
  // that uses this lives and dies on the main thread.
  template <class T>
  void StartAction(std::string what, std::function<rx::Observable<T>()> call,
                   std::function<void(const T&)> onAnswer = {},
                   std::function<void(const ActionRefusal&)> onRefusal = {}) {
    RetryCount = 0;
    auto action = std::make_shared<Action<T>>();
    action->What = std::move(what);
    action->Call = std::move(call);
    action->OnAnswer = std::move(onAnswer);
    action->OnRefusal = std::move(onRefusal);
    RunWithRetries<T>(std::move(action));
  }

 private:
  // One action of the player with its calls so far; touched on the main thread only.
  template <class T>
  struct Action {
    std::string What;
    std::function<rx::Observable<T>()> Call;
    std::function<void(const T&)> OnAnswer;
    std::function<void(const ActionRefusal&)> OnRefusal;
    int32_t Retries = 0;
  };

  template <class T>
  void RunWithRetries(std::shared_ptr<Action<T>> action) {
    std::weak_ptr<int> alive = _lifetime;
    action->Call().Subscribe(
        [this, alive, action](const T& answer) {
          rx::MainLoop::Current().Post([this, alive, action, answer] {
            if (alive.expired()) return;
            if (action->Retries > 0) EndReconnecting(action->Retries);
            if (action->OnAnswer) action->OnAnswer(answer);
          });
        },
        [this, alive, action](std::exception_ptr error) {
          rx::MainLoop::Current().Post([this, alive, action, error] {
            if (alive.expired()) return;
            if (!IsRetryable(error)) {
              if (action->Retries > 0) EndReconnecting(action->Retries);
              Refused(action->What, RefusalOf(error), action->OnRefusal);
              return;
            }
            LogFailure(action->What, error);
            ++action->Retries;
            HandleError([this, action] { RunWithRetries<T>(action); });
          });
        });
  }
  static void LogFailure(const std::string& what, std::exception_ptr error);
  // Main thread: logs the refusal, hands it to onRefusal and publishes ActionRefusedMessage.
  static void Refused(const std::string& what, const ActionRefusal& refusal,
                      const std::function<void(const ActionRefusal&)>& onRefusal);
  // Main thread: a retry went through (or was answered): the reconnecting notice goes.
  static void EndReconnecting(int32_t attempt);
  void ScheduleRetry(int32_t attempt, const std::function<void()>& action);

  std::shared_ptr<int> _lifetime = std::make_shared<int>(0);  // held weakly by the calls under way
  std::atomic<double> _retryDelayScale{1};
  std::mutex _timersMutex;
  std::set<uint64_t> _retryTimers;  // waiting retries, cancelled with the view model
};

}  // namespace Orvane::Scripts::Match::Common
