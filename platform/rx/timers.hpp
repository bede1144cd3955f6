// Timer streams on the main loop's virtual clock. A timer is registered on MainLoop::Current()
// when subscribed (counting from Now() at that moment) and removed when the subscription is
// disposed or completes. Ticks are delivered on the main thread, inside MainLoop::Advance.
#pragma once

#include "platform/rx/observable.hpp"

namespace rx {

// One value (0) at Now() + due, then completion.
Observable<long> Timer(double dueSeconds);
// 0, 1, 2, ... every period, the first after one period. A period <= 0 is an error on the stream.
Observable<long> Interval(double periodSeconds);
// 0 at Now() + due, then 1, 2, ... every period after it. A period <= 0 is an error on the stream.
Observable<long> TimerInterval(double dueSeconds, double periodSeconds);

}  // namespace rx
