// Counts whole seconds down from a time limit on the main loop's clock and publishes the
// remaining seconds as an observable value (turn time limits, the lobby's join time-out).
#pragma once

#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Common {

class CountDownTimer {
 public:
  // timeLimit: whole seconds. The timer starts stopped, holding the full limit.
  explicit CountDownTimer(int timeLimit);
  CountDownTimer(const CountDownTimer&) = delete;
  CountDownTimer& operator=(const CountDownTimer&) = delete;
  // Stops a running count.
  ~CountDownTimer();

  // The remaining seconds; a new subscriber gets the current value first. It notifies only when
  // the value changes. A count from N publishes N at once, N-1 one second later, ..., 0 after N
  // seconds, and one second after 0 the timer resets itself to the limit and stops.
  rx::ReactiveProperty<int> RemainingCountDown{-1};

  // The limit given at creation.
  int TimeLimit() const { return _timeLimit; }
  // Starts, or resumes, counting down from the current remaining value.
  void StartCountingDown();
  // Stops counting; the remaining value stays where it is.
  void StopCountingDown();
  // Stops counting and sets the remaining value back to the limit.
  void Reset();
  // The count stream from countTime: countTime at once, then one less every second while the
  // value is 0 or more; it completes at the tick that would give -1 (at once when countTime < 0).
  static rx::Observable<int> CreateCountDownObservable(int countTime);

 private:
  int _timeLimit;
  rx::Subscription _timeObserver;  // the running count; empty when none was started
};

}  // namespace Orvane::Scripts::Common
