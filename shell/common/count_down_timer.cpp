// The count-down timer: a 0 s / 1 s periodic timer turned into remaining seconds.
#include "shell/common/count_down_timer.hpp"

namespace Orvane::Scripts::Common {

// Turns a periodic one-second tick into a published remaining value that begins at the limit.
// Starting subscribes to a fresh count from the current value, stopping drops that subscription
// and keeps the value, and resetting stops and then restores the limit.
CountDownTimer::CountDownTimer(int timeLimit) : _timeLimit(timeLimit) {
  RemainingCountDown.SetValue(_timeLimit);
}

CountDownTimer::~CountDownTimer() { StopCountingDown(); }

rx::Observable<int> CountDownTimer::CreateCountDownObservable(int countTime) {
  // With countTime 3, ticks 0 to 3 give 3, 2, 1, 0; tick 4 gives -1, which ends the stream.
  return rx::TimerInterval(0, 1)
      .Map([countTime](long tick) { return static_cast<int>(countTime - tick); })
      .TakeWhile([](int remaining) { return remaining >= 0; });
}

void CountDownTimer::StartCountingDown() {
  // Drops an earlier count first, so two counts never write the value side by side.
  StopCountingDown();
  _timeObserver = CreateCountDownObservable(RemainingCountDown.Value())
                      .Subscribe([this](int remaining) { RemainingCountDown.SetValue(remaining); }, nullptr,
                                 [this] { Reset(); });
}

void CountDownTimer::StopCountingDown() {
  _timeObserver.Dispose();
  _timeObserver = rx::Subscription();
}

void CountDownTimer::Reset() {
  StopCountingDown();
  RemainingCountDown.SetValue(_timeLimit);
}

}  // namespace Orvane::Scripts::Common
