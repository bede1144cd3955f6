// The main loop's clock and dispatcher: work posted from any thread, frame hooks and timers on
// virtual time. The frame loop (or a test) drives the one process-wide instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rx {

class MainLoop {
 public:
  // The process-wide loop. Its main thread is the thread that first calls Current() (or last
  // calls Reset()), so the program's main thread should touch it first.
  static MainLoop& Current();

  MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Thread-safe. The work runs on the main thread at the next Advance/RunPending, in posting order.
  void Post(std::function<void()> work);
  // Main thread: runs posted work now, including work posted while it runs.
  void RunPending();
  // Main thread. Runs posted work; then moves time forward by seconds in sub-steps that stop at
  // each timer due on the way. Each sub-step calls the frame hooks with its delta, fires the
  // timers due at its time (by due time, ties in creation order), then runs posted work.
  // Advance(0) runs posted work, calls the hooks with 0 and fires the timers due now.
  // A timer that becomes due inside a sub-step (created with no delay) fires at the next one.
  // A negative step counts as 0; a step that is not finite throws std::invalid_argument.
  void Advance(double seconds);
  // Seconds of virtual time since start or Reset().
  double Now() const;
  bool IsMainThread() const;

  // Frame hooks (e.g. the tweening engine) are called in the order they were added.
  std::size_t AddFrameHook(std::function<void(double dt)> hook);
  void RemoveFrameHook(std::size_t id);

  // Each failure that escapes posted work, a timer step or a hook is handed here with a short
  // text of what was running (default: a line on stderr); the loop goes on. Thread-safe.
  void SetErrorHandler(std::function<void(const std::string& what, std::exception_ptr)> handler);
  // Hands a failure to the error handler (also used for stream errors nobody handles). The
  // handler runs on the calling thread, which for stream errors may be a worker's.
  void ReportError(const std::string& what, std::exception_ptr error) const;

  // Tests: drops posted work and timers, time back to 0, keeps hooks; the calling thread
  // becomes the main thread.
  void Reset();
  std::size_t PendingTimers() const;

  // Low-level timers (the Timer/Interval observables use these). tick(n) runs at
  // Now() + due + n * period for n = 0, 1, ...; with period <= 0 only once. Thread-safe.
  // Returns an id for CancelTimer; ids are never reused, so cancelling after Reset() is harmless.
  std::uint64_t ScheduleTimer(double dueSeconds, double periodSeconds, std::function<void(long)> tick);
  void CancelTimer(std::uint64_t id);

 private:
  struct TimerRecord {
    std::uint64_t id = 0;
    double first = 0;    // due time of tick 0
    double period = 0;   // <= 0: one tick only
    long count = 0;      // ticks fired so far
    std::uint64_t bornStep = 0;
    bool active = true;
    std::function<void(long)> tick;
    double Due() const { return first + static_cast<double>(count) * period; }
  };
  struct Hook {
    std::size_t id = 0;
    bool active = true;
    std::function<void(double)> fn;
  };

  void RunGuarded(const char* what, const std::function<void()>& fn);
  void FireDueTimers();

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
  std::map<std::uint64_t, std::shared_ptr<TimerRecord>> timers_;
  std::vector<std::shared_ptr<Hook>> hooks_;
  std::function<void(const std::string&, std::exception_ptr)> errorHandler_;
  std::thread::id mainThread_;
  double now_ = 0;
  std::uint64_t nextTimerId_ = 1;
  std::size_t nextHookId_ = 1;
  std::uint64_t step_ = 0;  // sub-step counter; timers born in a sub-step wait for the next
};

}  // namespace rx
