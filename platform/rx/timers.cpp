// Timer streams on the main loop's virtual clock.
#include "platform/rx/timers.hpp"

#include <stdexcept>

namespace rx {
namespace {

Observable<long> MakeTimer(double due, double period, bool periodic) {
  return Observable<long>([due, period, periodic](Observer<long> o) {
    if (periodic && !(period > 0)) {
      // A zero period would fire without end inside one step.
      o.OnError(std::make_exception_ptr(std::invalid_argument("rx: a periodic timer needs a period above 0")));
      return Subscription();
    }
    auto& loop = MainLoop::Current();
    std::uint64_t id = loop.ScheduleTimer(due, periodic ? period : 0.0, [o, periodic](long n) {
      o.OnNext(n);
      if (!periodic) o.OnCompleted();
    });
    return Subscription::Make([id] { MainLoop::Current().CancelTimer(id); });
  });
}

}  // namespace

Observable<long> Timer(double dueSeconds) { return MakeTimer(dueSeconds, 0.0, false); }

Observable<long> Interval(double periodSeconds) { return MakeTimer(periodSeconds, periodSeconds, true); }

Observable<long> TimerInterval(double dueSeconds, double periodSeconds) {
  return MakeTimer(dueSeconds, periodSeconds, true);
}

}  // namespace rx
